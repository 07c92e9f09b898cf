// SPDX-License-Identifier: MIT
#include "correctionwrites.h"

#include "controllerlink.h"
#include "datamap.h"
#include "livescreen.h"
#include "messages.h"
#include "pollcycle.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
// ProgressBar2 after each successful write of all six; the last is shown as 90, then 100.
constexpr int kProgress[6] = {16, 32, 48, 60, 72, 90};
} // namespace

CorrectionWrites::CorrectionWrites(ControllerLink &link, PollCycle &poll, LiveScreen &liveScreen, QWidget *writeLabel,
                                   QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_screen(liveScreen)
    , m_writeLabel(writeLabel)
    , m_writeAll(liveScreen.write_correct())
    , m_progress(liveScreen.ProgressBar2())
{
    for (int i = 0; i < 6; ++i)
        connect(liveScreen.correctionButton(i), &QPushButton::clicked, this, [this, i] { writeOne(i); });
    connect(m_writeAll, &QPushButton::clicked, this, &CorrectionWrites::writeAll);
}

bool CorrectionWrites::textAcceptable(const QString &text)
{
    const qint64 v = datamap::roundHalfEven(datamap::leadingNumber(text));
    return v >= 0 && v <= 999;
}

bool CorrectionWrites::refuseBadTexts(const QList<int> &rows)
{
    for (int row : rows) {
        const QString text = m_screen.correctionBox(row)->text();
        if (!datamap::beginsWithNumber(text)) {
            // No number at all ("=A1", letters, an empty box) would be
            // written as 0.
            Messages::MsgNoNumber(m_screen.window(), text);
            m_screen.correctionBox(row)->setFocus();
            return true;
        }
        if (!textAcceptable(text)) {
            Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Correction);
            m_screen.correctionBox(row)->setFocus();
            return true;
        }
    }
    return false;
}

void CorrectionWrites::finish(ControllerLink::Outcome outcome)
{
    using Outcome = ControllerLink::Outcome;
    const bool succeeded = outcome == Outcome::Good;
    if (succeeded) {
        // The poll reads the values back; the rest of the last confirmed
        // write's echo window is waited out first.
        m_poll.CorrectionsLoaded = 0;
        if (!m_screen.isHidden()) // polling runs only while the test screen is shown
            m_poll.start();
        m_link.finishEchoWindow();
    } else if (outcome == Outcome::NotOpen || outcome == Outcome::PortFailed) {
        Messages::MsgNoPort(m_screen.window());
    }
    m_progress->hide();
    if (m_writeLabel)
        m_writeLabel->hide();
    m_writeAll->setEnabled(true);
    emit writeFinished(succeeded);
}

bool CorrectionWrites::writeRunning() const
{
    // One correction write at a time: a click that comes while one runs or
    // asks to retry is let go, as if its button were disabled.
    return m_link.registerWriteRefused();
}

void CorrectionWrites::writeOne(int row)
{
    if (row < 0 || row > 5 || writeRunning() || refuseBadTexts({row}))
        return;
    if (!Messages::MsgConfirmWrite(m_screen.window())) {
        finish(ControllerLink::Outcome::Cancelled);
        return;
    }
    m_poll.stop();
    const QString text = m_screen.correctionBox(row)->text();
    const quint16 reg = quint16(datamap::kRegCorr1A + row);
    const ControllerLink::Outcome outcome = m_link.writeRegister(text, reg);
    emit registerWritten(reg, text, outcome);
    finish(outcome);
}

void CorrectionWrites::writeAll()
{
    if (writeRunning() || refuseBadTexts({0, 1, 2, 3, 4, 5}))
        return;
    if (!Messages::MsgConfirmWrite(m_screen.window())) {
        finish(ControllerLink::Outcome::Cancelled);
        return;
    }
    m_poll.stop();
    m_writeAll->setEnabled(false);
    // The bar keeps the value it last showed until the first write succeeds.
    m_progress->show();
    ControllerLink::Outcome outcome = ControllerLink::Outcome::Good;
    for (int row = 0; row < 6 && outcome == ControllerLink::Outcome::Good; ++row) {
        // The boxes stay live during the writes: one changed meanwhile to
        // something unusable ends the series here, as a refusal before the
        // confirmation would have.
        if (refuseBadTexts({row})) {
            outcome = ControllerLink::Outcome::Cancelled;
            break;
        }
        const QString text = m_screen.correctionBox(row)->text();
        const quint16 reg = quint16(datamap::kRegCorr1A + row);
        outcome = m_link.writeRegister(text, reg);
        emit registerWritten(reg, text, outcome);
        if (outcome == ControllerLink::Outcome::Good)
            m_progress->setValue(kProgress[row]);
    }
    if (outcome == ControllerLink::Outcome::Good)
        m_progress->setValue(100);
    finish(outcome);
}
