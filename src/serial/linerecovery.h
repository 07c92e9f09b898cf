// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class PortChoice;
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

    // Watches over `port`, whose port in use `choice` holds.
    LineRecovery(SerialPort &port, const PortChoice &choice, QObject *parent = nullptr);

    // The port in use is open now and is to be taken back should it fail.
    // A port that connects in the background and was chosen just now
    // (`justChosen`) has not been reached yet: should its connection not
    // come about, that is told as a port that cannot be opened (openFailed),
    // and nothing is watched. Otherwise (a port opened at start) it counts as
    // a lost line from the start.
    void watchOver(bool justChosen = false);
    // The user chose a port: any watch ends, and the line is no longer lost.
    void userChose();

    bool lost() const { return m_lost; }
    // Whether the port last taken back was known by its device path alone.
    bool backByPathAlone() const { return m_backByPathAlone; }
    // The device the port last taken back had when it was lost (on Windows
    // the same adapter often comes back under another COM name).
    QString deviceAtLoss() const { return m_deviceAtLoss; }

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
    // The port watched over: the port in use while there is a watch, else 0.
    int watched() const;

    SerialPort &m_port;
    const PortChoice &m_choice;
    QTimer m_watch;
    bool m_watching = false;
    bool m_lost = false;
    bool m_reached = true; // the watched port's connection was made (always, for a local port)
    bool m_backByPathAlone = false;
    QString m_deviceAtLoss;
};
