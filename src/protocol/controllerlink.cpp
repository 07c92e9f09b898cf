// SPDX-License-Identifier: MIT
#include "controllerlink.h"

#include "crc.h"
#include "requestframe.h"
#include "serialport.h"

#include <algorithm>

namespace {
using std::chrono::nanoseconds;

// One byte at 9600 baud, 8 data bits, no parity, 2 stop bits: 11 bit times.
constexpr nanoseconds kByteTime{11LL * 1000000000LL / 9600};
// Silence of 3.5 byte times ends a frame on an RTU line (about 4.0 ms).
constexpr nanoseconds kFrameGap{kByteTime * 7 / 2};
// Waiting for a quiet line gives up after this and goes on regardless: a
// line that never falls silent (noise, a chattering device) must not stall
// the tool.
constexpr nanoseconds kQuietLimit{std::chrono::milliseconds{50}};
// A request of eight bytes is on the line this long after it was written.
// Nothing received before it has left can be an answer to it.
constexpr nanoseconds kRequestLineTime{kByteTime * RequestFrame::kSize};

int roundUpMs(nanoseconds ns)
{
    return int((ns.count() + 999999) / 1000000);
}
} // namespace

ControllerLink::Request ControllerLink::Request::blockRead(const datamap::BlockInfo &block, ReadOptions options)
{
    Request r;
    r.kind = Kind::BlockRead;
    r.block = block;
    r.options = options;
    return r;
}

ControllerLink::Request ControllerLink::Request::coilCommand(quint16 coil)
{
    Request r;
    r.kind = Kind::CoilCommand;
    r.address = coil;
    return r;
}

ControllerLink::Request ControllerLink::Request::registerWrite(quint16 reg, quint16 value, int attempts)
{
    Request r;
    r.kind = Kind::RegisterWrite;
    r.address = reg;
    r.value = value;
    r.attempts = std::max(1, attempts);
    return r;
}

ControllerLink::Request ControllerLink::Request::pause(milliseconds length, bool fromQueued)
{
    Request r;
    r.kind = Kind::Pause;
    r.length = length;
    r.fromQueued = fromQueued;
    return r;
}

ControllerLink::Request ControllerLink::Request::echoRest()
{
    Request r;
    r.kind = Kind::EchoRest;
    return r;
}

ControllerLink::Request ControllerLink::Request::dropOutput()
{
    Request r;
    r.kind = Kind::DropOutput;
    return r;
}

ControllerLink::Request ControllerLink::Request::dropInput()
{
    Request r;
    r.kind = Kind::DropInput;
    return r;
}

ControllerLink::ControllerLink(SerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    qRegisterMetaType<LineEvent>();
    // Children by name, for tools that watch the timing from outside.
    m_replyTimer.setParent(this);
    m_quietTimer.setParent(this);
    m_lookTimer.setParent(this);
    m_startTimer.setParent(this);
    // A coarse timer may fire 5% off; the reply windows must hold to the millisecond.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kEchoWindow);
    m_replyTimer.setObjectName(QStringLiteral("Rxd_Timer"));
    connect(&m_replyTimer, &QTimer::timeout, this, &ControllerLink::onReplyTimer);
    m_quietTimer.setTimerType(Qt::PreciseTimer);
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::Quiet)
            quietStep();
        else if (m_step == Step::Draining)
            drainStep();
    });
    m_lookTimer.setTimerType(Qt::PreciseTimer);
    m_lookTimer.setSingleShot(true);
    connect(&m_lookTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::AwaitingReply)
            lookAtReply();
        else if (m_step == Step::AwaitingEcho)
            lookAtEcho();
    });
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(0);
    connect(&m_startTimer, &QTimer::timeout, this, &ControllerLink::startNext);
    connect(&m_port, &SerialPort::bytesArrived, this, &ControllerLink::onWake);
    connect(&m_port, &SerialPort::failed, this, [this] {
        if (m_step == Step::AwaitingReply)
            lookAtReply();
        else
            onWake();
    });
}

ControllerLink::~ControllerLink()
{
    // Nobody is told: whoever queued is going too.
    m_replyTimer.stop();
    m_quietTimer.stop();
    m_lookTimer.stop();
    m_startTimer.stop();
}

void ControllerLink::emitEvent(LineEvent event)
{
    emit lineEvent(event);
}

void ControllerLink::setStep(Step step)
{
    m_step = step;
}

// --- the queue ---------------------------------------------------------

