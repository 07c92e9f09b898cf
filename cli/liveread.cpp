// SPDX-License-Identifier: MIT
#include "liveread.h"

#include "frameverdict.h"
#include "interruption.h"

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
        return garbled() ? exitcode::LineGarbled : exitcode::NoReply;
    case O::Busy:
    case O::OutOfRange:
        break;
    }
    return exitcode::CheckFailed;
}

namespace liveread {

LiveTick tick(ControllerLink &link, bool withCorrections)
{
    using namespace datamap;
    using O = ControllerLink::Outcome;
    LiveTick t;
    // False ends the tick: the port failed, a field overflowed, or Ctrl-C.
    const auto read = [&t, &link](const BlockInfo &block, ControllerLink::ReadOptions options) {
        if (Interruption::requested()) {
            t.interrupted = true;
            return std::pair<bool, QByteArray>{false, {}};
        }
        const ControllerLink::Read r = link.readBlock(block, options);
        if (r.outcome != O::Good && t.failure == O::Good)
            t.failure = r.outcome;
        const bool goOn = r.outcome == O::Good || r.outcome == O::NoReply || r.outcome == O::BadCrc;
        return std::pair<bool, QByteArray>{goOn, r.outcome == O::Good ? r.reply : QByteArray()};
    };

    auto [goOn, reply] = read(kMeasurementBlock, {});
    if (!goOn)
        return t;
    if (!reply.isEmpty()) {
        t.reading.measurement = decodeMeasurement(reply);
        t.reading.measurementGood = true;
        if (t.reading.measurement.decoded != MeasurementBlock::FieldCount) {
            t.overflow = true;
            return t;
        }
    }
    std::tie(goOn, reply) = read(kDelayBlock, {});
    if (!goOn)
        return t;
    if (!reply.isEmpty()) {
        t.reading.delay = decodeDelay(reply);
        t.reading.delayGood = true;
    }
    if (withCorrections) {
        ControllerLink::ReadOptions options;
        options.discardFirst = true;
        std::tie(goOn, reply) = read(kCorrectionBlock, options);
        if (!goOn)
            return t;
        if (!reply.isEmpty()) {
            t.corrections = decodeCorrection(reply);
            t.correctionsGood = true;
            if (t.corrections.decoded != CorrectionBlock::FieldCount) {
                t.overflow = true;
                return t;
            }
        }
    }
    ControllerLink::ReadOptions status;
    status.discardFirst = true;
    status.windowBeforeWrite = true;
    std::tie(goOn, reply) = read(kStatusBlock, status);
    if (goOn && !reply.isEmpty()) {
        t.reading.status = decodeStatus(reply);
        t.reading.statusGood = true;
    }
    return t;
}

ControllerLink::Read readCorrections(ControllerLink &link)
{
    ControllerLink::ReadOptions options;
    options.discardFirst = true;
    return link.readBlock(datamap::kCorrectionBlock, options);
}

} // namespace liveread
