// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

// The eight-byte request the tool sends: six fields, then the CRC high byte
// first (the reverse of standard Modbus RTU).
struct RequestFrame
{
    quint8 Address = 0;
    quint8 Function = 0;
    quint8 NumberHigh = 0;
    quint8 NumberLow = 0;
    quint8 ValueHigh = 0;
    quint8 ValueLow = 0;

    static constexpr int kSize = 8;
    static constexpr quint8 kReadBlock = 3;
    static constexpr quint8 kWriteCoil = 5;
    static constexpr quint8 kWriteRegister = 6;

    // Block read: address 1, function 3, block number where Modbus puts the
    // start register, value 0.
    static RequestFrame blockRead(quint8 block);
    // Coil command: address 1, function 5, coil number, value 0x0001.
    static RequestFrame coilCommand(quint16 coil);
    // Register write: address 0, function 6, register number, value.
    static RequestFrame registerWrite(quint16 reg, quint16 value);

    // The six bytes over which the CRC runs. For a block read the value bytes
    // are 0 whatever ValueHigh/ValueLow hold.
    QByteArray crcBytes() const;
    // All eight bytes as they go on the line.
    QByteArray encode() const;
};