void ControllerLink::submit(Request request)
{
    Running r;
    r.request = std::move(request);
    r.queued.start();
    m_queue.push_back(std::move(r));
    scheduleStart();
}

void ControllerLink::withdraw(const void *owner)
{
    bool any = false;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (owner && it->request.owner == owner) {
            tell(it->request, Read{Outcome::Cancelled, {}, {}, -1, {}, {}});
            it = m_queue.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any)
        scheduleStart();
}

void ControllerLink::cancel()
{
    m_replyTimer.stop();
    m_quietTimer.stop();
    m_lookTimer.stop();
    m_echoWindowOpen = false;
    if (m_current) {
        // Whatever the cut exchange left on the line is not vouched for.
        m_lineIrregular = true;
        Read cut{Outcome::Cancelled, {}, {}, -1, m_current->frame};
        tell(m_current->request, cut);
        m_current.reset();
    }
    setStep(Step::Idle);
    for (Running &r : m_queue)
        tell(r.request, Read{Outcome::Cancelled, {}, {}, -1, {}, {}});
    m_queue.clear();
    if (!m_answersPending.empty())
        scheduleStart();
}

void ControllerLink::tell(Request &request, Read read)
{
    Pending p;
    p.answer = std::move(request.answer);
    p.read = std::move(read);
    p.hasContext = request.context != nullptr;
    p.context = request.context;
    m_answersPending.push_back(std::move(p));
}

void ControllerLink::scheduleStart()
{
    if (!m_startTimer.isActive())
        m_startTimer.start();
}

