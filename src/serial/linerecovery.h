// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class SerialPort;

// Takes the port back after it failed (adapter pulled, device gone, the
// network connection dropped). While the line is lost it looks once a
// second whether the same device is there again (SerialPort::deviceBack)
// and then reopens it with the line settings; a network port is reached
// again by one connection attempt a second, and is back once connected.
// Nothing else runs meanwhile: attempts that fail are not told again. The
// user's own choice of a port ends the watch: what the user picked is what
// is open.
class LineRecovery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 1000;

    explicit LineRecovery(SerialPort &port, QObject *parent = nullptr);

    // The port that is open now and is to be taken back should it fail; 0
    // when none is open. A port that connects in the background and was
    // chosen just now (`justChosen`) has not been reached yet: should its
    // connection not come about, that is told as a port that cannot be
    // opened (openFailed), and nothing is watched. Otherwise (a port opened
    // at start) it counts as a lost line from the start.
    void watchOver(int portNumber, bool justChosen = false);
    // The user chose a port: any watch ends, and the line is no longer lost.
    void userChose();

    bool lost() const { return m_lost; }
    int portNumber() const { return m_portNumber; }
    // Whether the port last taken back was known by its device path alone.
    bool backByPathAlone() const { return m_backByPathAlone; }

signals:
    // The open port failed; emitted once per loss, however many attempts
    // to take it back fail after it.
    void lineLost(const QString &reason);
    // The port is open again: reopened by the watch.
    void lineBack();
    // A port chosen just now never got its connection.
    void openFailed(const QString &reason);

private:
    void onFailed(const QString &reason);
    void onConnected();
    void look();
    void back();

    SerialPort &m_port;
    QTimer m_watch;
    int m_portNumber = 0;
    bool m_lost = false;
    bool m_reached = true; // the watched port's connection was made (always, for a local port)
    bool m_backByPathAlone = false;
};
