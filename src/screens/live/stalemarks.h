// SPDX-License-Identifier: MIT
#pragma once

#include "lineevent.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class Lamp;
class QWidget;
class LiveScreen;

// Values on the test screen that are old look old. Each group of values
// belongs to one block of the poll: the eight voltages to the
// MeasurementBlock, the three running delays to the DelayBlock, the status
// lamps and Label68 to the StatusBlock. When two whole ticks have passed
// without a good reply of its block, and at least kStaleAfterMs, a group is
// marked: the same texts in a muted grey, the lamps muted, and a tool tip
// with the time of the last good reply. The next good reply of the block
// gives back its own colours. While replies come nothing changes.
class StaleMarks : public QObject
{
    Q_OBJECT
public:
    static constexpr int kStaleAfterTicks = 2;
    static constexpr qint64 kStaleAfterMs = 3500;
    // The muted text colour of old values.
    static QColor mutedText();

    enum Group { Measurement, Delays, Status, GroupCount };

    explicit StaleMarks(LiveScreen &screen, QObject *parent = nullptr);

    bool stale(Group group) const { return m_groups[group].stale; }

    // What the link saw: a good reply of a block counts for its group.
    void onLineEvent(const LineEvent &event);
    // A poll tick ended (however it ended).
    void onTickFinished();

private:
    struct Marked
    {
        QPointer<QWidget> widget;
        QPalette palette;
        bool ownPalette = false;
        QString toolTip;
    };
    struct GroupState
    {
        int block = -1;
        QList<QPointer<QWidget>> texts;
        QList<QPointer<Lamp>> lamps;
        QList<Marked> saved;
        bool goodThisTick = false;
        int ticksWithout = 0;
        QElapsedTimer sinceGood; // or since start-up, before the first good reply
        QDateTime lastGood;      // invalid before the first good reply
        bool stale = false;
    };

    void mark(GroupState &g);
    void unmark(GroupState &g);

    GroupState m_groups[GroupCount];
};
