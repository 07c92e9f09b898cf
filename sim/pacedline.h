// SPDX-License-Identifier: MIT
#pragma once

#include "controllermodel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

// One direction of the serial line: frames queued on it leave byte by byte at
// their due times on a shared clock, never two frames interleaved. A byte's
// due time is the moment its last bit is through, so a frame of n bytes
// started at t is complete at t + n byte times.
//
// One precise timer, armed only while bytes are queued; each tick hands over
// every byte whose time has come, so a late tick does not make the line drift.
class PacedLine : public QObject
{
    Q_OBJECT
public:
    using nanoseconds = std::chrono::nanoseconds;

    explicit PacedLine(const QElapsedTimer &clock, QObject *parent = nullptr);

    // Queues a frame. Its bytes start at `startNs` on the clock, or when the
    // frame before it is through, whichever is later, one every `interval`
    // (all together when the interval is 0).
    void send(const QByteArray &frame, qint64 startNs, nanoseconds interval);

    // Queues the controller's answer to a request that was complete at
    // `receivedNs`: after the turnaround at the line rate, or as the reply's
    // fault has it (late, trickling). `fast` drops the line rate and the
    // turnaround but keeps a fault's timing.
    void sendReply(const ControllerModel::Reply &reply, qint64 receivedNs, bool fast);

    // Drops every byte that is not through yet.
    void clear();

    // Bytes queued that are not yet through.
    int pending() const
    {
        int n = 0;
        for (const Frame &f : m_queue)
            n += int(f.bytes.size()) - f.next;
        return n;
    }
    // When the last queued byte will be through (a time in the past when idle).
    qint64 freeAtNs() const { return m_freeAtNs; }

signals:
    // Bytes of one frame that are through, with the due times of the first
    // and the last of them.
    void delivered(const QByteArray &bytes, qint64 firstNs, qint64 lastNs);
    // The last byte of a frame is through.
    void frameSent(const QByteArray &frame, qint64 firstNs, qint64 lastNs);

private:
    struct Frame
    {
        QByteArray bytes;
        QList<qint64> due;
        int next = 0;
    };

    void onTick();
    void arm();

    const QElapsedTimer &m_clock;
    QTimer m_timer;
    QList<Frame> m_queue;
    qint64 m_freeAtNs = 0;
    quint64 m_generation = 0; // changes when the queue is cleared
};
