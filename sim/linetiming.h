// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// Times of the controller's RS-232 line and of its answers.
namespace linetiming {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// One byte at 9600 baud, 8 data bits, no parity, 2 stop bits: start bit +
// 8 data bits + 2 stop bits = 11 bit times = 11 / 9600 s, about 1.146 ms.
constexpr nanoseconds kByteTime{11LL * 1000000000LL / 9600};

// Between the last byte of a request and the first byte of the answer.
constexpr nanoseconds kTurnaround{milliseconds{1}};

// The controller takes a pause of more than this between two bytes as the
// end of whatever it had collected: the next byte starts a new frame.
constexpr nanoseconds kFrameGap{milliseconds{5}};

// A late answer starts this long after the request was received: after the
// tool's reply window (400 ms for a read, 500 ms for an echo) has closed.
constexpr milliseconds kLateAfterRead{450};
constexpr milliseconds kLateAfterWrite{550};

// A trickling answer comes one byte at a time at least this far apart, and
// slower where needed so that its last byte lands after the reply window.
constexpr milliseconds kTrickleInterval{30};

// Line time of n bytes.
constexpr nanoseconds lineTime(int bytes)
{
    return kByteTime * bytes;
}

} // namespace linetiming
