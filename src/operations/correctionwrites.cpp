// SPDX-License-Identifier: MIT
#include "correctionwrites.h"

#include "controllerlink.h"
#include "datamap.h"
#include "operationanswer.h"
#include "pollcycle.h"
#include "textnumber.h"

#include <QTimer>

// Writes correction values to consecutive registers, either one row or all six in order.
// writeOne() and writeAll() stop the poll and pack the request into a shared Writing; writeRow()
// sends one register, and its answer ends the run or leads through writeFrom() to the next row. A
// row is sent only after the one before it came back Good. The write itself never restarts the
// poll: that is left to settle(), which is given the outcome.
CorrectionWrites::CorrectionWrites(ControllerLink &link, PollCycle &poll, RegisterSeries &series, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_series(series)
{
}

// m_series refers to the object m_ownSeries holds, so m_ownSeries must be declared before it:
// members are initialized in order of declaration.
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
    // The range is tested after rounding: "999.4" becomes 999 and passes, "999.5" becomes 1000 and
    // does not. Text without a number counts as 0 and passes.
    const qint64 v = textnumber::roundHalfEven(textnumber::leadingNumber(text));
    return v >= 0 && v <= 999;
}

bool CorrectionWrites::writeRunning() const
{
    return m_series.running();
}

// The state of one run, kept alive by the callbacks that capture it until the last of them is
// gone.
struct CorrectionWrites::Writing
{
    TextOf textOf; // empty: one row only
    RegisterSeries::RetryPrompt retry;
    OperationAnswer answer;
};

void CorrectionWrites::writeRow(int row, const QString &text, const std::shared_ptr<Writing> &writing)
{
    using Outcome = ControllerLink::Outcome;
    const quint16 reg = quint16(datamap::kRegCorr1A + row);
    m_series.write(text, reg, writing->retry, this, [this, reg, row, text, writing](Outcome outcome) {
        // Sent for failed writes too, while rowWritten below needs a Good outcome and a run over
        // all rows.
        emit registerWritten(reg, text, outcome);
        if (!writing->textOf || outcome != Outcome::Good) {
            writing->answer.tell(outcome);
            return;
        }
        emit rowWritten(row);
        writeFrom(row + 1, writing);
    });
}

void CorrectionWrites::writeFrom(int row, const std::shared_ptr<Writing> &writing)
{
    using Outcome = ControllerLink::Outcome;
    // Rows already written keep their new values, and no outcome is told.
    if (writing->answer.callerGone())
        return; // the screen is gone: nothing more is written
    if (row == 6) {
        writing->answer.tell(Outcome::Good);
        return;
    }
    // Asked for only when its turn comes: the text of row 3 is fetched after rows 0 to 2 were
    // confirmed.
    const std::optional<QString> text = writing->textOf(row);
    if (!text) {
        // Told from the event loop, so that even a missing text for row 0 is reported only after
        // writeAll() has returned.
        QTimer::singleShot(0, this, [writing] { writing->answer.tell(Outcome::Cancelled); });
        return;
    }
    writeRow(row, *text, writing);
}

void CorrectionWrites::writeOne(int row, const QString &text, RegisterSeries::RetryPrompt retry, QObject *context,
                                Done done)
{
    m_poll.stop();
    auto writing = std::make_shared<Writing>();
    writing->retry = std::move(retry);
    writing->answer = OperationAnswer(context, std::move(done));
    writeRow(row, text, writing);
}

void CorrectionWrites::writeAll(TextOf textOf, RegisterSeries::RetryPrompt retry, QObject *context, Done done)
{
    m_poll.stop();
    auto writing = std::make_shared<Writing>();
    writing->textOf = std::move(textOf);
    writing->retry = std::move(retry);
    writing->answer = OperationAnswer(context, std::move(done));
    writeFrom(0, writing);
}

void CorrectionWrites::settle(ControllerLink::Outcome outcome, bool resumePoll, QObject *context,
                              std::function<void()> then)
{
    // After a failure the poll stays stopped, and `then` runs before settle() returns.
    if (outcome != ControllerLink::Outcome::Good) {
        if (then)
            then();
        return;
    }
    // The poll reads the values back; the rest of the last confirmed
    // write's echo window is waited out first.
    m_poll.rereadCorrections();
    if (resumePoll) // polling runs only while the test screen is shown
        m_poll.start();
    ControllerLink::Request rest = ControllerLink::Request::echoRest();
    rest.context = context;
    // The content of the answer does not matter here, only that the wait is over.
    rest.answer = [then = std::move(then)](const ControllerLink::Read &) {
        if (then)
            then();
    };
    m_link.submit(std::move(rest));
}

void CorrectionWrites::finish(bool succeeded)
{
    emit writeFinished(succeeded);
}
