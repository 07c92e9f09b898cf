// SPDX-License-Identifier: MIT
#include "registerseries.h"

#include "datamap.h"

RegisterSeries::RegisterSeries(ControllerLink &link)
    : m_link(link)
{
}

ControllerLink::Outcome RegisterSeries::write(const QString &text, quint16 reg, const RetryPrompt &retry)
{
    using Outcome = ControllerLink::Outcome;
    using Request = ControllerLink::Request;
    const auto value = datamap::registerValueFromText(text);
    if (!value)
        return Outcome::OutOfRange;
    ++m_running;
    Outcome outcome = Outcome::Cancelled;
    for (;;) {
        outcome = m_link.runSequence({Request::registerWrite(reg, *value, kAttempts)}).outcome;
        if (outcome != Outcome::NoReply && outcome != Outcome::WrongEcho)
            break;
        if (!retry || !retry()) {
            // Given up: what came in meanwhile is dropped (a link that was
            // stopped meanwhile touches the port no more).
            m_link.runSequence({Request::dropInput()});
            outcome = Outcome::Cancelled;
            break;
        }
    }
    --m_running;
    return outcome;
}
