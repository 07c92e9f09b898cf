// SPDX-License-Identifier: MIT
#include "pollcycle.h"

#include "controllerlink.h"
#include "datamap.h"

PollCycle::PollCycle(ControllerLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    m_timer.setObjectName(QStringLiteral("Graph_Sample_Timer"));
    m_timer.setInterval(1000);
    // A coarse timer may come 5 % early or late; the poll keeps to its second.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollCycle::onTimer);
}

void PollCycle::start()
{
    m_timer.setInterval(1000);
    m_timer.start();
}

void PollCycle::resume()
{
    if (!m_timer.isActive())
        start();
}

void PollCycle::stop()
{
    m_timer.stop();
}

void PollCycle::tickSoon()
{
    if (!m_timer.isActive())
        return;
    m_timer.start(); // the next expiry a whole interval after this tick
    QTimer::singleShot(0, this, [this] {
        if (m_timer.isActive())
            onTimer();
    });
}

void PollCycle::onTimer()
{
    // Ticks never overlap. Nor does a tick start while any other exchange
    // is under way: it would only spoil that exchange. The next expiry tries
    // again.
    if (lineBusy())
        return;
    tick();
}

bool PollCycle::lineBusy() const
{
    const ControllerLink::State state = m_link.state();
    return m_tickRunning || (state != ControllerLink::State::Idle && state != ControllerLink::State::Closed);
}

void PollCycle::tick()
{
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    m_reading = PollReading();
    // Any failure (no port, a port error, a field that overflows) ends the
    // tick at the point where it happens; what was shown before stays.
    [this] {
        if (!readExchange(datamap::kMeasurementBlock, {}))
            return;
        if (!readExchange(datamap::kDelayBlock, {}))
            return;
        ControllerLink::ReadOptions corrections;
        corrections.discardFirst = true;
        if (m_correctionsLoaded == 0 && !readExchange(datamap::kCorrectionBlock, corrections))
            return;
        if (!statusExchange())
            return;
        emit readingTaken(m_reading);
        if (m_link.pause(std::chrono::milliseconds{200}) != ControllerLink::Outcome::Good)
            return;
        emit tickCompleted();
    }();
    m_tickRunning = false;
    emit tickFinished();
}

bool PollCycle::readExchange(const datamap::BlockInfo &block, ControllerLink::ReadOptions options)
{
    using namespace datamap;
    using Outcome = ControllerLink::Outcome;
    // No reply or a bad one shows nothing and the tick goes on; a port that
    // is not there, or anything that stopped the link, ends the tick. A
    // good reply is told before anything else happens.
    const ControllerLink::Read read = m_link.readBlock(block, options);
    if (read.outcome != Outcome::Good)
        return read.outcome == Outcome::NoReply || read.outcome == Outcome::BadCrc;
    const QByteArray &reply = read.reply;

    if (block.number == kMeasurementBlock.number) {
        const MeasurementBlock m = decodeMeasurement(reply);
        emit measurementRead(m);
        m_reading.measurement = m;
        m_reading.measurementGood = true;
        return m.decoded == MeasurementBlock::FieldCount;
    }
    if (block.number == kDelayBlock.number) {
        const DelayBlock d = decodeDelay(reply);
        emit delaysRead(d);
        m_reading.delay = d;
        m_reading.delayGood = true;
        return true;
    }
    // Correction block: marked loaded first, so a value that overflows
    // leaves the boxes after it alone until the next correction write.
    m_correctionsLoaded = 1;
    const CorrectionBlock c = decodeCorrection(reply);
    emit correctionsRead(c);
    return c.decoded == CorrectionBlock::FieldCount;
}

bool PollCycle::statusExchange()
{
    using namespace datamap;
    using Outcome = ControllerLink::Outcome;
    ControllerLink::ReadOptions options;
    options.discardFirst = true;
    options.windowBeforeWrite = true;
    const ControllerLink::Read read = m_link.readBlock(kStatusBlock, options);
    if (read.outcome != Outcome::Good)
        return read.outcome == Outcome::NoReply || read.outcome == Outcome::BadCrc;
    const StatusBlock s = decodeStatus(read.reply);
    emit statusRead(s);
    m_reading.status = s;
    m_reading.statusGood = true;
    return true;
}
