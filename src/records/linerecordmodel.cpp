// SPDX-License-Identifier: MIT
#include "linerecordmodel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QTimer>

#include <algorithm>

// Keeps the latest frames of the line in a ring and shows them as a table. add() counts and stores
// a frame at once, but the views hear of it only in flush(), which runs directly or, when batched,
// from one of two timers. Until then m_pending counts stored frames not yet announced and
// m_dropped counts announced rows already gone from the ring. Row numbers given to the views rest
// on both, so they change only together with the ring or inside flush().
LineRecordModel::LineRecordModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_batch(new QTimer(this))
    , m_rest(new QTimer(this))
{
    m_batch->setSingleShot(true);
    m_batch->setInterval(kLongestWaitMs);
    connect(m_batch, &QTimer::timeout, this, &LineRecordModel::flush);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, &LineRecordModel::flush);
}

void LineRecordModel::setBatched(bool batched)
{
    if (batched == m_batched)
        return;
    m_batched = batched;
    // Frames still waiting are announced now, since changed() will no longer start a timer for
    // them.
    if (!batched)
        flush();
}

// Something for the views: at once, or with the next batch.
void LineRecordModel::changed(bool exchangeOpen)
{
    m_countersChanged = true;
    if (!m_batched) {
        flush();
        return;
    }
    // Not restarted while running, so the first change of a batch sets the latest moment of its
    // flush, however busy the line is.
    if (!m_batch->isActive())
        m_batch->start();
    // The rest timer starts anew with each frame that is no request and stops at a request. A
    // request and its answer thus tend to reach the views together; if no answer comes, the batch
    // timer still flushes.
    if (exchangeOpen)
        m_rest->stop();
    else
        m_rest->start();
}

void LineRecordModel::flush()
{
    // Both timers stop first, because either one, or a direct call, may have led here and the
    // other would only flush again.
    m_batch->stop();
    m_rest->stop();
    // Removal goes before insertion: the new rows are numbered from m_count - m_pending, which is
    // right only once m_dropped is zero. Each counter is cleared between its begin and end call,
    // so rowCount() changes exactly there.
    if (m_dropped > 0) {
        beginRemoveRows(QModelIndex(), 0, m_dropped - 1);
        m_dropped = 0;
        endRemoveRows();
    }
    if (m_pending > 0) {
        const int first = m_count - m_pending;
        beginInsertRows(QModelIndex(), first, m_count - 1);
        m_pending = 0;
        endInsertRows();
    }
    if (m_countersChanged) {
        // Cleared before the signal, so that a change made by a connected slot is not lost.
        m_countersChanged = false;
        emit countersChanged();
    }
}

void LineRecordModel::add(const LineEvent &event)
{
    std::optional<Record> frame = LineFrame::of(event, 0, kMaxRecordBytes);
    if (!frame)
        return;
    Record &r = *frame;
    if (r.kind == Kind::Request)
        ++m_counters.requests;
    // A frame whose verdict is none of these three, such as a request without one, adds to no
    // verdict counter.
    if (frameverdict::isGood(r.verdict))
        ++m_counters.good;
    else if (frameverdict::isSilent(r.verdict))
        ++m_counters.silent;
    else if (frameverdict::isBad(r.verdict))
        ++m_counters.bad;
    const bool exchangeOpen = r.kind == Kind::Request;
    // While paused the counters go on, but the frame itself is not kept.
    if (m_paused) {
        changed(exchangeOpen);
        return;
    }
    r.wallMs = QDateTime::currentMSecsSinceEpoch();

    if (m_count == kRingSize) {
        // The oldest frames go; the views learn of those they saw with the
        // next batch (the pending frames are the newest: a batch never waits
        // for a thousand frames, but nothing here depends on that).
        const int announced = std::min(kDropAtOnce, m_count - m_pending);
        // With a ring of 10, a drop of 4 and 8 frames pending, the views know 2 of the dropped
        // frames: m_dropped grows by 2 and m_pending falls to 6. rowCount() stays the same, as it
        // must outside flush().
        m_dropped += announced;
        m_pending -= kDropAtOnce - announced;
        m_first = (m_first + kDropAtOnce) % kRingSize;
        m_count -= kDropAtOnce;
    }
    const int slot = (m_first + m_count) % kRingSize;
    // The ring grows by one slot per frame until it is full; after that, slots of dropped frames
    // are overwritten.
    if (int(m_ring.size()) <= slot)
        m_ring.push_back(std::move(r));
    else
        m_ring[size_t(slot)] = std::move(r);
    ++m_count;
    ++m_pending;
    changed(exchangeOpen);
}

