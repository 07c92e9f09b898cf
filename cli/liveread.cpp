// SPDX-License-Identifier: MIT
#include "liveread.h"

#include "frameverdict.h"
#include "pollcycle.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

// Lets a command-line program use the link's event-driven exchanges as plain blocking calls. Each
// function in liveread starts or awaits work, runs a local event loop until it ends, and returns
// what its slots collected. LineWatch listens to the same link meanwhile and counts bad and silent
// replies and echoes, so that codeFor() can tell a garbled line from a quiet one.
LineWatch::LineWatch(ControllerLink &link, QObject *parent)
    : QObject(parent)
{
    connect(&link, &ControllerLink::lineEvent, this, [this](const LineEvent &e) {
        if (e.type != LineEvent::Type::Reply && e.type != LineEvent::Type::Echo)
            return;
        const frameverdict::Verdict v = frameverdict::classify(e);
        if (frameverdict::isBad(v))
            ++m_bad;
        else if (frameverdict::isSilent(v))
            ++m_silent;
    });
}

exitcode::Code LineWatch::codeFor(ControllerLink::Outcome outcome) const
{
    using O = ControllerLink::Outcome;
    switch (outcome) {
    case O::Good:
        return exitcode::Done;
    case O::NotOpen:
    case O::PortFailed:
        return exitcode::NoPort;
    case O::BadCrc:
    case O::WrongEcho:
        return exitcode::LineGarbled;
    case O::NoReply:
    case O::Cancelled: // a register write that gave up after its attempts
        // The counts run since the last reset(), not for this exchange alone: one bad CRC followed
        // by two silent attempts leaves m_bad at 1 and gives LineGarbled, while three silent
        // attempts give NoReply.
        return garbled() ? exitcode::LineGarbled : exitcode::NoReply;
    case O::Busy:
    case O::OutOfRange:
        break;
    }
    return exitcode::CheckFailed;
}

namespace liveread {

LiveTick tick(PollCycle &poll, ControllerLink &link)
{
    using O = ControllerLink::Outcome;
    LiveTick t;
    // Owns this tick's connections. Its end drops them, so no slot writes to `t` after the return
    // and repeated ticks do not pile up slots on the same poll and link.
    QObject context;
    QObject::connect(&poll, &PollCycle::readingTaken, &context, [&t](const PollReading &r) { t.reading = r; });
    QObject::connect(&poll, &PollCycle::measurementRead, &context, [&t](const datamap::MeasurementBlock &m) {
        t.reading.measurement = m;
        t.reading.measurementGood = true;
        // Fewer decoded fields than the block has marks an overflow; the OR keeps a mark set by
        // the other block.
        t.overflow = t.overflow || m.decoded != datamap::MeasurementBlock::FieldCount;
    });
    QObject::connect(&poll, &PollCycle::correctionsRead, &context, [&t](const datamap::CorrectionBlock &c) {
        t.corrections = c;
        t.correctionsGood = true;
        t.overflow = t.overflow || c.decoded != datamap::CorrectionBlock::FieldCount;
    });
    // The first reply that did not come good says why.
    QObject::connect(&link, &ControllerLink::lineEvent, &context, [&t](const LineEvent &e) {
        if (e.type != LineEvent::Type::Reply || t.failure != O::Good)
            return;
        const frameverdict::Verdict v = frameverdict::classify(e);
        if (frameverdict::isSilent(v))
            t.failure = O::NoReply;
        else if (frameverdict::isBad(v))
            t.failure = O::BadCrc;
    });
    // The command line has nothing else to do meanwhile: it runs the event
    // loop until the tick is over.
    QEventLoop loop;
    QObject::connect(&poll, &PollCycle::tickFinished, &loop, &QEventLoop::quit);
    poll.tick();
    // A tick can end inside poll.tick(). Its quit() would then come before exec() and have no
    // effect, and the loop would wait for a signal already gone.
    if (poll.tickRunning())
        loop.exec();
    // A lost port outranks any reply failure noted earlier in the tick.
    if (poll.lineLost())
        t.failure = O::PortFailed;
    return t;
}

ControllerLink::Read readCorrections(ControllerLink &link)
{
    ControllerLink::ReadOptions options;
    options.discardFirst = true;
    return run(link, ControllerLink::Request::blockRead(datamap::kCorrectionBlock, options));
}

ControllerLink::Read run(ControllerLink &link, ControllerLink::Request request)
{
    QEventLoop loop;
    std::optional<ControllerLink::Read> got;
    QObject context; // an answer after this returned is not told
    request.context = &context;
    request.answer = [&](const ControllerLink::Read &read) {
        got = read;
        loop.quit();
    };
    link.submit(std::move(request));
    // As in tick(), an answer given during submit() must skip the loop, since the quit() is
    // already spent.
    if (!got)
        loop.exec();
    return *got;
}

void waitForOutput(ControllerLink &link)
{
    // Bounded by the link: a port that never drains reports 0 in the end.
    for (int left = link.msUntilOutputLeft(), rounds = 0; left > 0 && rounds < 100;
         left = link.msUntilOutputLeft(), ++rounds) {
        QEventLoop loop;
        QTimer::singleShot(left, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace liveread
