// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "exitcode.h"
#include "pollcycle.h"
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

// One tick of the tool's poll (PollCycle, without its timer): the measurement
// block, the delay block, the correction block until it came good once (unless
// the caller marked it read), the status block, the closing pause, with the
// tool's windows and options. A block that does not come good is left out and
// the tick goes on, as the tool's poll goes on; a port that fails (or a
// measurement field that overflows) ends it there.
struct LiveTick
{
    PollReading reading;
    bool correctionsGood = false;
    datamap::CorrectionBlock corrections;
    // Why a block did not come good, Good when every one did.
    ControllerLink::Outcome failure = ControllerLink::Outcome::Good;
    bool overflow = false; // a field too large for the tool's values

    bool complete() const { return reading.complete(); }
};

namespace liveread {

LiveTick tick(PollCycle &poll, ControllerLink &link);

// The correction block alone, as the poll reads it after a write.
ControllerLink::Read readCorrections(ControllerLink &link);

// A command-line program has nothing else to do meanwhile: queues `request`
// and lets the event loop run until it answered.
ControllerLink::Read run(ControllerLink &link, ControllerLink::Request request);
// Lets the event loop run until a request going out has left the port.
void waitForOutput(ControllerLink &link);

} // namespace liveread
