// SPDX-License-Identifier: MIT
#include "registerseries.h"

#include "datamap.h"
#include "operationanswer.h"
#include "textnumber.h"

#include <QTimer>

struct RegisterSeries::Series
{
    quint16 reg = 0;
    quint16 value = 0;
    RetryPrompt retry;
    OperationAnswer answer;
};

RegisterSeries::RegisterSeries(ControllerLink &link)
    : m_link(link)
{
}

void RegisterSeries::write(const QString &text, quint16 reg, RetryPrompt retry, QObject *context, Done done)
{
    const auto value = textnumber::registerValueFromText(text);
    if (!value) {
        // Nothing goes out; the answer still comes from the event loop.
        QTimer::singleShot(0, &m_context, [answer = OperationAnswer(context, std::move(done))] {
            answer.tell(ControllerLink::Outcome::OutOfRange);
        });
        return;
    }
    auto series = std::make_shared<Series>();
    series->reg = reg;
    series->value = *value;
    series->retry = std::move(retry);
    series->answer = OperationAnswer(context, std::move(done));
    ++m_running;
    submitSeries(series);
}

void RegisterSeries::submitSeries(const std::shared_ptr<Series> &series)
{
    using Outcome = ControllerLink::Outcome;
    using Request = ControllerLink::Request;
    Request request = Request::registerWrite(series->reg, series->value, kAttempts);
    request.context = &m_context;
    request.answer = [this, series](const ControllerLink::Read &read) {
        if (read.outcome != Outcome::NoReply && read.outcome != Outcome::WrongEcho) {
            end(series, read.outcome);
            return;
        }
        if (!series->answer.callerGone() && series->retry && series->retry()) {
            submitSeries(series);
            return;
        }
        // Given up: what came in meanwhile is dropped (a link that was
        // stopped meanwhile touches the port no more).
        Request drop = Request::dropInput();
        drop.context = &m_context;
        drop.answer = [this, series](const ControllerLink::Read &) { end(series, Outcome::Cancelled); };
        m_link.submit(std::move(drop));
    };
    m_link.submit(std::move(request));
}

void RegisterSeries::end(const std::shared_ptr<Series> &series, ControllerLink::Outcome outcome)
{
    --m_running;
    series->answer.tell(outcome);
}
