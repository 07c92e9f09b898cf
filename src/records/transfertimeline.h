// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The transfer tests of a session, read from the event log: source I fails,
// the generator is started, switch II closes, source I comes back, switch I
// closes again, and the generator stops. The events come from the poll's
// status reads, so every time is that of the first tick that saw the change:
// with a tick about every one to two seconds, an interval between two steps
// is good to about ±2 s.
namespace transfertimeline {

enum Step { Source1Failed, GeneratorStarted, Switch2Closed, Source1Back, Switch1Closed, GeneratorStopped, StepCount };

// One test: when each step was seen (milliseconds since the epoch), or not
// seen. It begins when source I turns under- or over-voltage.
struct Test
{
    std::array<std::optional<qint64>, StepCount> ms{};
    // Switch I closed again after source I came back.
    bool complete() const { return ms[Switch1Closed].has_value(); }
    // Seconds from the step's reference (below) to the step; empty when
    // either was not seen.
    std::optional<double> secondsFromReference(Step step) const;
};

// The step each step's interval is measured from: source I failing for the
// generator start and switch II closing, source I coming back for switch I
// closing and the generator stopping; the previous step otherwise.
Step reference(Step step);

// The tests among the events, oldest first. A failure of source I while a
// test runs (before switch I closed again) ends that test unfinished and
// starts the next one.
QList<Test> fromEvents(const QList<EventEntry> &events);
QList<Test> fromLog(const EventLog &log);

// The step in words, in the program's language.
QString stepText(Step step);

} // namespace transfertimeline
