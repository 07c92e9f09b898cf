// SPDX-License-Identifier: MIT
#pragma once

#include "pollreading.h"

#include <QObject>

#include <array>
#include <optional>
#include <vector>

// The eight voltages of every tick that read them, for the trend: a ring
// of the last 24 hours at one tick a second, and the over- and
// under-voltage limits once the parameters have been read (or written).
class VoltageHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 24 * 3600 + 600;
    struct Sample
    {
        qint64 ms = 0; // milliseconds since the epoch
        std::array<qint16, 8> volts{};
    };

    explicit VoltageHistory(QObject *parent = nullptr);

    void add(const PollReading &reading);
    void addSample(const Sample &sample);
    int size() const { return m_count; }
    // Oldest first.
    const Sample &at(int i) const { return m_ring[size_t((m_first + i) % kCapacity)]; }

    std::optional<int> overVoltage() const { return m_over; }
    std::optional<int> underVoltage() const { return m_under; }
    void setOverVoltage(int volts);
    void setUnderVoltage(int volts);

signals:
    void changed();

private:
    std::vector<Sample> m_ring;
    int m_first = 0;
    int m_count = 0;
    std::optional<int> m_over;
    std::optional<int> m_under;
};
