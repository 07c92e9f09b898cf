// SPDX-License-Identifier: MIT
#include "lineframe.h"

#include "requestframe.h"

#include <QDateTime>

// Makes a line event into a frame record and puts that record into words. The event's type picks
// the kind, and an event that is no frame gives nullopt. The verdict is taken from the whole event
// before the bytes are cut, so a short copy never changes it. The text functions work from the
// record alone.
std::optional<LineFrame> LineFrame::of(const LineEvent &event, qint64 wallMs, int maxBytes)
{
    using T = LineEvent::Type;
    if (!event.isFrame())
        return std::nullopt;
    LineFrame f;
    switch (event.type) {
    case T::RequestGoingOut:
        f.kind = Kind::Request;
        break;
    case T::Reply:
        f.kind = Kind::Reply;
        break;
    case T::Echo:
        f.kind = Kind::Echo;
        break;
    case T::LeftoverDropped:
        f.kind = Kind::Leftover;
        break;
    default:
        return std::nullopt;
    }
    f.verdict = frameverdict::classify(event);
    f.wallMs = wallMs;
    f.sinceRequestMs = event.sinceRequestMs;
    f.bytes = event.bytes.size() > maxBytes ? event.bytes.left(maxBytes) : event.bytes;
    f.block = qint16(event.block);
    f.expected = qint16(event.expected);
    // Measured on the event's bytes, not on the kept copy: 300 bytes cut to 256 still give 300
    // here, which is how bytes() knows to add the ellipsis.
    f.received = qint32(std::max<qint64>(event.received, event.bytes.size()));
    f.differsAt = qint16(event.differsAt);
    return f;
}

QString LineFrameText::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString LineFrameText::bytes(const LineFrame &f)
{
    return f.received > f.bytes.size() && !f.bytes.isEmpty() ? hex(f.bytes) + QStringLiteral(" …") : hex(f.bytes);
}

QString LineFrameText::request(const QByteArray &bytes)
{
    if (bytes.size() != RequestFrame::kSize)
        return QString();
    const int function = quint8(bytes[1]);
    // High byte first: 0x01 0x02 gives 258. Without the quint8 casts a byte from 0x80 up could be
    // sign-extended and spoil the result.
    const int address = quint8(bytes[2]) << 8 | quint8(bytes[3]);
    const int value = quint8(bytes[4]) << 8 | quint8(bytes[5]);
    if (function == RequestFrame::kWriteRegister)
        return tr("写寄存器 %1 = %2").arg(address).arg(value);
    if (function == RequestFrame::kWriteCoil)
        return tr("写线圈 %1").arg(address);
    // Any other function code is worded as a block read, with the low address byte as the block
    // number.
    return tr("读数据块 %1").arg(quint8(bytes[3]));
}

QString LineFrameText::verdict(const LineFrame &f)
{
    using V = frameverdict::Verdict;
    switch (f.verdict) {
    case V::Good:
        return tr("良好");
    case V::CrcWrong:
        return tr("CRC 错误");
    case V::CrcSwapped:
        return tr("CRC 字节为标准 Modbus 顺序");
    case V::WrongLength:
    case V::EchoWrongLength:
        return tr("长度错误 %1 / %2").arg(f.received).arg(f.expected);
    case V::Silent:
    case V::EchoSilent:
        return tr("窗口内无数据");
    case V::EchoConfirmed:
        return tr("已确认");
    case V::EchoDiffers:
        return tr("第 %1 字节不同").arg(f.differsAt);
    case V::None:
        break;
    }
    // Only frames without a verdict get here; what is no leftover is described as a request.
    if (f.kind == LineFrame::Kind::Leftover)
        return tr("丢弃的残留数据");
    return request(f.bytes);
}

QString LineFrameText::direction(const LineFrame &f)
{
    return f.sent() ? tr("发送") : tr("接收");
}

QString LineFrameText::secondText(qint64 second)
{
    return QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LineFrameText::time(qint64 wallMs, const QString &secondText)
{
    // The padding keeps three digits: 5007 ms is second 5 and ".007". secondOf rounds down, so -1
    // ms is second -1 and ".999", never a negative part.
    return secondText + QLatin1Char('.')
           + QString::number(wallMs - secondOf(wallMs) * 1000).rightJustified(3, QLatin1Char('0'));
}

QString LineFrameText::time(qint64 wallMs)
{
    return time(wallMs, secondText(secondOf(wallMs)));
}
