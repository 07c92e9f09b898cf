// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QList>
#include <QObject>

class CorrectionWrites;
class LiveScreen;
class QProgressBar;
class QPushButton;

// The test screen's correction panel: the button beside each box
// (write_correct_1A … write_correct_2C) writes that box, write_correct all
// six in a row with ProgressBar2 showing how far it got. A box whose text
// breaks the rule is refused before anything is asked; every write is
// confirmed by the user first.
class CorrectionPanel : public QObject
{
    Q_OBJECT
public:
    CorrectionPanel(CorrectionWrites &writes, LiveScreen &screen, QObject *parent = nullptr);

    void writeOne(int row);
    void writeAll();

private:
    // After a failed series of attempts: Retry or Cancel.
    bool retryWrite();
    bool refuseBadTexts(const QList<int> &rows);
    // The common end of every write: the operation settles, a port that is
    // not open is reported, the bar is hidden and write_correct enabled.
    void finish(ControllerLink::Outcome outcome);

    CorrectionWrites &m_writes;
    LiveScreen &m_screen;
    QPushButton *m_writeAll = nullptr;
    QProgressBar *m_progress = nullptr;
};
