// SPDX-License-Identifier: MIT
#include "crc.h"

namespace crc {

// Computes the controller's checksum one bit at a time and tests it at the end of a reply in
// either byte order, with compute() feeding each byte through Calc_CRC() and both tests running
// compute() over all but the last two bytes.
void ShiftR(quint8 &Vh, quint8 &Vl)
{
    Vl = quint8(Vl / 2);
    // Vh must still be unshifted here, as its low bit becomes the top bit of Vl: 0x01:0x00 turns
    // into 0x00:0x80.
    if (Vh % 2 == 1)
        Vl = quint8(Vl | 0x80);
    Vh = quint8(Vh / 2);
}

void Calc_CRC(quint8 &Vh, quint8 &Vl, const quint8 &Va)
{
    Vl = quint8(Vl ^ Va);
    for (int i = 0; i < 8; ++i) {
        // Read before the shift, because ShiftR() drops this bit.
        const bool low = (Vl & 0x01) != 0;
        ShiftR(Vh, Vl);
        if (low) {
            Vh = quint8(Vh ^ 0xA0);
            Vl = quint8(Vl ^ 0x01);
        }
    }
}

quint16 compute(const char *data, int count)
{
    quint8 Vh = 0xFF;
    quint8 Vl = 0xFF;
    for (int i = 0; i < count; ++i)
        Calc_CRC(Vh, Vl, quint8(data[i]));
    return quint16(Vh << 8 | Vl);
}

bool replyGood(const QByteArray &reply)
{
    const int n = int(reply.size());
    if (n < 3)
        return false;
    const quint16 value = compute(reply.constData(), n - 2);
    const bool highMatches = quint8(reply[n - 2]) == quint8(value >> 8);
    const bool lowMatches = quint8(reply[n - 1]) == quint8(value & 0xFF);
    return highMatches && lowMatches;
}

bool replyGoodLowFirst(const QByteArray &reply)
{
    const int n = int(reply.size());
    if (n < 3)
        return false;
    const quint16 value = compute(reply.constData(), n - 2);
    return quint8(reply[n - 2]) == quint8(value & 0xFF) && quint8(reply[n - 1]) == quint8(value >> 8);
}

} // namespace crc
