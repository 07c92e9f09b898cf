// SPDX-License-Identifier: MIT
#include "transfertimeline.h"

#include <QCoreApplication>

namespace transfertimeline {

Step reference(Step step)
{
    switch (step) {
    case Source1Failed:
        return Source1Failed;
    case GeneratorStarted:
    case Switch2Closed:
    case Source1Back:
        return Source1Failed;
    case Switch1Closed:
        return Source1Back;
    case GeneratorStopped:
        return Switch1Closed;
    case StepCount:
        break;
    }
    return Source1Failed;
}

// A failure at 10000 ms and a generator start at 13500 ms give 3.5 for GeneratorStarted.
std::optional<double> Test::secondsFromReference(Step step) const
{
    const Step from = reference(step);
    if (step == from || !ms[step] || !ms[from])
        return std::nullopt;
    return double(*ms[step] - *ms[from]) / 1000.0;
}

QList<Test> fromEvents(const QList<EventEntry> &events)
{
    QList<Test> tests;
    std::optional<Test> running;
    const auto finish = [&] {
        if (running)
            tests << *running;
        running.reset();
    };
    for (const EventEntry &e : events) {
        const bool source1 = e.key == QLatin1String("source_1");
        if (source1 && e.value != QLatin1String("normal")) {
            // Source I fails: a new test, unless it is still failed (an
            // under-voltage turning over-voltage is the same outage).
            if (running && !running->ms[Source1Back])
                continue;
            finish();
            running = Test();
            running->ms[Source1Failed] = e.ms;
            continue;
        }
        if (!running)
            continue;
        Test &t = *running;
        const auto mark = [&](Step step) {
            // The first sighting wins, so a switch that closes twice keeps its earlier time.
            if (!t.ms[step])
                t.ms[step] = e.ms;
        };
        if (e.key == QLatin1String("generator_start")) {
            if (e.value == QLatin1String("on") && !t.ms[Source1Back])
                mark(GeneratorStarted);
            else if (e.value == QLatin1String("off") && t.ms[GeneratorStarted])
                mark(GeneratorStopped);
        } else if (e.key == QLatin1String("switch_2") && e.value == QLatin1String("closed") && !t.ms[Source1Back]) {
            mark(Switch2Closed);
        } else if (source1 && e.value == QLatin1String("normal")) {
            mark(Source1Back);
        } else if (e.key == QLatin1String("switch_1") && e.value == QLatin1String("closed") && t.ms[Source1Back]) {
            mark(Switch1Closed);
        }
        // The test is over once switch I is back and the generator, if it
        // ran, has stopped.
        if (t.ms[Switch1Closed] && (!t.ms[GeneratorStarted] || t.ms[GeneratorStopped]))
            finish();
    }
    // A test still running when the events end is returned as well, with its later steps empty.
    finish();
    return tests;
}

QList<Test> fromLog(const EventLog &log)
{
    QList<EventEntry> events;
    events.reserve(log.count());
    for (int i = 0; i < log.count(); ++i)
        events << log.entry(i);
    return fromEvents(events);
}

// Without a loaded translation the Chinese source text is returned; StepCount gives an empty
// string.
QString stepText(Step step)
{
    switch (step) {
    case Source1Failed:
        return QCoreApplication::translate("TransferTimeline", "I路电源异常");
    case GeneratorStarted:
        return QCoreApplication::translate("TransferTimeline", "发电机启动");
    case Switch2Closed:
        return QCoreApplication::translate("TransferTimeline", "II路开关合闸");
    case Source1Back:
        return QCoreApplication::translate("TransferTimeline", "I路电源恢复正常");
    case Switch1Closed:
        return QCoreApplication::translate("TransferTimeline", "I路开关重新合闸");
    case GeneratorStopped:
        return QCoreApplication::translate("TransferTimeline", "发电机停止");
    case StepCount:
        break;
    }
    return QString();
}

} // namespace transfertimeline
