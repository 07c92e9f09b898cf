// SPDX-License-Identifier: MIT
#include "parameterexchange.h"

#include "controllerlink.h"
#include "datamap.h"
#include "operationanswer.h"

#include <QTimer>

#include <iterator>

namespace {
constexpr std::chrono::milliseconds kHoldAtFull{500};

struct Step
{
    quint16 reg;
    int percent;
};
// The row order is the write order. `percent` is the total reached once the row's register is
// confirmed, so it must rise from row to row and end at 100, the state held at the end.
constexpr Step kSteps[] = {
    {datamap::kRegPriority, 15},       {datamap::kRegAcSystem, 30},  {datamap::kRegAbnormal1Delay, 45},
    {datamap::kRegAbnormal2Delay, 60}, {datamap::kRegStopDelay, 70}, {datamap::kRegOverVoltage, 85},
    {datamap::kRegUnderVoltage, 100},
};
} // namespace

// The shared series is only referred to and must outlive the exchange; m_ownSeries stays null.
ParameterExchange::ParameterExchange(ControllerLink &link, RegisterSeries &series, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_series(series)
{
}

ParameterExchange::ParameterExchange(ControllerLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_ownSeries(std::make_unique<RegisterSeries>(link))
    , m_series(*m_ownSeries)
{
}

ParameterExchange::~ParameterExchange() = default;

void ParameterExchange::read(QObject *context, std::function<void(const Read &)> done)
{
    ControllerLink::Request request = ControllerLink::Request::blockRead(datamap::kParameterBlock);
    request.context = context;
    request.answer = [this, done = std::move(done)](const ControllerLink::Read &read) {
        Read r;
        r.outcome = read.outcome;
        if (read.outcome == ControllerLink::Outcome::Good) {
            r.parameters = datamap::decodeParameter(read.reply);
            r.acSystem = datamap::u8At(read.reply, 13);
            r.priorityCode = datamap::u8At(read.reply, 14);
        }
        // Told for failed reads too, then with default parameters, and before `done`.
        emit parametersRead(r.outcome, r.parameters);
        if (done)
            done(r);
    };
    m_link.submit(std::move(request));
}

bool ParameterExchange::writeRunning() const
{
    return m_series.running();
}

// Shared by the steps of one write; the callback of the pending step keeps it alive.
struct ParameterExchange::Writing
{
    TextOf textOf;
    RegisterSeries::RetryPrompt retry;
    OperationAnswer answer;
};

void ParameterExchange::write(TextOf textOf, RegisterSeries::RetryPrompt retry, QObject *context,
                              std::function<void(ControllerLink::Outcome)> done)
{
    auto writing = std::make_shared<Writing>();
    writing->textOf = std::move(textOf);
    writing->retry = std::move(retry);
    writing->answer = OperationAnswer(context, std::move(done));
    // The first text is asked for before write returns.
    writeStep(writing, 0);
}

void ParameterExchange::writeStep(const std::shared_ptr<Writing> &writing, size_t index)
{
    using Outcome = ControllerLink::Outcome;
    if (writing->answer.callerGone())
        return; // the screen is gone: nothing more is written
    if (index == std::size(kSteps)) {
        // The 100 % state stays visible for half a second.
        ControllerLink::Request hold = ControllerLink::Request::pause(kHoldAtFull);
        hold.context = this;
        hold.answer = [writing](const ControllerLink::Read &read) {
            // All seven registers are confirmed by now, so only a cancelled pause changes the
            // outcome from Good.
            writing->answer.tell(read.outcome == Outcome::Cancelled ? Outcome::Cancelled : Outcome::Good);
        };
        m_link.submit(std::move(hold));
        return;
    }
    const Step &step = kSteps[index];
    const std::optional<QString> text = writing->textOf(step.reg);
    if (!text) {
        // Deferred because the first step runs inside write, and `done` must not be called from
        // there. Registers confirmed before stay written.
        QTimer::singleShot(0, this, [writing] { writing->answer.tell(Outcome::Cancelled); });
        return;
    }
    // The context is the exchange, not the caller, so a write under way is still recorded when the
    // screen goes; the next step then stops.
    m_series.write(*text, step.reg, writing->retry, this,
                   [this, writing, index, step, text = *text](Outcome outcome) {
                       emit registerWritten(step.reg, text, outcome);
                       if (outcome != Outcome::Good) {
                           writing->answer.tell(outcome);
                           return;
                       }
                       // After the AC system, index 1, this says 30 and index 2 follows.
                       emit stepWritten(step.reg, step.percent);
                       writeStep(writing, index + 1);
                   });
}

// The write does not emit writeFinished itself; its caller does so through here after `done`.
void ParameterExchange::finishWrite(bool succeeded)
{
    emit writeFinished(succeeded);
}
