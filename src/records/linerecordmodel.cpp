// SPDX-License-Identifier: MIT
#include "linerecordmodel.h"

#include "requestframe.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QTimer>

#include <algorithm>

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
    if (!m_batch->isActive())
        m_batch->start();
    if (exchangeOpen)
        m_rest->stop();
    else
        m_rest->start();
}

void LineRecordModel::flush()
{
    m_batch->stop();
    m_rest->stop();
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
        m_countersChanged = false;
        emit countersChanged();
    }
}

void LineRecordModel::add(const LineEvent &event)
{
    using T = LineEvent::Type;
    if (!event.isFrame())
        return; // a window another exchange took over, with nothing in it
    Record r;
    switch (event.type) {
    case T::RequestGoingOut:
        r.kind = Kind::Request;
        ++m_counters.requests;
        break;
    case T::Reply:
        r.kind = Kind::Reply;
        break;
    case T::Echo:
        r.kind = Kind::Echo;
        break;
    case T::LeftoverDropped:
        r.kind = Kind::Leftover;
        break;
    default:
        return;
    }
    r.verdict = frameverdict::classify(event);
    if (frameverdict::isGood(r.verdict))
        ++m_counters.good;
    else if (frameverdict::isSilent(r.verdict))
        ++m_counters.silent;
    else if (frameverdict::isBad(r.verdict))
        ++m_counters.bad;
    const bool exchangeOpen = r.kind == Kind::Request;
    if (m_paused) {
        changed(exchangeOpen);
        return;
    }

    r.wallMs = QDateTime::currentMSecsSinceEpoch();
    r.sinceRequestMs = event.sinceRequestMs;
    r.bytes = event.bytes.size() > kMaxRecordBytes ? event.bytes.left(kMaxRecordBytes) : event.bytes;
    r.block = qint16(event.block);
    r.expected = qint16(event.expected);
    r.received = qint32(std::max<qint64>(event.received, event.bytes.size()));
    r.differsAt = qint16(event.differsAt);

    if (m_count == kRingSize) {
        // The oldest frames go; the views learn of those they saw with the
        // next batch (the pending frames are the newest: a batch never waits
        // for a thousand frames, but nothing here depends on that).
        const int announced = std::min(kDropAtOnce, m_count - m_pending);
        m_dropped += announced;
        m_pending -= kDropAtOnce - announced;
        m_first = (m_first + kDropAtOnce) % kRingSize;
        m_count -= kDropAtOnce;
    }
    const int slot = (m_first + m_count) % kRingSize;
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
    return m_ring[size_t((m_first + row - m_dropped) % kRingSize)];
}

int LineRecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dropped + m_count - m_pending;
}

int LineRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LineRecordModel::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString LineRecordModel::describeRequest(const QByteArray &bytes)
{
    if (bytes.size() != RequestFrame::kSize)
        return QString();
    const int function = quint8(bytes[1]);
    const int address = quint8(bytes[2]) << 8 | quint8(bytes[3]);
    const int value = quint8(bytes[4]) << 8 | quint8(bytes[5]);
    if (function == RequestFrame::kWriteRegister)
        return tr("写寄存器 %1 = %2").arg(address).arg(value);
    if (function == RequestFrame::kWriteCoil)
        return tr("写线圈 %1").arg(address);
    return tr("读数据块 %1").arg(quint8(bytes[3]));
}

QString LineRecordModel::verdictText(const Record &r)
{
    using V = frameverdict::Verdict;
    switch (r.verdict) {
    case V::Good:
        return tr("良好");
    case V::CrcWrong:
        return tr("CRC 错误");
    case V::CrcSwapped:
        return tr("CRC 字节为标准 Modbus 顺序");
    case V::WrongLength:
    case V::EchoWrongLength:
        return tr("长度错误 %1 / %2").arg(r.received).arg(r.expected);
    case V::Silent:
    case V::EchoSilent:
        return tr("窗口内无数据");
    case V::EchoConfirmed:
        return tr("已确认");
    case V::EchoDiffers:
        return tr("第 %1 字节不同").arg(r.differsAt);
    case V::None:
        break;
    }
    if (r.kind == Kind::Leftover)
        return tr("丢弃的残留数据");
    return describeRequest(r.bytes);
}

QString LineRecordModel::timeText(qint64 wallMs) const
{
    // The local time of the whole second is worked out once for all the
    // frames of that second (a poll tick's frames share one or two): the
    // conversion asks the system for its time zone every time.
    const qint64 second = wallMs >= 0 ? wallMs / 1000 : -((-wallMs + 999) / 1000);
    if (second != m_timeSecond || m_timeSecondText.isEmpty()) {
        m_timeSecond = second;
        m_timeSecondText =
            QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return m_timeSecondText + QLatin1Char('.')
           + QString::number(wallMs - second * 1000).rightJustified(3, QLatin1Char('0'));
}

QString LineRecordModel::cellText(const Record &r, int column) const
{
    switch (column) {
    case TimeColumn:
        return timeText(r.wallMs);
    case SinceRequestColumn:
        return r.kind == Kind::Request || r.sinceRequestMs < 0 ? QString() : QString::number(r.sinceRequestMs);
    case DirectionColumn:
        return r.kind == Kind::Request ? tr("发送") : tr("接收");
    case LengthColumn:
        return QString::number(std::max<qint64>(r.received, r.bytes.size()));
    case BytesColumn:
        // A frame cut short says so after the bytes kept.
        return r.received > r.bytes.size() && !r.bytes.isEmpty() ? hex(r.bytes) + QStringLiteral(" …") : hex(r.bytes);
    case VerdictColumn:
        return verdictText(r);
    default:
        return QString();
    }
}

QVariant LineRecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < m_dropped || index.row() >= rowCount())
        return QVariant();
    const Record &r = record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, index.column());
    case KindRole:
        return int(r.kind);
    case ProblemRole:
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
    const Record &r = record(row);
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) {
        if (c == DirectionColumn)
            cells << (r.kind == Kind::Request ? QStringLiteral("out") : QStringLiteral("in"));
        else
            cells << cellText(r, c);
    }
    return cells.join(QLatin1Char('\t'));
}
