// SPDX-License-Identifier: MIT
#include "frameassembler.h"

#include "linetiming.h"
#include "requestframe.h"

// Cuts a timed byte stream into eight-byte requests and drops shorter pieces after a pause. feed()
// cuts by the byte times it is given; the timer covers a fragment that nothing follows. Both
// compare with m_lastNs, so the times must come from the referenced clock, which has to outlive
// this object.
FrameAssembler::FrameAssembler(const QElapsedTimer &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_gapTimer.setSingleShot(true);
    m_gapTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gapTimer, &QTimer::timeout, this, &FrameAssembler::onGapTimer);
}

void FrameAssembler::feed(const QByteArray &bytes, qint64 firstNs, qint64 lastNs)
{
    if (bytes.isEmpty())
        return;
    if (!m_collected.isEmpty() && firstNs - m_lastNs > linetiming::kFrameGap.count())
        flushFragment();
    const int n = int(bytes.size());
    for (int k = 0; k < n; ++k) {
        // Eight bytes from 0 to 7000000 ns put k = 3 at 3000000. A lone byte takes lastNs, since n
        // - 1 would divide by zero.
        const qint64 at = n == 1 ? lastNs : firstNs + (lastNs - firstNs) * k / (n - 1);
        if (m_collected.isEmpty())
            m_firstNs = at;
        m_collected.append(bytes.at(k));
        m_lastNs = at;
        if (m_collected.size() == RequestFrame::kSize) {
            const QByteArray request = m_collected;
            const qint64 first = m_firstNs;
            m_collected.clear();
            emit requestAssembled(request, first, at);
        }
    }
    if (m_collected.isEmpty()) {
        m_gapTimer.stop();
    } else {
        // Say when the pause has passed, so a stray fragment is dropped (and
        // logged) even when nothing follows it.
        const qint64 wait = m_lastNs + linetiming::kFrameGap.count() - m_clock.nsecsElapsed();
        // Rounded up: 3.2 ms left gives 4, so the timer isn't due before the pause is over.
        m_gapTimer.start(wait <= 0 ? 1 : int(wait / 1000000) + 1);
    }
}

void FrameAssembler::reset()
{
    m_collected.clear();
    m_gapTimer.stop();
}

void FrameAssembler::flushFragment()
{
    m_gapTimer.stop();
    const QByteArray fragment = m_collected;
    m_collected.clear();
    if (!fragment.isEmpty())
        emit fragmentDropped(fragment, m_firstNs, m_lastNs);
}

void FrameAssembler::onGapTimer()
{
    if (m_collected.isEmpty())
        return;
    const qint64 quiet = m_clock.nsecsElapsed() - m_lastNs;
    if (quiet > linetiming::kFrameGap.count()) {
        flushFragment();
    } else {
        // A quiet time exactly at the limit is not yet a pause; this waits 1 ms more.
        m_gapTimer.start(int((linetiming::kFrameGap.count() - quiet) / 1000000) + 1);
    }
}
