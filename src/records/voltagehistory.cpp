// SPDX-License-Identifier: MIT
#include "voltagehistory.h"

#include <QDateTime>

// Keeps the latest voltage samples in a vector that grows to kCapacity and then overwrites its
// oldest entry, with changed emitted after each stored sample or limit.
VoltageHistory::VoltageHistory(QObject *parent)
    : QObject(parent)
{
}

void VoltageHistory::add(const PollReading &reading)
{
    if (!reading.measurementGood || reading.measurement.decoded != datamap::MeasurementBlock::FieldCount)
        return;
    Sample s;
    s.ms = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 8; ++i)
        s.volts[size_t(i)] = qint16(reading.measurement.value[size_t(i)]);
    addSample(s);
}

void VoltageHistory::addSample(const Sample &sample)
{
    if (m_count == kCapacity) {
        // The oldest slot takes the new sample and the next slot becomes the oldest; after slot
        // 86999 m_first wraps to 0.
        m_ring[size_t(m_first)] = sample;
        m_first = (m_first + 1) % kCapacity;
    } else {
        m_ring.push_back(sample);
        ++m_count;
    }
    emit changed();
}

void VoltageHistory::setOverVoltage(int volts)
{
    m_over = volts;
    emit changed();
}

void VoltageHistory::setUnderVoltage(int volts)
{
    m_under = volts;
    emit changed();
}

#include "moc_voltagehistory.cpp"
