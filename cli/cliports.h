// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class RoutedPort;

// The ports ksw560m-cli may use. Without --port they are the system's COM
// list (COM1..COM17, numbered as the tool numbers them); each --port adds one
// entry in order: "COMn" names the system's COMn, anything with "://" a
// serial device server (tcp://HOST:PORT, rfc2217://HOST:PORT), anything
// else a device path.
class CliPorts
{
public:
    struct Entry
    {
        int number = 0; // port number on port()
        QString name;   // "COM3", or the --port value as given
        QString device; // device path or URL; empty when the COM number has no device
        bool network = false;
    };

    // Empty when every value can be used, else what is wrong with the first that cannot.
    static QString check(const QStringList &values);

    explicit CliPorts(const QStringList &values);
    ~CliPorts();

    const QList<Entry> &entries() const { return m_entries; }
    SerialPort &port();
    bool given() const { return m_given; }

    // Opens the entry with the line settings ("9600,n,8,2") and discards its input.
    bool open(const Entry &entry);
    // The first entry that opens, as the tool's probe takes the first port of
    // its list; nullptr when none does (no port is open then).
    const Entry *openFirst();
    void close();

    // Whether the device of an entry opens now: empty when it does (it is
    // closed again), else why not ("held by …", "does not open"). A network
    // entry is not tried.
    QString openProblem(const Entry &entry);

private:
    QList<Entry> m_entries;
    std::unique_ptr<RoutedPort> m_port;
    bool m_given = false;
};
