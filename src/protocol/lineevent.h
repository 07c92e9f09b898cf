// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMetaType>

// What happens on the line, as the controller link reports it: every request
// going out, every reply window closing, every reply and echo taken. The
// line lamps, and anything else that watches the line, listen to these
// instead of reading the port a second time.
struct LineEvent
{
    enum class Type {
        ReadStarting,    // a block read begins (before anything else is done for it)
        RequestGoingOut, // `bytes` is about to be written
        WindowClosed,    // the reply window of a block read ended
        Reply,           // what a block read found at the end of its window
        Echo,            // what a write attempt found in its echo window
        LeftoverDropped, // `bytes` of an earlier frame taken off the line and dropped
    };
    // What a reply or an echo was.
    enum class Verdict {
        None,        // not a reply or echo event
        Good,        // reply of the right length with a good CRC; echo equal to the request
        BadCrc,      // reply of the right length whose CRC does not hold
        WrongLength, // reply of another length than expected (zero included)
        EchoDiffers, // an echo of eight bytes that differs at byte `differsAt`
        NoEcho,      // no echo of exactly eight bytes in the window
    };

    Type type = Type::ReadStarting;
    Verdict verdict = Verdict::None;
    QByteArray bytes;         // request sent, or bytes received (for a reply of another length: empty)
    int block = -1;           // block number of a block read, else -1
    int expected = 0;         // reply length expected (block reads) or 8 (echoes)
    int received = 0;         // bytes waiting when the reply was looked at
    int differsAt = -1;       // first differing byte of an echo, from 0
    bool statusOrder = false; // a read whose window was armed before its request (the poll's status read)
    // For replies and echoes: milliseconds from the request going out to the
    // last byte that came in its window (-1: nothing came).
    qint64 sinceRequestMs = -1;
    // A block read whose window another exchange cut into: that exchange
    // sent its own request meanwhile and took what came (this read's reply
    // among it, as a leftover). What the read found at its window's end is
    // not its reply; with nothing found, no frame happened at all.
    bool displaced = false;

    // Whether the event stands for something that was on the line: a
    // request, bytes, or a window of our own that stayed silent.
    bool isFrame() const { return !(type == Type::Reply && displaced && received == 0); }
};

Q_DECLARE_METATYPE(LineEvent)
