// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>

#include <functional>

class PollCycle;

// The switch commands: one coil of the controller (2000 close onto source I,
// 2001 onto source II, 2002 automatic, 2003 manual) written while the poll is
// stopped. The test screen's buttons run them (SwitchButtons) and tell the
// user what came of them.
class SwitchCommands : public QObject
{
    Q_OBJECT
public:
    SwitchCommands(ControllerLink &link, PollCycle &poll, QObject *parent = nullptr);

    // Stops the poll and queues one sequence: drop what is still queued once
    // a request going out has left, let a poll request still on the line
    // finish (1.5 s from the click), then write the coil. Says commandOutcome
    // and then `done` (only while `context` lives), once, from the event
    // loop. Cancelled: the program is ending.
    void send(quint16 coil, QObject *context, std::function<void(ControllerLink::Outcome)> done);
    // True from send() until its answer.
    bool running() const { return m_running; }
    // The end of a command once the user was told: the poll starts again
    // when `resumePoll` (the test screen is shown).
    void finish(bool resumePoll);

signals:
    // The coil command's outcome, as soon as it is known (before any message).
    void commandOutcome(quint16 coil, ControllerLink::Outcome outcome);

private:
    ControllerLink &m_link;
    PollCycle &m_poll;
    bool m_running = false;
};
