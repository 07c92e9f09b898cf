// SPDX-License-Identifier: MIT
#include "linerecovery.h"

#include "portselection.h"
#include "serialport.h"

LineRecovery::LineRecovery(SerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    m_watch.setObjectName(QStringLiteral("LineRecovery_watch"));
    m_watch.setInterval(kWatchIntervalMs);
    // Never sooner than a second apart.
    m_watch.setTimerType(Qt::PreciseTimer);
    connect(&m_watch, &QTimer::timeout, this, &LineRecovery::look);
    connect(&m_port, &SerialPort::failed, this, &LineRecovery::onFailed);
}

void LineRecovery::watchOver(int portNumber)
{
    m_portNumber = portNumber;
}

void LineRecovery::userChose()
{
    m_watch.stop();
    m_portNumber = 0;
    m_lost = false;
}

void LineRecovery::onFailed()
{
    if (m_lost)
        return;
    m_lost = true;
    if (m_portNumber > 0)
        m_watch.start();
    emit lineLost();
}

void LineRecovery::look()
{
    if (!m_lost || m_portNumber <= 0) {
        m_watch.stop();
        return;
    }
    if (!m_port.IsOpen()) {
        if (!m_port.deviceBack(m_portNumber) || !portselection::openWithLineSettings(m_port, m_portNumber))
            return; // not yet: look again in a second
    }
    m_watch.stop();
    m_lost = false;
    emit lineBack();
}
