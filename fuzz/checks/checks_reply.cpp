// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "reference.h"

#include "controllerlink.h"
#include "crc.h"
#include "datamap.h"
#include "requestframe.h"
#include "serialport.h"

namespace fuzzchecks {

namespace {

// Holds the CRC routines, the block decoders, the request encoder and takeReply to independently
// built expectations, all from one input of arbitrary bytes. checkReply is the entry: it compares
// the CRC functions on the raw input, then runs the decoder, frame and takeReply checks in turn
// and returns the first failure text, an empty one meaning that everything held. Each check reads
// the same bytes in its own layout. Expected values come from the reference namespace or from
// plain byte reads, and failure texts show at most 64 bytes of a frame in hex.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(64).toHex(' '));
}

// The high byte first, as the controller sends it; empty above 32767.
std::optional<int> u16(const QByteArray &reply, int k)
{
    // A high byte of 0x80 or more would make the value at least 32768. The largest accepted pair,
    // 0x7F 0xFF, gives 127 * 256 + 255 = 32767.
    const int high = quint8(reply[k]);
    if (high > 0x7F)
        return std::nullopt;
    return high * 256 + quint8(reply[k + 1]);
}

// A run of u16 fields from byte 6 on: values up to the first overflow.
template <size_t N>
QString checkRun(const char *name, const QByteArray &reply, const std::array<int, N> &values, int decoded)
{
    // Stays N unless a field overflows. If the third field does, the loop stops at i = 2 and the
    // decoder must report 2 decoded fields; what it left in the later ones is not compared.
    int expectedDecoded = int(N);
    for (size_t i = 0; i < N; ++i) {
        const std::optional<int> v = u16(reply, datamap::kDataStart + int(2 * i));
        if (!v) {
            expectedDecoded = int(i);
            break;
        }
        if (values[i] != *v || values[i] < 0 || values[i] > 32767)
            return QStringLiteral("%1 field %2 of %3 is %4, expected %5")
                .arg(name)
                .arg(i)
                .arg(hex(reply))
                .arg(values[i])
                .arg(*v);
    }
    if (decoded != expectedDecoded)
        return QStringLiteral("%1 of %2 decodes %3 fields, expected %4")
            .arg(name, hex(reply))
            .arg(decoded)
            .arg(expectedDecoded);
    return {};
}

QString checkDecoders(const QByteArray &data)
{
    for (const datamap::BlockInfo &block : datamap::kBlocks) {
        // A reply of the block's exact length from the input bytes (zeros
        // after them), with its CRC as the decoders find it.
        QByteArray reply = data.left(block.replyLength - 2);
        // The header bytes are input bytes too, not a proper address, function and count, so the
        // decoders must read by position whatever the header holds.
        reply.append(block.replyLength - 2 - reply.size(), '\0');
        reply = reference::withCrc(reply);
        if (!crc::replyGood(reply))
            return QStringLiteral("block %1 reply %2 with its CRC is not good").arg(block.number).arg(hex(reply));
        const auto byte = [&reply](int k) { return int(quint8(reply[k])); };

        switch (block.number) {
        case 0: {
            const datamap::MeasurementBlock m = datamap::decodeMeasurement(reply);
            if (QString failure = checkRun("MeasurementBlock", reply, m.value, m.decoded); !failure.isEmpty())
                return failure;
            break;
        }
        case 1: {
            const datamap::StatusBlock s = datamap::decodeStatus(reply);
            // Listed in the order of the bytes on the line, from byte 6 (Priority) to byte 13
            // (SoftwareVersion). The loop below compares by index, so a changed order here would
            // fail.
            const std::array<int, 8> got{s.Priority,     s.ManualMode,   s.Source1State,   s.Source2State,
                                         s.Switch1State, s.Switch2State, s.GeneratorStart, s.SoftwareVersion};
            for (int i = 0; i < 8; ++i)
                if (got[size_t(i)] != byte(6 + i))
                    return QStringLiteral("StatusBlock byte %1 of %2 decodes as %3")
                        .arg(6 + i)
                        .arg(hex(reply))
                        .arg(got[size_t(i)]);
            break;
        }
        case 2: {
            const datamap::DelayBlock d = datamap::decodeDelay(reply);
            if (d.Normal1Delay != byte(6) || d.Normal2Delay != byte(7) || d.StartDelay != byte(8))
                return QStringLiteral("DelayBlock of %1 decodes wrongly").arg(hex(reply));
            break;
        }
        case 3: {
            const datamap::CorrectionBlock c = datamap::decodeCorrection(reply);
            if (QString failure = checkRun("CorrectionBlock", reply, c.value, c.decoded); !failure.isEmpty())
                return failure;
            break;
        }
        case 4: {
            const datamap::ParameterBlock p = datamap::decodeParameter(reply);
            const std::optional<int> over = u16(reply, 9);
            // An overflow in the first voltage ends the decoding, so the second is expected empty
            // even when its own two bytes would make a good value.
            const std::optional<int> under = over ? u16(reply, 11) : std::nullopt;
            bool good = p.Abnormal1Delay == byte(6) && p.Abnormal2Delay == byte(7) && p.StopDelay == byte(8)
                        && p.OverVoltage == over && p.UnderVoltage == under && p.complete() == (over && under);
            // These two bytes lie behind the voltages, so they are compared only when both
            // voltages were decoded.
            if (good && p.complete())
                good = p.AcSystem == byte(13) && p.Priority == byte(14);
            if (!good)
                return QStringLiteral("ParameterBlock of %1 decodes wrongly").arg(hex(reply));
            break;
        }
        // A block added to kBlocks without a case in this switch fails here on every input.
        default:
            return QStringLiteral("unknown block %1").arg(block.number);
        }
    }
    return {};
}

QString checkFrame(const RequestFrame &f, const char *what)
{
    const QByteArray bytes = f.encode();
    // A block read is expected to go out with zero value bytes whatever ValueHigh and ValueLow
    // hold; the other functions carry them as they are.
    const bool read = f.Function == RequestFrame::kReadBlock;
    const QByteArray body = QByteArray(1, char(f.Address)) + char(f.Function) + char(f.NumberHigh) + char(f.NumberLow)
                            + char(read ? 0 : f.ValueHigh) + char(read ? 0 : f.ValueLow);
    // Requests end in their CRC in the same byte order as replies, so crc::replyGood must accept a
    // whole request as well.
    if (bytes.size() != RequestFrame::kSize || f.crcBytes() != body || bytes != reference::withCrc(body)
        || !crc::replyGood(bytes))
        return QStringLiteral("%1 request encodes as %2, expected %3")
            .arg(QLatin1String(what), hex(bytes), hex(reference::withCrc(body)));
    return {};
}

QString checkFrames(const QByteArray &data)
{
    // Bytes past the end read as 0, so an input of any length, even an empty one, fills all six
    // fields.
    const auto at = [&data](int k) { return k < data.size() ? quint8(data[k]) : quint8(0); };
    RequestFrame any;
    any.Address = at(0);
    any.Function = at(1);
    any.NumberHigh = at(2);
    any.NumberLow = at(3);
    any.ValueHigh = at(4);
    any.ValueLow = at(5);
    if (QString failure = checkFrame(any, "any"); !failure.isEmpty())
        return failure;

    // Bytes 2 and 3 of 0x01 0x02 make number 258. The factories must split it into the same two
    // bytes again, which the comparisons with at(2) and at(3) check.
    const quint16 number = quint16(at(2) << 8 | at(3));
    const quint16 value = quint16(at(4) << 8 | at(5));
    const RequestFrame read = RequestFrame::blockRead(at(3));
    const RequestFrame coil = RequestFrame::coilCommand(number);
    const RequestFrame write = RequestFrame::registerWrite(number, value);
    if (read.Address != 1 || read.Function != 3 || read.NumberHigh != 0 || read.NumberLow != at(3))
        return QStringLiteral("blockRead(%1) has the wrong fields").arg(at(3));
    if (coil.Address != 1 || coil.Function != 5 || coil.NumberHigh != at(2) || coil.NumberLow != at(3)
        || coil.ValueHigh != 0 || coil.ValueLow != 1)
        return QStringLiteral("coilCommand(%1) has the wrong fields").arg(number);
    // Register writes are addressed to 0, unlike the block reads and coil commands, which go to
    // address 1.
    if (write.Address != 0 || write.Function != 6 || write.NumberHigh != at(2) || write.NumberLow != at(3)
        || write.ValueHigh != at(4) || write.ValueLow != at(5))
        return QStringLiteral("registerWrite(%1, %2) has the wrong fields").arg(number).arg(value);
    // The comparisons above look only at the fields; this also encodes the three frames.
    for (const auto &[frame, what] : {std::pair{read, "block read"}, {coil, "coil"}, {write, "register write"}})
        if (QString failure = checkFrame(frame, what); !failure.isEmpty())
            return failure;
    return {};
}

// Hands over what it was given: `waiting` as the count, `bytes` on reading.
class ReplayPort : public SerialPort
{
public:
    // Negative stands for a failed port, and IsOpen() then says false. The count is independent of
    // the size of `bytes`, so the two can contradict each other.
    qint64 waiting = 0;
    QByteArray bytes;

