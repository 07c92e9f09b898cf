// SPDX-License-Identifier: MIT
#pragma once

#include "lineendpoint.h"

class QSocketNotifier;

// A pseudo-terminal pair: the tool opens the slave as its serial port, the
// simulator reads and writes the master. The slave is put in raw mode (no
// echo, no line editing, no character translation), and the simulator keeps
// a slave descriptor of its own open, so the master does not hang up when
// the tool closes the slave and opens it again.
class PtyEndpoint : public LineEndpoint
{
    Q_OBJECT
public:
    explicit PtyEndpoint(QObject *parent = nullptr);
    ~PtyEndpoint() override;

    // Serves a new pty; after shutdown() it may be called again (a new
    // device, usually with a new number).
    bool open(QString *error);
    bool isOpen() const { return m_master >= 0; }

    QString path() const override { return m_path; }
    void write(const QByteArray &bytes) override;
    // Closes the master and the kept slave: the slave device disappears.
    void shutdown() override;
    // What the tool (or a device server in front of the pty) has set.
    QString lineSettings() const override;

private:
    void onReadable();

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
};
