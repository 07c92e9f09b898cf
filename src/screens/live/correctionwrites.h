// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>

class PollCycle;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class LiveScreen;

// Writing the six phase-voltage correction values (registers 1000..1005),
// one at a time from the button beside each box or all six in a row. After
// a successful write the poll reads the values back from the controller.
class CorrectionWrites : public QObject
{
    Q_OBJECT
public:
    // `writeLabel` is the parameter screen's progress caption, which every
    // correction write hides when it ends.
    CorrectionWrites(ControllerLink &link, PollCycle &poll, LiveScreen &liveScreen, QWidget *writeLabel,
                     QObject *parent = nullptr);

    void writeOne(int row);
    void writeAll();

    // The rule for a box's text: the value it gives must be a whole number
    // from 0 to 999 (the box takes three characters; a minus sign would give
    // a value the controller cannot hold).
    static bool textAcceptable(const QString &text);

signals:
    void writeFinished(bool succeeded);
    // For the records: each register write with the text it was given.
    void registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);

private:
    bool writeRunning() const;
    bool refuseBadTexts(const QList<int> &rows);
    // The common end of every write: after a success the poll reads the
    // values back; a port that is not open is reported.
    void finish(ControllerLink::Outcome outcome);

    ControllerLink &m_link;
    PollCycle &m_poll;
    LiveScreen &m_screen;
    QWidget *m_writeLabel;
    QPushButton *m_writeAll = nullptr;
    QProgressBar *m_progress = nullptr;
};
