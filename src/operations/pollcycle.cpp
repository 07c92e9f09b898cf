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
    return m_tickRunning || m_link.busy();
}

void PollCycle::tick()
{
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    m_lineLost = false;
    m_reading = PollReading();
    ++m_tickSerial;
    step(Step::Measurement);
}

void PollCycle::step(Step next)
{
    using Request = ControllerLink::Request;
    // Each step is queued when the one before has answered, and what it
    // read is shown before the next read goes out: an exchange asked for
    // meanwhile (a switch command) goes first. Any failure (no port, a port
    // error, a field that overflows) ends the tick at the point where it
    // happens; what was shown before stays.
    if (next == Step::Corrections && m_correctionsLoaded != 0)
        next = Step::Status;
    Request request = Request::pause(std::chrono::milliseconds{200});
    switch (next) {
    case Step::Measurement:
        request = Request::blockRead(datamap::kMeasurementBlock);
        break;
    case Step::Delays:
        request = Request::blockRead(datamap::kDelayBlock);
        break;
    case Step::Corrections: {
        ControllerLink::ReadOptions corrections;
        corrections.discardFirst = true;
        request = Request::blockRead(datamap::kCorrectionBlock, corrections);
        break;
    }
    case Step::Status: {
        ControllerLink::ReadOptions status;
        status.discardFirst = true;
        status.windowBeforeWrite = true;
        request = Request::blockRead(datamap::kStatusBlock, status);
        break;
    }
    case Step::ClosingPause:
        break;
    }
    const quint64 serial = m_tickSerial;
    request.owner = this;
    request.context = this;
    request.answer = [this, serial, next](const ControllerLink::Read &read) {
        if (serial != m_tickSerial || !m_tickRunning)
            return; // the tick ended before
        switch (next) {
        case Step::Measurement:
            if (readExchange(datamap::kMeasurementBlock, read))
                return step(Step::Delays);
            break;
        case Step::Delays:
            if (readExchange(datamap::kDelayBlock, read))
                return step(Step::Corrections);
            break;
        case Step::Corrections:
            if (readExchange(datamap::kCorrectionBlock, read))
                return step(Step::Status);
            break;
        case Step::Status:
            if (statusExchange(read)) {
                emit readingTaken(m_reading);
                return step(Step::ClosingPause);
            }
            break;
        case Step::ClosingPause:
            if (read.outcome == ControllerLink::Outcome::Good)
                return endTick(true);
            break;
        }
        endTick(false);
    };
    m_link.submit(std::move(request));
}

void PollCycle::endTick(bool completed)
{
    m_tickRunning = false;
    if (completed)
        emit tickCompleted();
    emit tickFinished();
}

bool PollCycle::readExchange(const datamap::BlockInfo &block, const ControllerLink::Read &read)
{
    using namespace datamap;
    using Outcome = ControllerLink::Outcome;
    // No reply or a bad one shows nothing and the tick goes on; a port that
    // is not there, or anything that stopped the link, ends the tick. A
    // good reply is told before anything else happens.
    m_lineLost = read.outcome == Outcome::PortFailed || read.outcome == Outcome::NotOpen;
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

bool PollCycle::statusExchange(const ControllerLink::Read &read)
{
    using namespace datamap;
    using Outcome = ControllerLink::Outcome;
    m_lineLost = read.outcome == Outcome::PortFailed || read.outcome == Outcome::NotOpen;
    if (read.outcome != Outcome::Good)
        return read.outcome == Outcome::NoReply || read.outcome == Outcome::BadCrc;
    const StatusBlock s = decodeStatus(read.reply);
    emit statusRead(s);
    m_reading.status = s;
    m_reading.statusGood = true;
    return true;
}
