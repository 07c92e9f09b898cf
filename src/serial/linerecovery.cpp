// SPDX-License-Identifier: MIT
#include "linerecovery.h"

#include "portchoice.h"
#include "portselection.h"
#include "serialport.h"

LineRecovery::LineRecovery(SerialPort &port, const PortChoice &choice, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_choice(choice)
{
    m_watch.setObjectName(QStringLiteral("LineRecovery_watch"));
    m_watch.setInterval(kWatchIntervalMs);
    // Never sooner than a second apart.
    m_watch.setTimerType(Qt::PreciseTimer);
    connect(&m_watch, &QTimer::timeout, this, &LineRecovery::look);
    connect(&m_port, &SerialPort::failed, this, &LineRecovery::onFailed);
    connect(&m_port, &SerialPort::connected, this, &LineRecovery::onConnected);
}

int LineRecovery::watched() const
{
    return m_watching ? m_choice.current() : 0;
}

void LineRecovery::watchOver(bool justChosen)
{
    m_watching = true;
    m_reached = !(justChosen && m_port.connecting());
}

void LineRecovery::userChose()
{
    m_watch.stop();
    m_watching = false;
    m_lost = false;
    m_reached = true;
}

void LineRecovery::onFailed(const QString &reason)
{
    if (m_lost)
        return; // an attempt to take it back failed: the next look tries again
    if (!m_reached && watched() > 0) {
        // Chosen, but never there: as a port that cannot be opened.
        m_watching = false;
        m_reached = true;
        emit openFailed(reason);
        return;
    }
    m_lost = true;
    m_deviceAtLoss = m_port.deviceName(watched());
    if (watched() > 0)
        m_watch.start();
    emit lineLost(reason);
}

void LineRecovery::onConnected()
{
    m_reached = true;
    if (m_lost && watched() > 0 && m_port.IsOpen())
        back();
}

void LineRecovery::look()
{
    if (!m_lost || watched() <= 0) {
        m_watch.stop();
        return;
    }
    if (m_port.connecting())
        return; // the last attempt is still under way
    if (!m_port.IsOpen()) {
        const int n = watched();
        if (!m_port.deviceBack(n) || !portselection::reopenWithLineSettings(m_port, n))
            return; // not yet: look again in a second
        if (m_port.connecting())
            return; // back once connected (onConnected), or another attempt in a second
    }
    back();
}

void LineRecovery::back()
{
    m_watch.stop();
    m_lost = false;
    m_backByPathAlone = m_port.knownByPathAlone(watched());
    emit lineBack();
}
