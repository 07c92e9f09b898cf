// SPDX-License-Identifier: MIT
#include "requestframe.h"

#include "crc.h"

// Builds the three kinds of request and encodes them for the line. The factories fill the six
// fields, splitting 16-bit numbers into high and low byte. encode() takes its first six bytes from
// crcBytes(), so what is sent and what the CRC covers cannot differ.
RequestFrame RequestFrame::blockRead(quint8 block)
{
    RequestFrame f;
    f.Address = 1;
    f.Function = kReadBlock;
    f.NumberHigh = 0;
    f.NumberLow = block;
    return f;
}

RequestFrame RequestFrame::coilCommand(quint16 coil)
{
    RequestFrame f;
    f.Address = 1;
    f.Function = kWriteCoil;
    // Coil 2000 is 0x07D0, which gives NumberHigh 0x07 and NumberLow 0xD0.
    f.NumberHigh = quint8(coil >> 8);
    f.NumberLow = quint8(coil & 0xFF);
    f.ValueHigh = 0;
    f.ValueLow = 1;
    return f;
}

RequestFrame RequestFrame::registerWrite(quint16 reg, quint16 value)
{
    RequestFrame f;
    f.Address = 0;
    f.Function = kWriteRegister;
    f.NumberHigh = quint8(reg >> 8);
    f.NumberLow = quint8(reg & 0xFF);
    f.ValueHigh = quint8(value >> 8);
    f.ValueLow = quint8(value & 0xFF);
    return f;
}

QByteArray RequestFrame::crcBytes() const
{
    const bool read = Function == kReadBlock;
    QByteArray b(6, '\0');
    b[0] = char(Address);
    b[1] = char(Function);
    b[2] = char(NumberHigh);
    b[3] = char(NumberLow);
    b[4] = char(read ? 0 : ValueHigh);
    b[5] = char(read ? 0 : ValueLow);
    return b;
}

QByteArray RequestFrame::encode() const
{
    QByteArray b = crcBytes();
    const quint16 value = crc::compute(b);
    b.append(char(value >> 8));   // CRC high byte first
    b.append(char(value & 0xFF)); // then the low byte
    return b;
}
