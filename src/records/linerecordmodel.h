#pragma once

#include "frameverdict.h"
#include "lineevent.h"

#include <QAbstractTableModel>
#include <QByteArray>

#include <vector>

// The line monitor's memory: the last frames the link reported, in a ring of
// fixed size. A frame is kept as it came (time, bytes, verdict); its text is
// made only when a view asks for it, so with no view attached recording costs
// one copy of a small record per frame.
class LineRecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 20000;

    // The verdict before the bytes, so that it stays in sight however long the frame.
    enum Column { TimeColumn, SinceRequestColumn, DirectionColumn, LengthColumn, VerdictColumn, BytesColumn,
                  ColumnCount };
    enum class Kind { Request, Reply, Echo, Leftover };
    enum Role { KindRole = Qt::UserRole + 1, ProblemRole };

    struct Record
    {
        qint64 wallMs = 0;         // milliseconds since the epoch
        qint64 sinceRequestMs = -1;
        Kind kind = Kind::Request;
        frameverdict::Verdict verdict = frameverdict::Verdict::None;
        QByteArray bytes;
        qint16 block = -1;
        qint16 expected = 0;
        qint16 received = 0;
        qint16 differsAt = -1;
    };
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
    // While paused no frame is kept; the counters go on counting.
    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    Counters counters() const { return m_counters; }

    const Record &record(int row) const;
    // One line of a saved trace: the columns separated by tabs.
    QString rowText(int row) const;
    static QString headerText();

    // The verdict in words, as the monitor shows it.
    static QString verdictText(const Record &r);
    static QString describeRequest(const QByteArray &bytes);
    static QString hex(const QByteArray &bytes);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void countersChanged();

private:
    QString cellText(const Record &r, int column) const;

    std::vector<Record> m_ring;
    int m_first = 0;
    int m_count = 0;
    bool m_paused = false;
    Counters m_counters;
};
