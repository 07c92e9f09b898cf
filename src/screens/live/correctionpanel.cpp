// SPDX-License-Identifier: MIT
#include "correctionpanel.h"

#include "correctionwrites.h"
#include "datamap.h"
#include "livescreen.h"
#include "messages.h"
#include "textnumber.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
// ProgressBar2 after each successful write of all six; the last is shown as 90, then 100.
constexpr int kProgress[6] = {16, 32, 48, 60, 72, 90};
} // namespace

CorrectionPanel::CorrectionPanel(CorrectionWrites &writes, LiveScreen &screen, QObject *parent)
    : QObject(parent)
    , m_writes(writes)
    , m_screen(screen)
    , m_writeAll(screen.write_correct())
    , m_progress(screen.ProgressBar2())
{
    for (int i = 0; i < 6; ++i)
        connect(screen.correctionButton(i), &QPushButton::clicked, this, [this, i] { writeOne(i); });
    connect(m_writeAll, &QPushButton::clicked, this, &CorrectionPanel::writeAll);
    connect(&m_writes, &CorrectionWrites::rowWritten, this,
            [this](int row) { m_progress->setValue(kProgress[row]); });
}

bool CorrectionPanel::refuseBadTexts(const QList<int> &rows)
{
    for (int row : rows) {
        const QString text = m_screen.correctionBox(row)->text();
        if (!textnumber::beginsWithNumber(text)) {
            // No number at all ("=A1", letters, an empty box) would be
            // written as 0.
            Messages::MsgNoNumber(m_screen.window(), text);
            m_screen.correctionBox(row)->setFocus();
            return true;
        }
        if (!CorrectionWrites::textAcceptable(text)) {
            Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Correction);
            m_screen.correctionBox(row)->setFocus();
            return true;
        }
    }
    return false;
}

void CorrectionPanel::finish(ControllerLink::Outcome outcome)
{
    m_writes.settle(outcome, !m_screen.isHidden(), this, [this, outcome] {
        using Outcome = ControllerLink::Outcome;
        if (outcome == Outcome::NotOpen || outcome == Outcome::PortFailed)
            Messages::MsgNoPort(m_screen.window());
        m_progress->hide();
        m_writeAll->setEnabled(true);
        m_writes.finish(outcome == Outcome::Good);
    });
}

bool CorrectionPanel::retryWrite()
{
    return Messages::MsgWriteFail(m_screen.window());
}

void CorrectionPanel::writeOne(int row)
{
    if (row < 0 || row > 5 || m_writes.writeRunning() || refuseBadTexts({row}))
        return;
    if (!Messages::MsgConfirmWrite(m_screen.window())) {
        finish(ControllerLink::Outcome::Cancelled);
        return;
    }
    m_writes.writeOne(
        row, m_screen.correctionBox(row)->text(), [this] { return retryWrite(); }, this,
        [this](ControllerLink::Outcome outcome) { finish(outcome); });
}

void CorrectionPanel::writeAll()
{
    if (m_writes.writeRunning() || refuseBadTexts({0, 1, 2, 3, 4, 5}))
        return;
    if (!Messages::MsgConfirmWrite(m_screen.window())) {
        finish(ControllerLink::Outcome::Cancelled);
        return;
    }
    m_writeAll->setEnabled(false);
    // The bar keeps the value it last showed until the first write succeeds.
    m_progress->show();
    m_writes.writeAll(
        [this](int row) -> std::optional<QString> {
            // The boxes stay live during the writes: one changed meanwhile to
            // something unusable ends the series here, as a refusal before the
            // confirmation would have.
            if (refuseBadTexts({row}))
                return std::nullopt;
            return m_screen.correctionBox(row)->text();
        },
        [this] { return retryWrite(); }, this,
        [this](ControllerLink::Outcome outcome) {
            if (outcome == ControllerLink::Outcome::Good)
                m_progress->setValue(100);
            finish(outcome);
        });
}
