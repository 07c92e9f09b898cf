// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

// The controller's CRC-16: the Modbus CRC (0xA001 reflected, start 0xFFFF,
// no final XOR) computed bit by bit in a pair of bytes Vh:Vl. Unlike a
// standard Modbus device, the controller sends and expects the high byte first.
namespace crc {

// Shifts the 16-bit value Vh:Vl right by one bit in place.
void ShiftR(quint8 &Vh, quint8 &Vl);

// Folds one byte into the register Vh:Vl (eight shift steps, no table).
void Calc_CRC(quint8 &Vh, quint8 &Vl, const quint8 &Va);

// CRC over the first `count` bytes of `data`, starting from 0xFF 0xFF.
// Returns Vh * 256 + Vl.
quint16 compute(const char *data, int count);
inline quint16 compute(const QByteArray &data)
{
    return compute(data.constData(), int(data.size()));
}

// True when the last two bytes of `reply` hold the CRC of the bytes before
// them, high byte first. Both bytes are compared.
bool replyGood(const QByteArray &reply);

// True when the last two bytes hold the CRC of the bytes before them low
// byte first, as a standard Modbus device sends it. A reply for which this
// holds but replyGood() does not came from a device (or converter) that
// swaps the CRC bytes.
bool replyGoodLowFirst(const QByteArray &reply);

} // namespace crc
