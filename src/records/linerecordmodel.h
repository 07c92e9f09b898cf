// SPDX-License-Identifier: MIT
#pragma once

#include "lineevent.h"
#include "lineframe.h"

#include <QAbstractTableModel>
#include <QByteArray>

class QTimer;

#include <vector>

// The line monitor's memory: the last frames the link reported, in a ring of
// fixed size. It keeps at least the last kCapacity frames; once it holds
// kDropAtOnce more, the oldest kDropAtOnce go together, so that a view loses
// rows at its top once in a thousand frames, not with every frame (each such
// change costs a table work in proportion to all its rows). A frame is kept
// as it came (time, bytes, verdict); its text is made only when a view asks
// for it, so with no view attached recording costs one copy of a small
// record per frame.
//
// While batched (a view is on screen) the model tells its views of new and
// dropped frames together, and says then once that the counters changed: when
// the line rests (a short while after a reply or echo with no request after
// it), and at the latest two seconds after the first frame of the batch. A
// poll tick's frames, one exchange after the other, cost the view one update
// at the tick's end, not one each. Otherwise every frame is announced as it
// comes, and no timer runs.
class LineRecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 20000;
    static constexpr int kDropAtOnce = 1000;
    static constexpr int kRingSize = kCapacity + kDropAtOnce;
    // Bytes kept of one frame: a reply is well under this.
    static constexpr int kMaxRecordBytes = 512;
    // How long the line rests before a batch goes out, and the longest a
    // frame waits for its batch.
    static constexpr int kRestMs = 100;
    static constexpr int kLongestWaitMs = 2000;

    // The verdict before the bytes, so that it stays in sight however long the frame.
    enum Column {
        TimeColumn,
        SinceRequestColumn,
        DirectionColumn,
        LengthColumn,
        VerdictColumn,
        BytesColumn,
        ColumnCount
    };
    using Kind = LineFrame::Kind;
    enum Role { KindRole = Qt::UserRole + 1, ProblemRole };

    // A frame as it came, at most kMaxRecordBytes of its bytes kept.
    using Record = LineFrame;
    struct Counters
    {
        qint64 requests = 0;
        qint64 good = 0;
        qint64 bad = 0;
        qint64 silent = 0;
    };

    explicit LineRecordModel(QObject *parent = nullptr);

    // Takes one event of the link. Events that are no frame (a read
    // starting, a window closing) are not kept.
    void add(const LineEvent &event);
    // Empties the ring and sets the counters to zero.
    void reset();
    // Batched or not (see above); turning it off announces what is pending.
    void setBatched(bool batched);
    bool batched() const { return m_batched; }
    // Announces the frames that came since the last batch, now.
    void flush();
    // While paused no frame is kept; the counters go on counting.
    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    Counters counters() const { return m_counters; }

    // A row as the views know it (see rowCount()); the row must still be kept.
    const Record &record(int row) const;
    // One line of a saved trace: the columns separated by tabs.
    QString rowText(int row) const;
    static QString headerText();
    // The time column's text: the local date and time to the millisecond.
    QString timeText(qint64 wallMs) const;

    // The rows announced so far: while batched, frames that came since the
    // last batch are not counted yet, and frames the ring dropped since then
    // still are (they show empty).
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Per frame, or once per batch while batched.
    void countersChanged();

private:
    QString cellText(const Record &r, int column) const;
    // exchangeOpen: a request went out whose reply or echo is still to come.
    void changed(bool exchangeOpen);

    std::vector<Record> m_ring;
    int m_first = 0;
    int m_count = 0;   // frames in the ring
    int m_pending = 0; // the last of them, not announced yet
    int m_dropped = 0; // announced frames the ring has dropped since, not announced as gone
    bool m_paused = false;
    bool m_batched = false;
    bool m_countersChanged = false;
    QTimer *m_batch = nullptr; // the longest wait
    QTimer *m_rest = nullptr;  // the line resting
    Counters m_counters;
    // The time column's text of the last whole second it showed.
    mutable qint64 m_timeSecond = 0;
    mutable QString m_timeSecondText;
};
