// SPDX-License-Identifier: MIT
#pragma once

#include "lineevent.h"

// What a frame on the line was, as the line monitor and the records tell it:
// the link's verdict made finer where the bytes allow (a CRC that holds with
// its bytes in standard Modbus order, a reply that was not there at all).
namespace frameverdict {

enum class Verdict {
    None,            // not a reply or echo (a request, a leftover)
    Good,            // block reply of the right length with a good CRC
    CrcWrong,        // right length, the CRC holds in neither byte order
    CrcSwapped,      // right length, the CRC holds only low byte first
    WrongLength,     // some bytes came, but not as many as expected
    Silent,          // nothing came in the window
    EchoConfirmed,   // the echo equalled the request
    EchoDiffers,     // an echo of eight bytes that differs at `differsAt`
    EchoWrongLength, // some bytes came back, but not eight
    EchoSilent,      // nothing came back in the echo window
};

Verdict classify(const LineEvent &event);

// Bad: a frame came that was not what was asked for. Silent: nothing came.
inline bool isGood(Verdict v)
{
    return v == Verdict::Good || v == Verdict::EchoConfirmed;
}
inline bool isSilent(Verdict v)
{
    return v == Verdict::Silent || v == Verdict::EchoSilent;
}
inline bool isBad(Verdict v)
{
    return v != Verdict::None && !isGood(v) && !isSilent(v);
}

} // namespace frameverdict
