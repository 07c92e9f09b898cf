// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "pollcycle.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <optional>

// For tests that drive the link and the poll step by step: start something
// and let the event loop run until its answer came (at most `limitMs`).
namespace awaitlink {

// Runs one poll tick to its end.
inline void tick(PollCycle &poll, int limitMs = 10000)
{
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&poll, &PollCycle::tickFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.tick();
    if (poll.tickRunning())
        loop.exec();
    QObject::disconnect(done);
}

// Queues one exchange and returns its answer.
inline ControllerLink::Read run(ControllerLink &link, ControllerLink::Request request, int limitMs = 10000)
{
    QEventLoop loop;
    bool answered = false;
    ControllerLink::Read out;
    out.outcome = ControllerLink::Outcome::Cancelled;
    request.answer = [&](const ControllerLink::Read &read) {
        out = read;
        answered = true;
        loop.quit();
    };
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    link.submit(std::move(request));
    if (!answered)
        loop.exec();
    return out;
}

// Starts an operation that answers with an outcome by callback
// (`start(context, done)`) and returns that outcome (Cancelled when none came
// within `limitMs`; a later answer is not told, the context is gone).
template <typename Start> ControllerLink::Outcome outcome(Start start, int limitMs = 30000)
{
    QEventLoop loop;
    std::optional<ControllerLink::Outcome> got;
    QObject context;
    start(&context, [&](ControllerLink::Outcome o) {
        got = o;
        loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!got)
        loop.exec();
    return got.value_or(ControllerLink::Outcome::Cancelled);
}

} // namespace awaitlink
