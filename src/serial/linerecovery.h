// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SerialPort;

// Takes the port back after it failed (adapter pulled, device gone). While
// the line is lost it looks once a second whether the same device is there
// again (SerialPort::deviceBack) and then reopens it with the line settings;
// nothing else runs meanwhile. The user's own choice of a port ends the
// watch: what the user picked is what is open.
class LineRecovery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 1000;

    explicit LineRecovery(SerialPort &port, QObject *parent = nullptr);

    // The port that is open now and is to be taken back should it fail; 0
    // when none is open.
    void watchOver(int portNumber);
    // The user chose a port: any watch ends, and the line is no longer lost.
    void userChose();

    bool lost() const { return m_lost; }
    int portNumber() const { return m_portNumber; }

signals:
    // The open port failed; emitted once per failure.
    void lineLost();
    // The port is open again: reopened by the watch.
    void lineBack();

private:
    void onFailed();
    void look();

    SerialPort &m_port;
    QTimer m_watch;
    int m_portNumber = 0;
    bool m_lost = false;
};
