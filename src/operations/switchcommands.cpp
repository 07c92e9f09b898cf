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
    using Request = ControllerLink::Request;
    m_running = true;
    m_poll.stop();
    // One sequence, queued after the exchange under way: drop what is still
    // to be sent once the request going out has left, let a poll request
    // still on the line finish (1.5 s from now, however long the exchange
    // under way takes within that), then one attempt of the coil.
    const ControllerLink::Outcome outcome =
        m_link.runSequence({Request::dropOutput(), Request::pause(kPreWait, true), Request::coilCommand(coil)})
            .outcome;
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