void LineRecordModel::reset()
{
    // A timer left running would call flush() for a batch that no longer exists.
    m_batch->stop();
    m_rest->stop();
    beginResetModel();
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_first = 0;
    m_count = 0;
    m_pending = 0;
    m_dropped = 0;
    m_counters = Counters();
    endResetModel();
    m_countersChanged = false;
    emit countersChanged();
}

const LineRecordModel::Record &LineRecordModel::record(int row) const
{
    Q_ASSERT(row >= m_dropped && row < rowCount());
    // Row m_dropped is the oldest frame kept, at slot m_first. The rows below it wait for their
    // removal and have no frame behind them.
    return m_ring[size_t((m_first + row - m_dropped) % kRingSize)];
}

int LineRecordModel::rowCount(const QModelIndex &parent) const
{
    // The rows as last announced: dropped ones still count, pending ones do not yet.
    return parent.isValid() ? 0 : m_dropped + m_count - m_pending;
}

int LineRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LineRecordModel::timeText(qint64 wallMs) const
{
    // The local time of the whole second is worked out once for all the
    // frames of that second (a poll tick's frames share one or two): the
    // conversion asks the system for its time zone every time.
    const qint64 second = LineFrameText::secondOf(wallMs);
    // The empty text marks the first call, when m_timeSecond does not yet stand for a converted
    // second.
    if (second != m_timeSecond || m_timeSecondText.isEmpty()) {
        m_timeSecond = second;
        m_timeSecondText = LineFrameText::secondText(second);
    }
    return LineFrameText::time(wallMs, m_timeSecondText);
}

QString LineRecordModel::cellText(const Record &r, int column) const
{
    switch (column) {
    case TimeColumn:
        return timeText(r.wallMs);
    case SinceRequestColumn:
        return r.kind == Kind::Request || r.sinceRequestMs < 0 ? QString() : QString::number(r.sinceRequestMs);
    case DirectionColumn:
        return LineFrameText::direction(r);
    case LengthColumn:
        return QString::number(r.length());
    case BytesColumn:
        return LineFrameText::bytes(r);
    case VerdictColumn:
        return LineFrameText::verdict(r);
    default:
        return QString();
    }
}

QVariant LineRecordModel::data(const QModelIndex &index, int role) const
{
    // A view may still ask for a dropped row before the next flush; it gets an empty value instead
    // of another frame's data.
    if (!index.isValid() || index.row() < m_dropped || index.row() >= rowCount())
        return QVariant();
    const Record &r = record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, index.column());
    case KindRole:
        return int(r.kind);
    case ProblemRole:
        // Silence counts as a problem here as well as a bad frame; a frame without a verdict does
        // not.
        return !frameverdict::isGood(r.verdict) && r.verdict != frameverdict::Verdict::None;
    case Qt::ForegroundRole:
        if (index.column() == VerdictColumn && frameverdict::isBad(r.verdict))
            return QBrush(QColor(0xB0, 0x00, 0x00));
        if (index.column() == VerdictColumn && frameverdict::isSilent(r.verdict))
            return QBrush(QColor(0x80, 0x60, 0x00));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant LineRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return tr("时间");
    case SinceRequestColumn:
        return tr("距请求 ms");
    case DirectionColumn:
        return tr("方向");
    case LengthColumn:
        return tr("长度");
    case BytesColumn:
        return tr("字节");
    case VerdictColumn:
        return tr("判定");
    default:
        return QVariant();
    }
}

QString LineRecordModel::headerText()
{
    // Stable English keys, whatever the language of the window.
    return QStringLiteral("time\tms_since_request\tdirection\tlength\tverdict\tbytes");
}

QString LineRecordModel::rowText(int row) const
{
    // Unlike data(), this does not check the row: it must lie from m_dropped up to rowCount().
    const Record &r = record(row);
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) {
        // cellText() would give a translated word here; the fixed keys stay the same in every
        // language.
        if (c == DirectionColumn)
            cells << (r.kind == Kind::Request ? QStringLiteral("out") : QStringLiteral("in"));
        else
            cells << cellText(r, c);
    }
    return cells.join(QLatin1Char('\t'));
}
