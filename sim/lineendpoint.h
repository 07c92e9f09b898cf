// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The controller's end of a serial line in the ksw560m-sim program: a pty
// or a real port. Bytes read from it come out of received(); write() puts
// bytes on it at once (pacing is the caller's).
class LineEndpoint : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The device the tool opens: the pty's slave or the serial port.
    virtual QString path() const = 0;
    virtual void write(const QByteArray &bytes) = 0;
    // The line goes away: the tool's device stops working (a pty vanishes).
    virtual void shutdown() = 0;
    // The line settings the other side gave the line, as "9600,n,8,2"; empty
    // where the endpoint cannot tell.
    virtual QString lineSettings() const { return {}; }

signals:
    void received(const QByteArray &bytes);
    // The line stopped working on our side.
    void failed(const QString &reason);
};
