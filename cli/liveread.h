// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "exitcode.h"
#include "pollreading.h"

#include <QObject>

// What came on the line during a command: whether any reply or echo was
// something other than the controller's answer (bytes that are no frame of
// ours, a bad CRC, a wrong echo) or nothing at all.
class LineWatch : public QObject
{
    Q_OBJECT
public:
    explicit LineWatch(ControllerLink &link, QObject *parent = nullptr);
    void reset()
    {
        m_bad = 0;
        m_silent = 0;
    }
    bool garbled() const { return m_bad > 0; }

    // The exit code for an exchange's outcome: a reply that never came is
    // "no reply" unless something garbled came instead.
    exitcode::Code codeFor(ControllerLink::Outcome outcome) const;

private:
    int m_bad = 0;
    int m_silent = 0;
};

// One tick of the tool's poll without a screen: the measurement block, the
// delay block, the correction block when asked (its input discarded first),
// the status block (input discarded first, its window armed before its
// request), in that order and with the tool's windows. A block that does not
// come good is left out and the tick goes on, as the tool's poll goes on; a
// port that fails (or a measurement field that overflows) ends it there.
// Ctrl-C ends it before the next exchange.
struct LiveTick
{
    PollReading reading;
    bool correctionsGood = false;
    datamap::CorrectionBlock corrections;
    // The first outcome that was not Good, Good when there was none.
    ControllerLink::Outcome failure = ControllerLink::Outcome::Good;
    bool interrupted = false;
    bool overflow = false; // a field too large for the tool's values

    bool complete() const { return reading.complete() && !interrupted; }
};

namespace liveread {

LiveTick tick(ControllerLink &link, bool withCorrections);

// The correction block alone, as the poll reads it after a write.
ControllerLink::Read readCorrections(ControllerLink &link);

} // namespace liveread
