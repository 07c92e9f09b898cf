// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How the controller cuts its byte stream into requests: it collects bytes,
// takes a pause of more than 5 ms as the end of what it had (a short frame is
// dropped), and treats every eight collected bytes as one request. Two
// requests that run into each other therefore mix, fail their CRC and get no
// answer, as on the real line.
class FrameAssembler : public QObject
{
    Q_OBJECT
public:
    explicit FrameAssembler(const QElapsedTimer &clock, QObject *parent = nullptr);

    // Bytes that arrived together; the first came at `firstNs`, the last at
    // `lastNs` on the clock (the ones between evenly in between).
    void feed(const QByteArray &bytes, qint64 firstNs, qint64 lastNs);
    // Forgets what was collected.
    void reset();

signals:
    void requestAssembled(const QByteArray &request, qint64 firstNs, qint64 lastNs);
    // Fewer than eight bytes followed by a pause.
    void fragmentDropped(const QByteArray &bytes, qint64 firstNs, qint64 lastNs);

private:
    void flushFragment();
    void onGapTimer();

    const QElapsedTimer &m_clock;
    QTimer m_gapTimer;
    QByteArray m_collected;
    qint64 m_firstNs = 0;
    qint64 m_lastNs = 0;
};