void ControllerLink::startNext()
{
    // Answers first, each from the event loop: whoever is told may queue
    // the next step of its sequence, or show a box.
    while (!m_answersPending.empty()) {
        Pending p = std::move(m_answersPending.front());
        m_answersPending.pop_front();
        if (p.answer && (!p.hasContext || p.context))
            p.answer(p.read);
    }
    if (m_current || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    begin();
}

void ControllerLink::finish(Read result)
{
    m_lookTimer.stop();
    m_quietTimer.stop();
    if (!m_current)
        return;
    Running r = std::move(*m_current);
    m_current.reset();
    setStep(Step::Idle);
    if (result.request.isEmpty())
        result.request = r.frame;
    tell(r.request, std::move(result));
    scheduleStart();
}

void ControllerLink::lost()
{
    m_replyTimer.stop();
    m_echoWindowOpen = false;
    finish({m_port.IsOpen() ? Outcome::PortFailed : Outcome::NotOpen, {}, {}, -1, {}});
}

// --- the state machine -------------------------------------------------

void ControllerLink::begin()
{
    Running &r = *m_current;
    const Request &q = r.request;
    using Kind = Request::Kind;
    if (q.kind == Kind::BlockRead) {
        LineEvent starting;
        starting.type = LineEvent::Type::ReadStarting;
        starting.block = q.block.number;
        starting.expected = q.block.replyLength;
        starting.statusOrder = q.options.windowBeforeWrite;
        emitEvent(starting);
        if (!m_current)
            return;
    }
    const bool usesLine = q.kind != Kind::Pause && q.kind != Kind::EchoRest;
    if (usesLine && !m_port.IsOpen()) {
        finish({Outcome::NotOpen, {}, {}, -1, {}});
        return;
    }
    switch (q.kind) {
    case Kind::BlockRead:
        if (q.options.discardFirst && !m_port.DiscardInput()) {
            lost();
            return;
        }
        r.frame = RequestFrame::blockRead(quint8(q.block.number)).encode();
        sendStep();
        return;
    case Kind::CoilCommand:
        r.frame = RequestFrame::coilCommand(q.address).encode();
        sendStep();
        return;
    case Kind::RegisterWrite:
        if (q.value > 32767) {
            finish({Outcome::OutOfRange, {}, {}, -1, {}});
            return;
        }
        // Built once; every attempt sends these same eight bytes.
        r.frame = RequestFrame::registerWrite(q.address, q.value).encode();
        sendStep();
        return;
    case Kind::Pause: {
        qint64 ms = q.length.count();
        if (q.fromQueued)
            ms -= r.queued.elapsed();
        setStep(Step::Pausing);
        startWindow(milliseconds{std::max<qint64>(0, ms)});
        return;
    }
    case Kind::EchoRest:
        // The window of the last confirmed echo may still run; whatever
        // started the reply timer since has closed it.
        if (m_echoWindowOpen && m_replyTimer.isActive()) {
            setStep(Step::Pausing);
            return;
        }
        finish({Outcome::Good, {}, {}, -1, {}});
        return;
    case Kind::DropOutput:
        setStep(Step::Draining);
        r.quietSince.start();
        drainStep();
        return;
    case Kind::DropInput:
        finish({m_port.DiscardInput() ? Outcome::Good : Outcome::PortFailed, {}, {}, -1, {}});
        return;
    }
}

void ControllerLink::startWindow(milliseconds window)
{
    m_echoWindowOpen = false;
    m_replyTimer.stop();
    m_replyTimer.setInterval(window);
    m_replyTimer.start();
}

void ControllerLink::sendStep()
{
    // Nothing else runs until the request is out.
    Running &r = *m_current;
    setStep(Step::Quiet);
    m_replyTimer.stop();
    m_echoWindowOpen = false;
    const qint64 waiting = m_port.BytesWaiting();
    if (waiting < 0) {
        lost();
        return;
    }
    // What is dropped until the line is quiet is one frame, however it
    // trickles in.
    r.dropped.clear();
    if (waiting > 0)
        dropLeftover(&r.dropped); // input found waiting: the line may not be quiet yet
    if (!m_lineIrregular) {
        afterQuiet();
        return;
    }
    // Whatever comes in meanwhile belongs to an earlier frame and is
    // dropped. A request of ours still going out keeps the line busy too.
    r.quietSince.start();
    r.lastByteNs = 0;
    if (m_sinceRequest.isValid())
        r.lastByteNs = std::max<qint64>(0, kRequestLineTime.count() - m_sinceRequest.nsecsElapsed());
    quietStep();
}

void ControllerLink::quietStep()
{
    Running &r = *m_current;
    const qint64 waiting = m_port.BytesWaiting();
    if (waiting < 0) {
        const QByteArray dropped = r.dropped;
        reportLeftover(dropped);
        if (m_current)
            lost();
        return;
    }
    if (waiting > 0) {
        dropLeftover(&r.dropped);
        r.lastByteNs = r.quietSince.nsecsElapsed();
    }
    const qint64 now = r.quietSince.nsecsElapsed();
    const qint64 quietUntil = std::min<qint64>(r.lastByteNs + kFrameGap.count(), kQuietLimit.count());
    if (now >= quietUntil) {
        m_quietTimer.stop();
        m_lineIrregular = false;
        afterQuiet();
        return;
    }
    m_quietTimer.start(std::max(1, roundUpMs(nanoseconds{quietUntil - now})));
}

void ControllerLink::afterQuiet()
{
    Running &r = *m_current;
    const QByteArray dropped = r.dropped;
    r.dropped.clear();
    reportLeftover(dropped);
    if (!m_current)
        return;
    if (!m_port.DiscardInput()) {
        lost();
        return;
    }
    writeFrame();
}

void ControllerLink::writeFrame()
{
    Running &r = *m_current;
    const bool read = r.request.kind == Request::Kind::BlockRead;
    if (read && r.request.options.windowBeforeWrite)
        startWindow(r.request.block.window);

    LineEvent e;
    e.type = LineEvent::Type::RequestGoingOut;
    e.bytes = r.frame;
    e.expected = RequestFrame::kSize;
    if (read)
        e.block = quint8(r.frame[3]);
    m_sinceRequest.start();
    emitEvent(e);
    if (!m_current)
        return;
    if (!m_port.Write(r.frame)) {
        lost();
        return;
    }
    emit requestWritten(r.frame);
    if (!m_current)
        return; // cancelled by whoever watched the request go out

    if (read) {
        if (!r.request.options.windowBeforeWrite)
            startWindow(r.request.block.window);
        setStep(Step::AwaitingReply);
        r.count = 0;
        r.lastMs = -1;
        r.completeMs = -1;
        m_lookTimer.stop();
        lookAtReply();
        return;
    }
    startWindow(kEchoWindow);
    setStep(Step::AwaitingEcho);
    r.seen = 0;
    r.echo = LineEvent();
    r.echo.type = LineEvent::Type::Echo;
    r.echo.expected = RequestFrame::kSize;
    lookAtEcho();
}

void ControllerLink::onWake()
{
    switch (m_step) {
    case Step::Quiet:
        quietStep();
        break;
    case Step::AwaitingReply:
        // Once part of a reply is in, not again until the rest would be in
        // at the line's rate: a reply paced byte by byte costs a few looks,
        // not one a byte.
        if (!m_lookTimer.isActive())
            lookAtReply();
        break;
    case Step::AwaitingEcho:
        lookAtEcho();
        break;
    default:
        break;
    }
}

void ControllerLink::lookAtReply()
{
    // Notes when the reply's bytes came. Bytes beyond the reply's length are
    // timed too: they make a reply too long.
    Running &r = *m_current;
    const int length = r.request.block.replyLength;
    const qint64 waiting = m_port.BytesWaiting();
    if (waiting < 0) {
        closeReadWindow(); // the port failed: taking the reply tells
        return;
    }
    if (waiting > r.count) {
        r.count = int(waiting);
        r.lastMs = m_sinceRequest.elapsed();
        if (waiting >= length && r.completeMs < 0)
            r.completeMs = r.lastMs;
    }
    if (waiting > 0 && waiting < length)
        m_lookTimer.start(std::max(1, roundUpMs(kByteTime * (length - waiting))));
}

void ControllerLink::onReplyTimer()
{
    switch (m_step) {
    case Step::AwaitingReply:
        closeReadWindow();
        break;
    case Step::AwaitingEcho:
        closeEchoWindow();
        break;
    case Step::Pausing:
        m_echoWindowOpen = false;
        finish({Outcome::Good, {}, {}, -1, {}});
        break;
    default:
        m_echoWindowOpen = false; // the rest of a confirmed echo's window is over
        break;
    }
}

void ControllerLink::closeReadWindow()
{
    m_lookTimer.stop();
    m_replyTimer.stop();
    Running &r = *m_current;
    const datamap::BlockInfo block = r.request.block;
    const ReadOptions options = r.request.options;

    LineEvent closed;
    closed.type = LineEvent::Type::WindowClosed;
    closed.block = block.number;
    closed.statusOrder = options.windowBeforeWrite;
    emitEvent(closed);
    if (!m_current)
        return;

    Read read;
    qint64 waiting = 0;
    read.outcome = takeReply(m_port, block.replyLength, read.reply, &waiting);
    if (read.outcome == Outcome::PortFailed) {
        lost();
        return;
    }
    if (waiting > r.count) {
        // In with the window's last turn.
        r.count = int(waiting);
        r.lastMs = m_sinceRequest.elapsed();
        if (waiting >= block.replyLength && r.completeMs < 0)
            r.completeMs = r.lastMs;
    }
    read.completeMs = r.completeMs;
    if (options.observe) {
        if (read.outcome == Outcome::NoReply && waiting > 0)
            read.reply = m_port.ReadAll();
        read.received = read.reply;
    }
    LineEvent reply;
    reply.type = LineEvent::Type::Reply;
    reply.block = block.number;
    reply.expected = block.replyLength;
    reply.received = int(waiting);
    reply.statusOrder = options.windowBeforeWrite;
    reply.bytes = read.reply;
    reply.sinceRequestMs = waiting <= 0 ? -1 : r.lastMs;
    reply.verdict = read.outcome == Outcome::Good     ? LineEvent::Verdict::Good
                    : read.outcome == Outcome::BadCrc ? LineEvent::Verdict::BadCrc
                                                      : LineEvent::Verdict::WrongLength;
    emitEvent(reply);
    if (!m_current)
        return;
    read.event = reply;
    if (read.outcome != Outcome::Good && waiting > 0)
        m_lineIrregular = true; // bytes that made no reply: the line may still be busy
    if (read.outcome != Outcome::Good)
        read.reply.clear();
    finish(read);
}

void ControllerLink::lookAtEcho()
{
    Running &r = *m_current;
    for (;;) {
        const qint64 waiting = m_port.BytesWaiting();
        if (waiting < 0) {
            lost(); // the port failed during the wait
            return;
        }
        r.echo.received = int(waiting);
        if (waiting > r.seen) {
            r.seen = int(waiting);
            r.echo.sinceRequestMs = m_sinceRequest.elapsed();
        }
        if (waiting > 0 && waiting < RequestFrame::kSize
            && m_sinceRequest.nsecsElapsed() < kRequestLineTime.count()) {
            // In before the request itself was out: the tail of an earlier
            // frame (a stray byte after the last echo), not an answer to this.
            dropLeftover();
            if (!m_current)
                return;
            r.seen = 0;
            r.echo.sinceRequestMs = -1;
            continue;
        }
        break;
    }
    if (r.echo.received > 0 && r.echo.received < RequestFrame::kSize) {
        // A port that tells only the first bytes of a frame is looked at
        // again when the rest should be in at the line's rate.
        m_lookTimer.start(std::max(1, roundUpMs(kByteTime * (RequestFrame::kSize - r.echo.received))));
        return;
    }
    if (r.echo.received != RequestFrame::kSize)
        return;
    const QByteArray got = m_port.ReadAll();
    r.echo.bytes = got;
    for (int i = 0; i < RequestFrame::kSize; ++i) {
        if (i >= got.size() || got[i] != r.frame[i]) {
            // Fails at once; the reply timer keeps running.
            r.echo.verdict = LineEvent::Verdict::EchoDiffers;
            r.echo.differsAt = i;
            emitEvent(r.echo);
            m_lineIrregular = true;
            echoFailed(Outcome::WrongEcho);
            return;
        }
    }
    m_port.ReadAll();
    r.echo.verdict = LineEvent::Verdict::Good;
    emitEvent(r.echo);
    // A confirmed write ends its attempt early while its window goes on.
    m_echoWindowOpen = true;
    finish({Outcome::Good, {}, {}, -1, {}});
}

void ControllerLink::closeEchoWindow()
{
    // An echo completed in the very turn in which the window closed counts
    // as none; whatever is waiting is dropped.
    Running &r = *m_current;
    const QByteArray rest = m_port.ReadAll();
    r.echo.verdict = LineEvent::Verdict::NoEcho;
    r.echo.bytes = rest;
    r.echo.received = int(rest.size());
    if (rest.size() > r.seen)
        r.echo.sinceRequestMs = m_sinceRequest.elapsed();
    else if (rest.isEmpty())
        r.echo.sinceRequestMs = -1;
    m_lineIrregular = true;
    emitEvent(r.echo);
    echoFailed(Outcome::NoReply);
}

void ControllerLink::echoFailed(Outcome outcome)
{
    Running &r = *m_current;
    if (r.request.kind == Request::Kind::RegisterWrite && ++r.attempt < r.request.attempts) {
        // Another attempt, once the line has fallen quiet.
        if (!m_port.IsOpen()) {
            finish({Outcome::NotOpen, {}, {}, -1, {}});
            return;
        }
        sendStep();
        return;
    }
    // A write that found no echo on a port that has gone meanwhile: no port.
    if (r.request.kind == Request::Kind::RegisterWrite && !m_port.IsOpen())
        outcome = Outcome::NotOpen;
    finish({outcome, {}, {}, -1, {}});
}

void ControllerLink::drainStep()
{
    // The port hands a request to the driver at once; it is on the line for
    // its eight byte times after that, and one byte time more lets a driver
    // or a device server that is a moment late get its last byte out. Where
    // the port can tell what it still holds, that must be gone too. Bounded,
    // so a port that never drains cannot stall the tool.
    Running &r = *m_current;
    const int left = msUntilOutputLeft();
    if (left > 0 && r.quietSince.nsecsElapsed() < kQuietLimit.count()) {
        m_quietTimer.start(left);
        return;
    }
    m_quietTimer.stop();
    finish({m_port.DiscardOutput() ? Outcome::Good : Outcome::PortFailed, {}, {}, -1, {}});
}

int ControllerLink::msUntilOutputLeft()
{
    if (!m_sinceRequest.isValid())
        return 0;
    const qint64 left = (kRequestLineTime + kByteTime).count() - m_sinceRequest.nsecsElapsed();
    if (left <= 0 && m_port.outputPending() <= 0)
        return 0;
    return std::max(1, roundUpMs(nanoseconds{std::max<qint64>(left, 0)}));
}

void ControllerLink::dropLeftover(QByteArray *gathered)
{
    const QByteArray bytes = m_port.ReadAll();
    if (bytes.isEmpty())
        return;
    m_lineIrregular = true;
    if (gathered) {
        *gathered += bytes; // one frame, reported once the line is quiet
        return;
    }
    reportLeftover(bytes);
}

void ControllerLink::reportLeftover(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    LineEvent e;
    e.type = LineEvent::Type::LeftoverDropped;
    e.bytes = bytes;
    e.received = int(bytes.size());
    emitEvent(e);
}

ControllerLink::Outcome ControllerLink::takeReply(SerialPort &port, int length, QByteArray &bytes, qint64 *waitingOut)
{
    bytes.clear();
    const qint64 waiting = port.BytesWaiting();
    if (waitingOut)
        *waitingOut = waiting;
    if (waiting < 0)
        return Outcome::PortFailed;
    if (waiting != length)
        return Outcome::NoReply;
    bytes = port.ReadAll();
    if (bytes.size() != length) {
        bytes.clear();
        return Outcome::NoReply;
    }
    return crc::replyGood(bytes) ? Outcome::Good : Outcome::BadCrc;
}
