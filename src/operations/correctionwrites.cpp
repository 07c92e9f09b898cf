// SPDX-License-Identifier: MIT
#include "correctionwrites.h"

#include "controllerlink.h"
#include "datamap.h"
#include "pollcycle.h"

CorrectionWrites::CorrectionWrites(ControllerLink &link, PollCycle &poll, RegisterSeries &series, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_series(series)
{
}

CorrectionWrites::CorrectionWrites(ControllerLink &link, PollCycle &poll, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_ownSeries(std::make_unique<RegisterSeries>(link))
    , m_series(*m_ownSeries)
{
}

CorrectionWrites::~CorrectionWrites() = default;

bool CorrectionWrites::textAcceptable(const QString &text)
{
    const qint64 v = datamap::roundHalfEven(datamap::leadingNumber(text));
    return v >= 0 && v <= 999;
}

bool CorrectionWrites::writeRunning() const
{
    return m_series.running();
}

ControllerLink::Outcome CorrectionWrites::writeRow(int row, const QString &text,
                                                   const RegisterSeries::RetryPrompt &retry)
{
    const quint16 reg = quint16(datamap::kRegCorr1A + row);
    const ControllerLink::Outcome outcome = m_series.write(text, reg, retry);
    emit registerWritten(reg, text, outcome);
    return outcome;
}

ControllerLink::Outcome CorrectionWrites::writeOne(int row, const QString &text,
                                                   const RegisterSeries::RetryPrompt &retry)
{
    m_poll.stop();
    return writeRow(row, text, retry);
}

ControllerLink::Outcome CorrectionWrites::writeAll(const std::function<std::optional<QString>(int row)> &textOf,
                                                   const RegisterSeries::RetryPrompt &retry)
{
    m_poll.stop();
    ControllerLink::Outcome outcome = ControllerLink::Outcome::Good;
    for (int row = 0; row < 6 && outcome == ControllerLink::Outcome::Good; ++row) {
        const std::optional<QString> text = textOf(row);
        if (!text)
            return ControllerLink::Outcome::Cancelled;
        outcome = writeRow(row, *text, retry);
        if (outcome == ControllerLink::Outcome::Good)
            emit rowWritten(row);
    }
    return outcome;
}

void CorrectionWrites::settle(ControllerLink::Outcome outcome, bool resumePoll)
{
    if (outcome != ControllerLink::Outcome::Good)
        return;
    // The poll reads the values back; the rest of the last confirmed
    // write's echo window is waited out first.
    m_poll.rereadCorrections();
    if (resumePoll) // polling runs only while the test screen is shown
        m_poll.start();
    m_link.finishEchoWindow();
}

void CorrectionWrites::finish(bool succeeded)
{
    emit writeFinished(succeeded);
}