    bool Open(int) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return waiting >= 0; }
    bool Configure(const QString &) override { return true; }
    bool Write(const QByteArray &) override { return true; }
    qint64 BytesWaiting() override { return waiting; }
    // Reading takes nothing away: `waiting` and `bytes` stay as they were set.
    QByteArray ReadAll() override { return bytes; }
    bool DiscardInput() override { return true; }
    bool DiscardOutput() override { return true; }
};

QString checkTakeReply(const QByteArray &data)
{
    if (data.size() < 2)
        return {};
    // Kept between calls, so both of its fields must be set anew for each input; every case of the
    // switch below sets `waiting`.
    static ReplayPort port;

    // Byte 0: how the port behaves (and whether the reply gets a good CRC);
    // byte 1: the length asked for; the rest is the reply.
    const int mode = quint8(data[0]) & 0x03;
    const bool fixCrc = quint8(data[0]) & 0x10;
    // With the top bit set the length is that of a real block: 0x81 is 129, and 129 % 5 = 4 picks
    // the last of the five. Otherwise the low six bits ask for 0 to 63 bytes.
    const int length =
        (quint8(data[1]) & 0x80) ? datamap::kBlocks[quint8(data[1]) % 5].replyLength : quint8(data[1]) & 0x3F;
    port.bytes = fixCrc ? reference::withCrc(data.mid(2)) : data.mid(2);
    switch (mode) {
    case 0:
        port.waiting = port.bytes.size();
        break;
    case 1:
        port.waiting = -1;
        break; // the port failed
    case 2:    // the count promises one byte more than the read hands over
        port.waiting = port.bytes.size();
        // The count is taken before the chop. With no bytes at all there is nothing to chop and
        // both stay 0.
        port.bytes.chop(1);
        break;
    default:
        // While the top bit of byte 1 is clear, this equals the length asked for: 0x08 gives
        // length 8 and 8 waiting, however many bytes the read then hands over.
        port.waiting = qint64(quint8(data[1]) & 0x3F);
        break;
    }

    using Reply = ControllerLink::Outcome;
    // Expected unless the port failed or both the count and the bytes read match the length
    // exactly; longer is as wrong as shorter.
    Reply expected = Reply::NoReply;
    QByteArray expectedBytes;
    if (port.waiting < 0) {
        expected = Reply::PortFailed;
    } else if (port.waiting == length && port.bytes.size() == length) {
        expected = reference::replyGood(port.bytes) ? Reply::Good : Reply::BadCrc;
        // A reply with a bad CRC is still handed over; without a complete reply the output must be
        // empty. Length 0 with nothing waiting counts as a match and is expected to be BadCrc,
        // since fewer than three bytes are not good.
        expectedBytes = port.bytes;
    }
    // Filled beforehand so that a takeReply that forgets to clear its output on NoReply or
    // PortFailed is noticed.
    QByteArray bytes("left over");
    const Reply reply = ControllerLink::takeReply(port, length, bytes);
    if (reply != expected || bytes != expectedBytes)
        return QStringLiteral("takeReply(%1) with %2 waiting and bytes %3 gives %4 and %5, expected %6")
            .arg(length)
            .arg(port.waiting)
            .arg(hex(port.bytes))
            .arg(int(reply))
            .arg(hex(bytes))
            .arg(int(expected));
    return {};
}

} // namespace

