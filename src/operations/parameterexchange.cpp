// SPDX-License-Identifier: MIT
#include "parameterexchange.h"

#include "controllerlink.h"
#include "datamap.h"

namespace {
constexpr std::chrono::milliseconds kHoldAtFull{500};

struct Step
{
    quint16 reg;
    int percent;
};
constexpr Step kSteps[] = {
    {datamap::kRegPriority, 15},       {datamap::kRegAcSystem, 30},  {datamap::kRegAbnormal1Delay, 45},
    {datamap::kRegAbnormal2Delay, 60}, {datamap::kRegStopDelay, 70}, {datamap::kRegOverVoltage, 85},
    {datamap::kRegUnderVoltage, 100},
};
} // namespace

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

ControllerLink::Outcome ParameterExchange::write(const std::function<std::optional<QString>(quint16 reg)> &textOf,
                                                 const RegisterSeries::RetryPrompt &retry)
{
    for (const Step &step : kSteps) {
        const std::optional<QString> text = textOf(step.reg);
        if (!text)
            return ControllerLink::Outcome::Cancelled;
        const ControllerLink::Outcome outcome = m_series.write(*text, step.reg, retry);
        emit registerWritten(step.reg, *text, outcome);
        if (outcome != ControllerLink::Outcome::Good)
            return outcome;
        emit stepWritten(step.reg, step.percent);
    }
    // The 100 % state stays visible for half a second.
    return m_link.pause(kHoldAtFull) == ControllerLink::Outcome::Cancelled ? ControllerLink::Outcome::Cancelled
                                                                           : ControllerLink::Outcome::Good;
}

void ParameterExchange::finishWrite(bool succeeded)
{
    emit writeFinished(succeeded);
}
