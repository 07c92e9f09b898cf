// SPDX-License-Identifier: MIT
#include "pacedline.h"

#include "linetiming.h"

#include <algorithm>

// Keeps a queue of frames with a due time worked out for each byte, and emits them from one
// single-shot timer. sendReply() chooses start and spacing, send() queues the frame and arms the
// timer, and onTick() emits what is due and arms it again. m_freeAtNs carries the end of the last
// frame into the next send().
PacedLine::PacedLine(const QElapsedTimer &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedLine::onTick);
}

void PacedLine::send(const QByteArray &frame, qint64 startNs, nanoseconds interval)
{
    if (frame.isEmpty())
        return;
    Frame f;
    f.bytes = frame;
    const qint64 start = std::max(startNs, m_freeAtNs);
    const qint64 step = std::max<qint64>(0, interval.count());
    f.due.reserve(frame.size());
    // With start 0 and the normal byte time the first two bytes are due at 1145833 and 2291666 ns;
    // with step 0 the whole frame is due at start.
    for (int k = 0; k < frame.size(); ++k)
        f.due.append(start + (k + 1) * step);
    m_freeAtNs = f.due.last();
    m_queue.append(std::move(f));
    arm();
}

void PacedLine::sendReply(const ControllerModel::Reply &reply, qint64 receivedNs, bool fast)
{
    using namespace linetiming;
    if (reply.bytes.isEmpty())
        return;
    qint64 start = receivedNs;
    // A fault's delay replaces the turnaround: 450 ms means 450 ms after receivedNs, not 451.
    if (reply.startDelay.count() > 0)
        start += nanoseconds(reply.startDelay).count();
    else if (!fast)
        start += kTurnaround.count();
    const nanoseconds interval = reply.byteInterval.count() > 0 ? reply.byteInterval
                                 : fast                         ? nanoseconds{0}
                                                                : kByteTime;
    send(reply.bytes, start, interval);
}

void PacedLine::clear()
{
    m_queue.clear();
    ++m_generation;
    m_timer.stop();
    // Dropped bytes no longer occupy the line, so the next frame need not wait for their due
    // times.
    m_freeAtNs = std::min(m_freeAtNs, m_clock.nsecsElapsed());
}

void PacedLine::arm()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    const Frame &f = m_queue.first();
    // A byte due in 1145833 ns gets a 2 ms timer; the due times themselves stay unshifted.
    const qint64 wait = f.due.at(f.next) - m_clock.nsecsElapsed();
    // Round up: a tick never comes before the byte is due.
    const int ms = wait <= 0 ? 0 : int((wait + 999999) / 1000000);
    m_timer.start(ms);
}

void PacedLine::onTick()
{
    const quint64 generation = m_generation;
    while (!m_queue.isEmpty()) {
        const qint64 now = m_clock.nsecsElapsed();
        Frame &f = m_queue.first();
        const int from = f.next;
        int to = from;
        while (to < f.bytes.size() && f.due.at(to) <= now)
            ++to;
        if (to == from)
            break;
        // Position and copies are settled before the signals, since a receiver may change m_queue
        // and leave f dangling.
        f.next = to;
        const QByteArray chunk = f.bytes.mid(from, to - from);
        const qint64 firstNs = f.due.at(from);
        const qint64 lastNs = f.due.at(to - 1);
        const bool complete = to == f.bytes.size();
        const QByteArray frame = complete ? f.bytes : QByteArray();
        const qint64 frameFirstNs = f.due.first();
        if (complete)
            m_queue.removeFirst();
        // Receivers may queue or clear from inside these signals.
        emit delivered(chunk, firstNs, lastNs);
        if (generation != m_generation)
            return;
        if (complete) {
            emit frameSent(frame, frameFirstNs, lastNs);
            if (generation != m_generation)
                return;
        } else {
            break;
        }
    }
    arm();
}