QString checkReply(const QByteArray &data)
{
    const quint16 crc = crc::compute(data);
    if (crc != reference::crc16(data.constData(), data.size()))
        return QStringLiteral("crc::compute of %1 is %2").arg(hex(data)).arg(crc, 4, 16, QLatin1Char('0'));
    // On the raw input this covers replies that are too short and those whose last two bytes do
    // not fit.
    if (crc::replyGood(data) != reference::replyGood(data))
        return QStringLiteral("crc::replyGood of %1 is %2").arg(hex(data)).arg(crc::replyGood(data));

    // The input as the body of a reply: good with its CRC, bad with any one
    // bit of it turned.
    if (!data.isEmpty()) {
        QByteArray reply = reference::withCrc(data);
        if (!crc::replyGood(reply))
            return QStringLiteral("crc::replyGood of %1 with its CRC is false").arg(hex(reply));
        // The first and last input bytes choose the bit, which may also lie in the CRC. For the
        // input 0x05 the reply has 24 bits and (5 | 5 << 8) = 1285, so 1285 % 24 = 13 turns bit 5
        // of byte 1. A CRC detects every single-bit error, so the reply must turn bad.
        const qsizetype bit = qsizetype(quint8(data[0]) | quint8(data.back()) << 8) % (8 * reply.size());
        reply[bit / 8] = char(reply[bit / 8] ^ (1 << (bit % 8)));
        if (crc::replyGood(reply))
            return QStringLiteral("crc::replyGood of %1, one bit turned, is true").arg(hex(reply));
    }

    QString failure = checkDecoders(data);
    if (failure.isEmpty())
        failure = checkFrames(data);
    if (failure.isEmpty())
        failure = checkTakeReply(data);
    return failure;
}

} // namespace fuzzchecks
