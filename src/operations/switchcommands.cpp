// SPDX-License-Identifier: MIT
#include "switchcommands.h"

#include "controllerlink.h"
#include "operationanswer.h"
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

void SwitchCommands::send(quint16 coil, QObject *context, std::function<void(ControllerLink::Outcome)> done)
{
    using Request = ControllerLink::Request;
    m_running = true;
    m_poll.stop();
    // One sequence, queued after the exchange under way: drop what is still
    // to be sent once the request going out has left, let a poll request
    // still on the line finish (1.5 s from now, however long the exchange
    // under way takes within that), then one attempt of the coil.
    m_link.submit(Request::dropOutput());
    m_link.submit(Request::pause(kPreWait, true));
    Request command = Request::coilCommand(coil);
    command.context = this;
    command.answer = [this, coil,
                      answer = OperationAnswer(context, std::move(done))](const ControllerLink::Read &read) {
        emit commandOutcome(coil, read.outcome);
        m_running = false;
        answer.tell(read.outcome);
    };
    m_link.submit(std::move(command));
}

void SwitchCommands::finish(bool resumePoll)
{
    // Polling runs only while the test screen is shown; choosing it again
    // starts the poll if the user moved on meanwhile.
    if (resumePoll)
        m_poll.start();
}
