// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The one serial port of the tool. Port n is the port the system calls
// "COM" followed by n (COM1..COM17). Every operation reports failure through
// its result; none throws and none blocks.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 17;

    using QObject::QObject;
    ~SerialPort() override = default;

    virtual bool Open(int n) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Applies a settings text "baud,parity,data,stop" such as "9600,n,8,2".
    virtual bool Configure(const QString &settings) = 0;
    // Queues bytes for sending; they go out in the background.
    virtual bool Write(const QByteArray &bytes) = 0;
    // Number of received bytes not yet read, or -1 when no port is open.
    virtual qint64 BytesWaiting() = 0;
    // Everything that is waiting; empty when nothing is or no port is open.
    virtual QByteArray ReadAll() = 0;
    virtual bool DiscardInput() = 0;
    virtual bool DiscardOutput() = 0;
    // Bytes written that have not yet left for the line, where the port can
    // tell (0 where it cannot).
    virtual qint64 outputPending() { return 0; }

    // Device behind port n, for display (tool tips); empty when unknown.
    virtual QString deviceName(int n) const
    {
        Q_UNUSED(n);
        return {};
    }
    // What tells the device behind port n apart from others, for its entry's
    // tool tip; by default its name.
    virtual QString deviceToolTip(int n) const { return deviceName(n); }
    // After a failure: whether the device port n stood for when it was last
    // opened is there again, so that an Open may be tried. A port whose
    // device moved (a USB adapter back under another name) names the new
    // device from then on. Cheap enough to ask once a second.
    virtual bool deviceBack(int n)
    {
        Q_UNUSED(n);
        return true;
    }
    // Whether the device port n stood for when it was last opened is known
    // by its device path alone (no serial number or USB place tells it from
    // another device put there): a pty, an on-board port.
    virtual bool knownByPathAlone(int n) const
    {
        Q_UNUSED(n);
        return false;
    }

    // A port that connects in the background after Open (a network port):
    // whether its connection is still being made. Bytes written meanwhile
    // wait for it. A local port is there once open.
    virtual bool connecting() const { return false; }
    // Whether port n is such a port: opening it says nothing about whether
    // it can be reached, and starts a connection.
    virtual bool opensInBackground(int n) const
    {
        Q_UNUSED(n);
        return false;
    }
    // Opens port n to take it back after a failure: as Open, but a port
    // that connects in the background takes nothing to send until its
    // connection is made (the requests of a lost line must not pile up and
    // go out together once it is back).
    virtual bool reopen(int n) { return Open(n); }

signals:
    // The open port failed for good (device gone, I/O error). Emitted once per
    // failure; the port is closed by then.
    void failed(const QString &reason);
    // A port that connects in the background: its connection is made.
    void connected();
    // Received bytes are waiting to be read (BytesWaiting grew).
    void bytesArrived();
};

// Parses a settings text such as "9600,n,8,2". Returns false for anything
// else than a positive baud rate, parity n/e/o/m/s, 5..8 data bits and 1, 1.5
// or 2 stop bits.
struct LineSettings
{
    int baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBitsTimesTwo = 4; // 2, 3 or 4 for 1, 1.5 or 2 stop bits
    static bool parse(const QString &text, LineSettings &out);
};

// The controller's fixed line settings.
inline constexpr const char *kControllerSettings = "9600,n,8,2";
