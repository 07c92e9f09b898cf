// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// A register write as the user meets it: the text of a box becomes the
// register's value, the value goes out in a series of up to three attempts,
// and after each series that found no confirming echo the caller's question
// decides whether another series follows. Given up, whatever came in is
// dropped. One write at a time: while one runs or asks to retry, the parameter
// write and the correction writes let a new one go.
class RegisterSeries
{
public:
    static constexpr int kAttempts = 3;
    // Asked (from the event loop) after a failed series while the port is
    // still open: true to run another series. None: the write is given up at
    // once.
    using RetryPrompt = std::function<bool()>;
    using Done = std::function<void(ControllerLink::Outcome)>;

    explicit RegisterSeries(ControllerLink &link);

    bool running() const { return m_running > 0; }
    // Queues the write of the value `text` stands for into `reg`; `done` is
    // told once, from the event loop, and only while `context` lives: Good
    // once an echo confirmed it; OutOfRange when the text gives no value
    // from 0 to 32767; Cancelled when the user gave up or the link was
    // stopped. While `context` is gone no question is asked: the write is
    // given up.
    void write(const QString &text, quint16 reg, RetryPrompt retry, QObject *context, Done done);

private:
    struct Series;
    void submitSeries(const std::shared_ptr<Series> &series);
    void end(const std::shared_ptr<Series> &series, ControllerLink::Outcome outcome);

    ControllerLink &m_link;
    // The context of every request queued: an answer after this is gone is
    // not told.
    QObject m_context;
    int m_running = 0;
};
