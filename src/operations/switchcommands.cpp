// SPDX-License-Identifier: MIT
#include "switchcommands.h"

#include "controllerlink.h"
#include "pollcycle.h"

namespace {
constexpr std::chrono::milliseconds kPreWait{1500};
} // namespace

SwitchCommands::SwitchCommands(ControllerLink &link, PollCycle &poll, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
{
}

ControllerLink::Outcome SwitchCommands::send(quint16 coil)
{
    m_running = true;
    m_poll.stop();
    // Drops what is still queued, once a poll request that is going out has left.
    m_link.discardOutput();

    // Let a poll request that is still on the line finish before the command.
    const bool aborted = m_link.pause(kPreWait) == ControllerLink::Outcome::Cancelled;
    const ControllerLink::Outcome outcome = aborted ? ControllerLink::Outcome::Cancelled : m_link.sendCoil(coil);
    emit commandOutcome(coil, outcome);
    m_running = false;
    return outcome;
}

void SwitchCommands::finish(bool resumePoll)
{
    // Polling runs only while the test screen is shown; choosing it again
    // starts the poll if the user moved on meanwhile.
    if (resumePoll)
        m_poll.start();
}
