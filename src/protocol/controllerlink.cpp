// SPDX-License-Identifier: MIT
#include "controllerlink.h"

#include "crc.h"
#include "requestframe.h"
#include "serialport.h"

#include <QCoreApplication>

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

// Marks an exchange as under way for as long as it runs. An exchange that
// starts while another is under way, and the one it interrupted, both leave
// the line in a state nobody can vouch for: the next request waits for the
// line to fall quiet first.
class ControllerLink::Scope
{
public:
    Scope(ControllerLink &link, Exchange exchange, State state)
        : m_link(link)
    {
        if (!m_link.m_running.empty())
            m_link.m_lineIrregular = true;
        m_link.m_running.push_back({exchange, state});
    }
    ~Scope()
    {
        m_link.m_running.pop_back();
        if (!m_link.m_running.empty())
            m_link.m_lineIrregular = true;
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    ControllerLink &m_link;
};

ControllerLink::ControllerLink(SerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    qRegisterMetaType<LineEvent>();
    // Children by name, for tools that watch the timing from outside.
    m_replyTimer.setParent(this);
    m_quietTimer.setParent(this);
    // A coarse timer may fire 5% off; the reply windows must hold to the millisecond.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kEchoWindow);
    m_replyTimer.setObjectName(QStringLiteral("Rxd_Timer"));
    connect(&m_replyTimer, &QTimer::timeout, this, &ControllerLink::onReplyTimer);
    m_quietTimer.setTimerType(Qt::PreciseTimer);
    m_quietTimer.setSingleShot(true);
    m_lookTimer.setParent(this);
    m_lookTimer.setTimerType(Qt::PreciseTimer);
    m_lookTimer.setSingleShot(true);
}

ControllerLink::Admission ControllerLink::admission(const std::vector<Running> &running, bool portOpen, Exchange next)
{
    const bool usesLine = next != Exchange::Pause && next != Exchange::EchoRest;
    if (usesLine && !portOpen)
        return Admission::Refuse;
    if (running.empty())
        return Admission::Start;
    // Nothing starts in the pass just before a request is written (or while
    // the line is being let fall quiet for it): it could only spoil that request.
    if (running.back().state == State::SendPass)
        return Admission::Refuse;
    // One register write at a time: a second one, started from the first's
    // wait or prompt, would make both fail and could nest without end.
    if (next == Exchange::RegisterWrite) {
        for (const Running &r : running) {
            if (r.exchange == Exchange::RegisterWrite)
                return Admission::Refuse;
        }
    }
    // Everything else runs to its end inside the wait it interrupts. Output
    // is discarded only once the request going out has left.
    return Admission::Nest;
}

ControllerLink::State ControllerLink::state() const
{
    if (!m_running.empty())
        return m_running.back().state;
    return m_port.IsOpen() ? State::Idle : State::Closed;
}

bool ControllerLink::admits(Exchange next) const
{
    return !m_aborted && admission(m_running, m_port.IsOpen(), next) != Admission::Refuse;
}

void ControllerLink::setState(State s)
{
    m_running.back().state = s;
}

void ControllerLink::emitEvent(LineEvent event)
{
    emit lineEvent(event);
}

void ControllerLink::onReplyTimer()
{
    m_replyTimer.stop();
    m_timeoutElapsed = true;
}

void ControllerLink::startWindow(milliseconds window)
{
    m_replyTimer.stop();
    m_replyTimer.setInterval(window);
    m_replyTimer.start();
    m_timeoutElapsed = false;
}

bool ControllerLink::waitWindow()
{
    // The only wait: blocks in the event dispatcher until the reply timer
    // ticks (the arrival of bytes wakes it too), running whatever handlers
    // fall due meanwhile.
    while (!m_timeoutElapsed && !m_aborted) {
        // Every wait needs its deadline armed, or the dispatcher would block
        // for ever. A nested exchange always leaves the timer running or the
        // flag set; this only guards against a window nobody will close.
        if (!m_replyTimer.isActive()) {
            m_timeoutElapsed = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return !m_aborted;
}

bool ControllerLink::waitWindowTimed(int length, Arrival &arrival)
{
    // The same wait, noting when the reply's bytes came. The count of bytes
    // in is looked at when the wait wakes (asking arms the port's wake-up for
    // the next arrival); once part of a reply is in, not again until the
    // rest would be in at the line's rate, so a reply paced byte by byte
    // costs a few wake-ups, not one a byte. Bytes beyond the reply's length
    // are timed too: they make a reply too long.
    m_lookTimer.stop();
    while (!m_timeoutElapsed && !m_aborted) {
        if (!m_replyTimer.isActive()) {
            m_timeoutElapsed = true;
            break;
        }
        if (!m_lookTimer.isActive()) {
            const qint64 waiting = m_port.BytesWaiting();
            if (waiting < 0)
                break; // the port failed: taking the reply tells
            if (waiting > arrival.count) {
                arrival.count = int(waiting);
                arrival.lastMs = m_sinceRequest.elapsed();
                if (waiting >= length && arrival.completeMs < 0)
                    arrival.completeMs = arrival.lastMs;
            }
            if (waiting > 0 && waiting < length)
                m_lookTimer.start(std::max(1, roundUpMs(kByteTime * (length - waiting))));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_lookTimer.stop();
    return !m_aborted;
}

bool ControllerLink::onePass()
{
    // The only single event pass. User input waits for the next turn of a
    // wait; timers and the port's notifications are handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_aborted;
}

void ControllerLink::dropLeftover(QByteArray *gathered)
{
    const QByteArray bytes = m_port.ReadAll();
    if (bytes.isEmpty())
        return;
    m_seenSinceRequest += int(bytes.size());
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

bool ControllerLink::waitForQuietLine(QByteArray &dropped)
{
    // Whatever comes in meanwhile belongs to an earlier frame and is dropped.
    // A request of ours still going out keeps the line busy too, and so does
    // the answer that the exchange this one interrupts is waiting for, until
    // as many bytes as it asked for have come (a reply paced by a busy device
    // server or simulator may pause longer than the frame gap).
    QElapsedTimer since;
    since.start();
    qint64 lastByteNs = 0;
    if (m_sinceRequest.isValid())
        lastByteNs = std::max<qint64>(0, kRequestLineTime.count() - m_sinceRequest.nsecsElapsed());
    int expecting = 0;
    if (m_running.size() >= 2) {
        const Running &interrupted = m_running[m_running.size() - 2];
        if (interrupted.state == State::AwaitingReply || interrupted.state == State::AwaitingEcho)
            expecting = interrupted.expecting;
    }
    for (;;) {
        const qint64 waiting = m_port.BytesWaiting();
        if (waiting < 0)
            return false;
        if (waiting > 0) {
            dropLeftover(&dropped);
            lastByteNs = since.nsecsElapsed();
        }
        const qint64 now = since.nsecsElapsed();
        const bool answerIn = m_seenSinceRequest >= expecting;
        const qint64 quietUntil =
            std::min<qint64>(answerIn ? lastByteNs + kFrameGap.count() : kQuietLimit.count(), kQuietLimit.count());
        if (now >= quietUntil)
            break;
        m_quietTimer.start(std::max(1, roundUpMs(nanoseconds{quietUntil - now})));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (m_aborted) {
            m_quietTimer.stop();
            return false;
        }
    }
    m_quietTimer.stop();
    m_lineIrregular = false;
    return true;
}

bool ControllerLink::prepareSend()
{
    // The state is SendPass: no other exchange starts until the request is out.
    m_replyTimer.stop();
    const qint64 waiting = m_port.BytesWaiting();
    if (waiting < 0)
        return false;
    // What is dropped until the line is quiet is one frame, however it
    // trickles in.
    QByteArray dropped;
    if (waiting > 0)
        dropLeftover(&dropped); // input found waiting: the line may not be quiet yet
    const bool quiet = !m_lineIrregular || waitForQuietLine(dropped);
    reportLeftover(dropped);
    if (!quiet)
        return false;
    if (!m_port.DiscardInput())
        return false;
    return onePass();
}

bool ControllerLink::writeRequest(const QByteArray &bytes)
{
    m_lastRequest = bytes;
    LineEvent e;
    e.type = LineEvent::Type::RequestGoingOut;
    e.bytes = bytes;
    e.expected = RequestFrame::kSize;
    if (!m_running.empty() && m_running.back().exchange == Exchange::BlockRead)
        e.block = quint8(bytes[3]);
    m_sinceRequest.start();
    m_seenSinceRequest = 0;
    ++m_requestsWritten;
    emitEvent(e);
    if (!m_port.Write(bytes)) {
        m_timeoutElapsed = true;
        return false;
    }
    emit requestWritten(bytes);
    return true;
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

ControllerLink::Read ControllerLink::readBlock(const datamap::BlockInfo &block, ReadOptions options)
{
    LineEvent starting;
    starting.type = LineEvent::Type::ReadStarting;
    starting.block = block.number;
    starting.expected = block.replyLength;
    starting.statusOrder = options.windowBeforeWrite;
    emitEvent(starting);

    Read read;
    if (m_aborted)
        return {Outcome::Cancelled, {}, {}, -1};
    if (admission(m_running, m_port.IsOpen(), Exchange::BlockRead) == Admission::Refuse)
        return {m_port.IsOpen() ? Outcome::Busy : Outcome::NotOpen, {}, {}, -1};
    const auto lost = [this] {
        m_timeoutElapsed = true;
        return Read{m_aborted         ? Outcome::Cancelled
                    : m_port.IsOpen() ? Outcome::PortFailed
                                      : Outcome::NotOpen,
                    {},
                    {},
                    -1};
    };

    Scope scope(*this, Exchange::BlockRead, State::SendPass);
    if (options.discardFirst && !m_port.DiscardInput())
        return lost();
    const QByteArray request = RequestFrame::blockRead(quint8(block.number)).encode();
    if (!prepareSend())
        return lost();
    if (options.windowBeforeWrite)
        startWindow(block.window);
    if (!writeRequest(request))
        return lost();
    if (!options.windowBeforeWrite)
        startWindow(block.window);
    setState(State::AwaitingReply);
    m_running.back().expecting = block.replyLength;
    const quint64 ours = m_requestsWritten;
    Arrival arrival;
    if (!waitWindowTimed(block.replyLength, arrival))
        return {Outcome::Cancelled, {}, {}, -1};
    // Another exchange sent a request while this one waited: the clock and
    // the bytes since are that exchange's.
    const bool displaced = m_requestsWritten != ours;

    LineEvent closed;
    closed.type = LineEvent::Type::WindowClosed;
    closed.block = block.number;
    closed.statusOrder = options.windowBeforeWrite;
    emitEvent(closed);

    qint64 waiting = 0;
    read.outcome = takeReply(m_port, block.replyLength, read.reply, &waiting);
    if (read.outcome == Outcome::PortFailed)
        return lost();
    if (!displaced && waiting > arrival.count) {
        // In with the window's last turn.
        arrival.count = int(waiting);
        arrival.lastMs = m_sinceRequest.elapsed();
        if (waiting >= block.replyLength && arrival.completeMs < 0)
            arrival.completeMs = arrival.lastMs;
    }
    read.completeMs = displaced ? -1 : arrival.completeMs;
    if (options.observe) {
        if (read.outcome == Outcome::NoReply && waiting > 0) {
            read.reply = m_port.ReadAll();
            m_seenSinceRequest += int(read.reply.size());
        }
        read.received = read.reply;
    }
    LineEvent reply;
    reply.type = LineEvent::Type::Reply;
    reply.block = block.number;
    reply.expected = block.replyLength;
    reply.received = int(waiting);
    reply.statusOrder = options.windowBeforeWrite;
    reply.bytes = read.reply;
    reply.displaced = displaced;
    reply.sinceRequestMs = displaced || waiting <= 0 ? -1 : arrival.lastMs;
    reply.verdict = read.outcome == Outcome::Good     ? LineEvent::Verdict::Good
                    : read.outcome == Outcome::BadCrc ? LineEvent::Verdict::BadCrc
                                                      : LineEvent::Verdict::WrongLength;
    emitEvent(reply);
    if (read.outcome != Outcome::Good && waiting > 0)
        m_lineIrregular = true; // bytes that made no reply: the line may still be busy
    if (read.outcome != Outcome::Good)
        read.reply.clear();
    return read;
}

ControllerLink::Outcome ControllerLink::echoAttempt(const QByteArray &request)
{
    const auto lost = [this] {
        m_timeoutElapsed = true;
        return m_aborted ? Outcome::Cancelled : m_port.IsOpen() ? Outcome::PortFailed : Outcome::NotOpen;
    };
    setState(State::SendPass);
    if (!prepareSend())
        return lost();
    if (!writeRequest(request))
        return lost();
    startWindow(kEchoWindow);
    setState(State::AwaitingEcho);
    m_running.back().expecting = RequestFrame::kSize;

    Outcome outcome = Outcome::NoReply;
    LineEvent echo;
    echo.type = LineEvent::Type::Echo;
    echo.expected = RequestFrame::kSize;
    int seen = 0;
    while (!m_timeoutElapsed) {
        if (m_aborted)
            return Outcome::Cancelled;
        const qint64 waiting = m_port.BytesWaiting();
        if (waiting < 0)
            return lost(); // the port failed during the wait
        echo.received = int(waiting);
        if (waiting > seen) {
            seen = int(waiting);
            echo.sinceRequestMs = m_sinceRequest.elapsed();
        }
        if (waiting > 0 && waiting < RequestFrame::kSize
            && m_sinceRequest.nsecsElapsed() < kRequestLineTime.count()) {
            // In before the request itself was out: the tail of an earlier
            // frame (a stray byte after the last echo), not an answer to this.
            dropLeftover();
            seen = 0;
            echo.sinceRequestMs = -1;
            continue;
        }
        if (waiting == RequestFrame::kSize) {
            const QByteArray got = m_port.ReadAll();
            echo.bytes = got;
            for (int i = 0; i < RequestFrame::kSize; ++i) {
                if (i >= got.size() || got[i] != request[i]) {
                    // Fails at once; the reply timer keeps running.
                    echo.verdict = LineEvent::Verdict::EchoDiffers;
                    echo.differsAt = i;
                    emitEvent(echo);
                    m_lineIrregular = true;
                    return Outcome::WrongEcho;
                }
            }
            outcome = Outcome::Good;
            break;
        }
        if (!m_replyTimer.isActive()) {
            m_timeoutElapsed = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // An echo completed in the very turn in which the window closed counts
    // as none; whatever is waiting is dropped.
    const QByteArray rest = m_port.ReadAll();
    if (outcome == Outcome::Good) {
        echo.verdict = LineEvent::Verdict::Good;
    } else {
        echo.verdict = LineEvent::Verdict::NoEcho;
        echo.bytes = rest;
        echo.received = int(rest.size());
        if (rest.size() > seen)
            echo.sinceRequestMs = m_sinceRequest.elapsed();
        else if (rest.isEmpty())
            echo.sinceRequestMs = -1;
        m_lineIrregular = true;
    }
    emitEvent(echo);
    return m_aborted ? Outcome::Cancelled : outcome;
}

ControllerLink::Outcome ControllerLink::sendCoil(quint16 coil)
{
    if (m_aborted)
        return Outcome::Cancelled;
    if (admission(m_running, m_port.IsOpen(), Exchange::CoilCommand) == Admission::Refuse)
        return m_port.IsOpen() ? Outcome::Busy : Outcome::NotOpen;
    Scope scope(*this, Exchange::CoilCommand, State::SendPass);
    // The command lets pending events run once before its attempt.
    if (!onePass())
        return Outcome::Cancelled;
    return echoAttempt(RequestFrame::coilCommand(coil).encode());
}

ControllerLink::Outcome ControllerLink::writeRegister(const QString &text, quint16 reg)
{
    if (m_aborted)
        return Outcome::Cancelled;
    const auto value = datamap::registerValueFromText(text);
    if (!value)
        return Outcome::OutOfRange;
    if (admission(m_running, m_port.IsOpen(), Exchange::RegisterWrite) == Admission::Refuse)
        return m_port.IsOpen() ? Outcome::Busy : Outcome::NotOpen;

    // Built once; every attempt sends these same eight bytes.
    const QByteArray request = RequestFrame::registerWrite(reg, *value).encode();
    Scope scope(*this, Exchange::RegisterWrite, State::SendPass);
    for (;;) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!m_port.IsOpen())
                return Outcome::NotOpen;
            const Outcome outcome = echoAttempt(request);
            switch (outcome) {
            case Outcome::Good:
            case Outcome::Cancelled:
            case Outcome::NotOpen:
            case Outcome::PortFailed:
                return outcome;
            default:
                break; // another attempt, once the line has fallen quiet
            }
        }
        if (!m_port.IsOpen())
            return Outcome::NotOpen;
        setState(State::Prompting);
        const bool retry = m_writeFailPrompt && m_writeFailPrompt();
        if (m_aborted)
            return Outcome::Cancelled;
        if (!retry) {
            m_port.DiscardInput();
            return Outcome::Cancelled;
        }
    }
}

ControllerLink::Outcome ControllerLink::pause(milliseconds length)
{
    if (m_aborted)
        return Outcome::Cancelled;
    if (admission(m_running, m_port.IsOpen(), Exchange::Pause) == Admission::Refuse)
        return Outcome::Busy;
    Scope scope(*this, Exchange::Pause, State::Pausing);
    startWindow(length);
    return waitWindow() ? Outcome::Good : Outcome::Cancelled;
}

ControllerLink::Outcome ControllerLink::finishEchoWindow()
{
    if (m_aborted)
        return Outcome::Cancelled;
    if (admission(m_running, m_port.IsOpen(), Exchange::EchoRest) == Admission::Refuse)
        return Outcome::Busy;
    Scope scope(*this, Exchange::EchoRest, State::Pausing);
    // The window of the last confirmed echo is still running, unless a
    // nested exchange has closed it; then this returns at once.
    m_timeoutElapsed = false;
    return waitWindow() ? Outcome::Good : Outcome::Cancelled;
}

void ControllerLink::waitForOutput()
{
    // The port hands a request to the driver at once; it is on the line for
    // its eight byte times after that, and one byte time more lets a driver
    // or a device server that is a moment late get its last byte out. Where
    // the port can tell what it still holds, that must be gone too. Bounded,
    // so a port that never drains cannot stall the tool.
    if (!m_sinceRequest.isValid())
        return;
    QElapsedTimer since;
    since.start();
    for (;;) {
        const qint64 left = (kRequestLineTime + kByteTime).count() - m_sinceRequest.nsecsElapsed();
        if ((left <= 0 && m_port.outputPending() <= 0) || m_aborted || since.nsecsElapsed() >= kQuietLimit.count())
            break;
        m_quietTimer.start(std::max(1, roundUpMs(nanoseconds{std::max<qint64>(left, 0)})));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    m_quietTimer.stop();
}

ControllerLink::Outcome ControllerLink::discardOutput()
{
    if (m_aborted)
        return Outcome::Cancelled;
    if (admission(m_running, m_port.IsOpen(), Exchange::DiscardOutput) == Admission::Refuse)
        return m_port.IsOpen() ? Outcome::Busy : Outcome::NotOpen;
    Scope scope(*this, Exchange::DiscardOutput, State::SendPass);
    waitForOutput();
    return m_port.DiscardOutput() ? Outcome::Good : Outcome::PortFailed;
}

void ControllerLink::abort()
{
    m_aborted = true;
    m_replyTimer.stop();
    m_quietTimer.stop();
    m_timeoutElapsed = true;
}
