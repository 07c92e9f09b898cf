// SPDX-License-Identifier: MIT
#include "frameverdict.h"

#include "crc.h"

namespace frameverdict {

// Refines the link's verdict on a reply or echo from its bytes and their count, and gives None for
// other event types.
Verdict classify(const LineEvent &event)
{
    using V = LineEvent::Verdict;
    if (event.type == LineEvent::Type::Reply) {
        switch (event.verdict) {
        case V::Good:
            return Verdict::Good;
        case V::BadCrc:
            return crc::replyGoodLowFirst(event.bytes) ? Verdict::CrcSwapped : Verdict::CrcWrong;
        default:
            // The byte count alone decides here: 5 bytes received give WrongLength, 0 give Silent.
            return event.received > 0 ? Verdict::WrongLength : Verdict::Silent;
        }
    }
    if (event.type == LineEvent::Type::Echo) {
        switch (event.verdict) {
        case V::Good:
            return Verdict::EchoConfirmed;
        case V::EchoDiffers:
            return Verdict::EchoDiffers;
        default:
            return event.received > 0 ? Verdict::EchoWrongLength : Verdict::EchoSilent;
        }
    }
    return Verdict::None;
}

} // namespace frameverdict
