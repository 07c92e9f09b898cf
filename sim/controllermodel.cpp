// SPDX-License-Identifier: MIT
#include "controllermodel.h"

#include "crc.h"
#include "linetiming.h"
#include "requestframe.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Simulates the controller's end of the line: request bytes go in, and reply bytes with their
// timing and faults come out. handleRequest classifies a frame, brings the state up to the
// present, carries out a write, takes the answer from the state or from an override, and lets the
// first matching fault rule spoil it. update() moves time on: for each whole second it computes
// the voltages and then runs step(), which judges the sources and drives the delays, the generator
// and the transfer switch. While the model is frozen update() does nothing, so values set from
// outside stay until another call changes them.
constexpr quint16 kFirstRegister = datamap::kRegCorr1A;
// The first and last register bound what classify accepts and what registerValue and setRegister
// index, so the addresses between them must run without a gap that matters to m_registers.
constexpr quint16 kLastRegister = datamap::kRegPriority;
constexpr quint16 kFirstCoil = datamap::kCoilCloseSource1;
constexpr quint16 kLastCoil = datamap::kCoilManual;

// Counters never need to grow past a day.
constexpr int kCounterCap = 86400;
// An idle model catches up at most this many controller steps at once.
constexpr qint64 kMaxCatchUpSteps = 3600;

// Fault::None has no row: faultName falls back to \"none\" for it, and faultFromName does not
// accept that word.
struct NamedFault
{
    const char *name;
    ControllerModel::Fault fault;
};
// clang-format off
constexpr NamedFault kFaultNames[] = {
    {"silent", ControllerModel::Fault::Silent},   {"bad-crc", ControllerModel::Fault::BadCrc},
    {"swapped-crc", ControllerModel::Fault::SwappedCrc}, {"short", ControllerModel::Fault::Short},
    {"long", ControllerModel::Fault::Long},       {"wrong-echo", ControllerModel::Fault::WrongEcho},
    {"late", ControllerModel::Fault::Late},       {"trickle", ControllerModel::Fault::Trickle},
    {"gone", ControllerModel::Fault::Gone},       {"echo", ControllerModel::Fault::Echo},
    {"wrong-speed", ControllerModel::Fault::WrongSpeed}, {"noise", ControllerModel::Fault::Noise},
};
// clang-format on

struct NamedKind
{
    const char *name;
    ControllerModel::RequestKind kind;
};
// clang-format off
constexpr NamedKind kKindNames[] = {
    {"block0", ControllerModel::RequestKind::Block0}, {"block1", ControllerModel::RequestKind::Block1},
    {"block2", ControllerModel::RequestKind::Block2}, {"block3", ControllerModel::RequestKind::Block3},
    {"block4", ControllerModel::RequestKind::Block4}, {"coil", ControllerModel::RequestKind::Coil},
    {"register", ControllerModel::RequestKind::Register}, {"any", ControllerModel::RequestKind::Any},
};
// clang-format on

quint16 u16(const QByteArray &b, int k)
{
    // The casts to quint8 keep a byte above 0x7F from being sign-extended: 0x00 0xFF gives 255.
    return quint16(quint8(b.at(k)) << 8 | quint8(b.at(k + 1)));
}

void putU16(QByteArray &b, int k, quint16 v)
{
    // Overwrites two existing bytes, so the array must already reach k + 1. A value of 220 is
    // stored as 0x00 0xDC.
    b[k] = char(v >> 8);
    b[k + 1] = char(v & 0xFF);
}

bool isBlock(ControllerModel::RequestKind kind)
{
    // Relies on Block0 to Block4 standing next to each other in the enum, as do blockOf and the
    // addition in classify.
    return kind >= ControllerModel::RequestKind::Block0 && kind <= ControllerModel::RequestKind::Block4;
}

int blockOf(ControllerModel::RequestKind kind)
{
    // Meaningful only for block kinds, so callers ask isBlock first.
    return int(kind) - int(ControllerModel::RequestKind::Block0);
}

} // namespace

ControllerModel::ControllerModel(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    // Factory state: corrections 220, parameters 5 s, 5 s, 90 s, 264 V, 172 V,
    // three phase four wire, source I main.
    for (quint16 reg = datamap::kRegCorr1A; reg <= datamap::kRegCorr2C; ++reg)
        setRegister(reg, 220);
    setRegister(datamap::kRegAbnormal1Delay, 5);
    setRegister(datamap::kRegAbnormal2Delay, 5);
    setRegister(datamap::kRegStopDelay, 90);
    setRegister(datamap::kRegOverVoltage, 264);
    setRegister(datamap::kRegUnderVoltage, 172);
    setRegister(datamap::kRegAcSystem, 1);
    setRegister(datamap::kRegPriority, 3);
    computeVoltages(0);
}

// --- the line ----------------------------------------------------------------

ControllerModel::RequestKind ControllerModel::classify(const QByteArray &request)
{
    // Tested first, since the reads below need all eight bytes.
    if (request.size() != RequestFrame::kSize)
        return RequestKind::Invalid;
    // High byte first; a standard Modbus frame (low byte first) fails here.
    if (crc::compute(request.constData(), 6) != u16(request, 6))
        return RequestKind::Invalid;
    const quint8 address = quint8(request.at(0));
    const quint8 function = quint8(request.at(1));
    const quint16 number = u16(request, 2);
    const quint16 value = u16(request, 4);
    switch (function) {
    case RequestFrame::kReadBlock:
        // The number is added to Block0, so a read of block 3 becomes RequestKind::Block3.
        if (address == 1 && number <= 4 && value == 0)
            return RequestKind(int(RequestKind::Block0) + number);
        break;
    case RequestFrame::kWriteCoil:
        // Only the value 0x0001 switches a coil; the 0xFF00 that standard Modbus uses for \"on\"
        // is refused.
        if (address == 1 && number >= kFirstCoil && number <= kLastCoil && value == 0x0001)
            return RequestKind::Coil;
        break;
    case RequestFrame::kWriteRegister:
        // Only the address and the register number are tested. Any 16-bit value is accepted and
        // stored.
        if (address == 0 && number >= kFirstRegister && number <= kLastRegister)
            return RequestKind::Register;
        break;
    default:
        break;
    }
    return RequestKind::Invalid;
}

int ControllerModel::replyLength(int block)
{
    // An unknown block has length 0 instead of reading past kBlocks. The block number doubles as
    // the index.
    return block >= 0 && block < int(datamap::kBlocks.size()) ? datamap::kBlocks[block].replyLength : 0;
}

ControllerModel::Reply ControllerModel::handleRequest(const QByteArray &request)
{
    Reply reply;
    reply.kind = classify(request);
    // An invalid request leaves the state alone and uses up no fault rule; the reply has no bytes.
    if (reply.kind == RequestKind::Invalid)
        return reply;

    // The seconds already past must be stepped before the request acts, or they would run with the
    // new register or switch values.
    update();
    act(reply.kind, request);
    // An echo repeats the request byte for byte, its CRC included.
    reply.bytes = isBlock(reply.kind) ? blockReply(blockOf(reply.kind)) : request;
    // Taken after the request has acted: a fault spoils only the answer, so a write has its effect
    // even when its reply is silent.
    reply.fault = takeFault(reply.kind);
    spoil(reply, request);
    return reply;
}

void ControllerModel::act(RequestKind kind, const QByteArray &request)
{
    if (kind == RequestKind::Coil) {
        const quint16 coil = u16(request, 2);
        switch (coil) {
        case datamap::kCoilCloseSource1:
        case datamap::kCoilCloseSource2:
            // In automatic mode the controller keeps the switch where its own
            // logic puts it.
            if (m_manualMode != 0)
                closeOnto(coil - datamap::kCoilCloseSource1);
            break;
        case datamap::kCoilAutomatic:
            m_manualMode = 0;
            break;
        case datamap::kCoilManual:
            m_manualMode = 1;
            break;
        default:
            break;
        }
        // Recorded and signalled even when automatic mode made the switch command do nothing, so
        // this list shows the commands received, not the switch movements.
        m_coilActions.append(coil);
        emit coilActed(coil);
    } else if (kind == RequestKind::Register) {
        const quint16 reg = u16(request, 2);
        const quint16 value = u16(request, 4);
        setRegister(reg, value);
        m_registerWrites.append({reg, value});
        emit registerWritten(reg, value);
    }
}

QByteArray ControllerModel::blockReply(int block)
{
    if (block < 0 || block >= int(m_overrides.size()))
        return {};
    // An override is sent exactly as stored: no CRC is added and its length is not adjusted.
    if (m_overrides[block])
        return *m_overrides[block];
    update();
    return buildBlock(block);
}

QByteArray ControllerModel::buildBlock(int block) const
{
    // The order and width of the fields below must match the decoders in datamap, through which
    // status() and delays() read this result back.
    const int n = replyLength(block);
    QByteArray b(n, '\0');
    // Header: address, function and the number of data bytes, then zeros.
    b[0] = char(1);
    b[1] = char(RequestFrame::kReadBlock);
    // Leaves out the header and the two CRC bytes: with data from byte 6 on, a reply of 16 bytes
    // announces 16 - 6 - 2 = 8.
    b[2] = char(n - datamap::kDataStart - 2);
    int k = datamap::kDataStart;
    switch (block) {
    case 0:
        for (quint16 v : m_voltage) {
            putU16(b, k, v);
            k += 2;
        }
        break;
    case 1:
        b[k++] = char(registerLow(datamap::kRegPriority));
        b[k++] = char(m_manualMode);
        b[k++] = char(m_sourceState[0]);
        b[k++] = char(m_sourceState[1]);
        b[k++] = char(m_switchState[0]);
        b[k++] = char(m_switchState[1]);
        b[k++] = char(m_generatorStart);
        b[k++] = char(m_softwareVersion);
        break;
    case 2:
        b[k++] = char(m_normalDelay[0]);
        b[k++] = char(m_normalDelay[1]);
        b[k++] = char(m_startDelay);
        break;
    case 3:
        for (quint16 reg = datamap::kRegCorr1A; reg <= datamap::kRegCorr2C; ++reg) {
            putU16(b, k, registerValue(reg));
            k += 2;
        }
        break;
    case 4:
        b[k++] = char(registerLow(datamap::kRegAbnormal1Delay));
        b[k++] = char(registerLow(datamap::kRegAbnormal2Delay));
        b[k++] = char(registerLow(datamap::kRegStopDelay));
        // The two voltages take two bytes each between the single-byte fields, so k has to move by
        // 2 here.
        putU16(b, k, registerValue(datamap::kRegOverVoltage));
        k += 2;
        putU16(b, k, registerValue(datamap::kRegUnderVoltage));
        k += 2;
        b[k++] = char(registerLow(datamap::kRegAcSystem));
        b[k++] = char(registerLow(datamap::kRegPriority));
        break;
    default:
        break;
    }
    // CRC over everything before it, high byte first.
    const quint16 c = crc::compute(b.constData(), n - 2);
    putU16(b, n - 2, c);
    return b;
}

// --- faults ----------------------------------------------------------------------

void ControllerModel::addFault(Fault fault, RequestKind on, int count)
{
    if (fault == Fault::None || on == RequestKind::Invalid || count == 0)
        return;
    // A negative count means that the rule never runs out; a count of 0 was turned away above.
    m_faults.append({fault, on, count < 0 ? kForever : count});
}

void ControllerModel::clearFaults()
{
    m_faults.clear();
}

ControllerModel::Fault ControllerModel::takeFault(RequestKind kind)
{
    // Rules are tried in the order they were added and the first match wins. A later rule for the
    // same kind waits until the earlier one is used up.
    for (int i = 0; i < m_faults.size(); ++i) {
        FaultRule &rule = m_faults[i];
        if (rule.on != RequestKind::Any && rule.on != kind)
            continue;
        // Copied before the removal, because `rule` refers into the list and is no longer valid
        // after removeAt.
        const Fault fault = rule.fault;
        // A rule added with count 2 goes from 2 to 1 to 0 over two matching requests and is then
        // removed.
        if (rule.remaining != kForever && --rule.remaining == 0)
            m_faults.removeAt(i);
        return fault;
    }
    return Fault::None;
}

// Changes either the bytes or the timing of a finished reply. The tests on n are needed because an
// override may be empty or very short.
void ControllerModel::spoil(Reply &reply, const QByteArray &request)
{
    QByteArray &b = reply.bytes;
    const int n = int(b.size());
    switch (reply.fault) {
    case Fault::None:
        break;
    case Fault::Silent:
        b.clear();
        break;
    case Fault::BadCrc:
        if (n > 0)
            b[n - 1] = char(quint8(b[n - 1]) ^ 0xFF);
        break;
    // Puts the low byte first, the order standard Modbus uses.
    case Fault::SwappedCrc:
        if (n >= 2)
            std::swap(b[n - 2], b[n - 1]);
        break;
    case Fault::Short:
        b.chop(1);
        break;
    // The frame itself stays intact, its CRC included; only the extra zero byte makes the length
    // wrong.
    case Fault::Long:
        b.append('\0');
        break;
    // A write echo is changed in its last byte, a block reply in its first data byte. The CRC is
    // not computed again, so it no longer fits in either case.
    case Fault::WrongEcho:
        if (!isBlock(reply.kind)) {
            if (n > 0)
                b[n - 1] = char(quint8(b[n - 1]) ^ 0xFF);
        } else if (n > datamap::kDataStart) {
            b[datamap::kDataStart] = char(quint8(b[datamap::kDataStart]) ^ 0x01);
        }
        break;
    // The bytes stay as they are; only the start of the answer moves, by a time that differs
    // between reads and writes.
    case Fault::Late:
        reply.startDelay = isBlock(reply.kind) ? linetiming::kLateAfterRead : linetiming::kLateAfterWrite;
        break;
    case Fault::Trickle: {
        // Stretch the answer past the window the tool waits for it, so that it
        // is still incomplete when the window closes.
        using namespace std::chrono;
        const milliseconds window =
            isBlock(reply.kind) ? datamap::kBlocks[blockOf(reply.kind)].window : milliseconds{500};
        const nanoseconds span = window + milliseconds{50};
        nanoseconds interval = linetiming::kTrickleInterval;
        // Rounded up, so that n intervals together reach the span. An echo of 8 bytes has a span
        // of 500 + 50 ms and needs at least 68.75 ms per byte. Without bytes the division is
        // skipped.
        if (n > 0)
            interval = std::max<nanoseconds>(interval, (span + nanoseconds{n - 1}) / n);
        reply.byteInterval = interval;
        break;
    }
    case Fault::Gone:
        b.clear();
        reply.lineGone = true;
        break;
    case Fault::Echo:
        // A write is answered with its own request anyway, so this fault shows only on block
        // reads.
        b = request;
        break;
    case Fault::WrongSpeed: {
        // Each character the receiver takes in spans about two that were
        // sent: it starts at the first falling edge and samples bits of both.
        // Half as many bytes and one more, which no frame of the tool has.
        QByteArray seen;
        for (int i = 0; i < n; i += 2) {
            const quint8 first = quint8(b[i]);
            // The last byte of an odd count is paired with 0xFF, all ones like an idle line.
            const quint8 second = i + 1 < n ? quint8(b[i + 1]) : quint8(0xFF);
            // Bits 1 to 4 of the first byte become bits 0 to 3, bits 1 to 3 of the second become
            // bits 4 to 6, and bit 7 is set. The pair 0x01 0x03 gives 0x00 | 0x10 | 0x80 = 0x90.
            seen.append(char(quint8((first >> 1 & 0x0F) | (second << 3 & 0x70) | 0x80)));
        }
        // The one byte more: an echo of 8 bytes turns into 4 + 1 = 5.
        seen.append(char(0xFE));
        b = seen;
        break;
    }
    // The counter lets this spoil only every second reply the fault applies to, so a repeated
    // request can get through. It also counts a reply without bytes.
    case Fault::Noise:
        // One bit in the middle of the frame: the CRC no longer holds (an
        // echo differs there).
        if (m_noiseHits++ % 2 == 0 && n > 0)
            b[n / 2] = char(quint8(b[n / 2]) ^ 0x10);
        break;
    }
}

QString ControllerModel::faultName(Fault fault)
{
    for (const auto &f : kFaultNames) {
        if (f.fault == fault)
            return QString::fromLatin1(f.name);
    }
    return QStringLiteral("none");
}

std::optional<ControllerModel::Fault> ControllerModel::faultFromName(const QString &name)
{
    for (const auto &f : kFaultNames) {
        // Case is ignored, so \"BAD-CRC\" finds BadCrc.
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.fault;
    }
    return std::nullopt;
}

QString ControllerModel::requestKindName(RequestKind kind)
{
    for (const auto &k : kKindNames) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    // RequestKind::Invalid has no row in the table and ends here; requestKindFromName does not
    // accept \"invalid\" in return.
    return QStringLiteral("invalid");
}

std::optional<ControllerModel::RequestKind> ControllerModel::requestKindFromName(const QString &name)
{
    for (const auto &k : kKindNames) {
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    }
    return std::nullopt;
}

QStringList ControllerModel::faultNames()
{
    QStringList names;
    for (const auto &f : kFaultNames)
        names << QString::fromLatin1(f.name);
    return names;
}

QStringList ControllerModel::requestKindNames()
{
    QStringList names;
    for (const auto &k : kKindNames)
        names << QString::fromLatin1(k.name);
    return names;
}

// --- time and live state --------------------------------------------------------------

qint64 ControllerModel::nowMs() const
{
    // Real time plus what advanceBy has added. The offset only grows, since advanceBy ignores
    // times of zero or less.
    return m_clock.elapsed() + m_offsetMs;
}

void ControllerModel::setFrozen(bool frozen)
{
    // Without this return a repeated setFrozen(false) would move m_stepMs to now and drop the time
    // not yet stepped.
    if (frozen == m_frozen)
        return;
    if (frozen)
        update(); // bring the state up to date, then hold it
    // Set only after the update above, which would return at once if the flag were already up.
    m_frozen = frozen;
    // Going live again starts counting from now, not from when it was frozen.
    m_stepMs = nowMs();
}

void ControllerModel::advanceBy(milliseconds time)
{
    // While frozen the offset still grows but nothing is stepped, and going live again sets
    // m_stepMs to the present, so time added in that state never reaches step().
    if (time.count() > 0)
        m_offsetMs += time.count();
    update();
}

void ControllerModel::setSourceLevel(int source, int volts)
{
    if (source < 1 || source > 2)
        return;
    // The seconds already past are stepped with the old level before the new one takes over.
    update();
    m_level[source - 1] = std::clamp(volts, 0, datamap::kMaxRegisterValue);
    // A frozen model stores the level but keeps its voltages; they follow once it runs again.
    if (!m_frozen)
        computeVoltages(nowMs());
}

void ControllerModel::update()
{
    if (m_frozen)
        return;
    const qint64 now = nowMs();
    // After two idle hours, 7200 s, m_stepMs jumps to 3600 s before now: the last hour is stepped
    // and the first is dropped.
    if ((now - m_stepMs) / 1000 > kMaxCatchUpSteps)
        m_stepMs = now - kMaxCatchUpSteps * 1000;
    // Only whole seconds are stepped and the rest waits for the next call. At 2500 ms behind, two
    // steps run and 500 ms remain.
    while (m_stepMs + 1000 <= now) {
        m_stepMs += 1000;
        // Must come before step(), which judges the sources by the voltages of that second.
        computeVoltages(m_stepMs);
        step();
    }
    // The voltages follow the present moment between the steps too, while source states and
    // counters keep the result of the last whole second.
    computeVoltages(now);
}

void ControllerModel::computeVoltages(qint64 ms)
{
    using F = datamap::MeasurementBlock::Field;
    // A few volts of slow movement, different on every phase.
    const double t = double(ms) / 1000.0;
    // The two waves add up to at most 2 + 1 = 3 V either way, so a level of 220 stays within 217
    // to 223.
    const auto wobble = [t](double offset) {
        return 2.0 * std::sin(2.0 * M_PI * t / 13.0 + offset) + 1.0 * std::sin(2.0 * M_PI * t / 4.3 + 2.0 * offset);
    };
    const auto volts = [](int level, double delta) {
        // A dead source reads exactly 0, without the movement.
        if (level <= 0)
            return quint16(0);
        return quint16(std::clamp(qRound(level + delta), 0, datamap::kMaxRegisterValue));
    };
    for (int s = 0; s < 2; ++s) {
        // Needs the three phase fields of each source to follow one another in the Field enum.
        const int first = s == 0 ? F::Ua1 : F::Ua2;
        for (int p = 0; p < 3; ++p)
            m_voltage[first + p] = volts(m_level[s], wobble(0.7 * p + 2.3 * s));
        m_voltage[s == 0 ? F::CloseVoltage1 : F::CloseVoltage2] = volts(m_level[s], 0.6 * wobble(1.1 + 2.9 * s));
    }
}

quint8 ControllerModel::judgeSource(int s) const
{
    using F = datamap::MeasurementBlock::Field;
    const int first = s == 0 ? F::Ua1 : F::Ua2;
    // Single phase, two wire: only phase A is there.
    const int phases = registerValue(datamap::kRegAcSystem) == 0 ? 1 : 3;
    const int over = registerValue(datamap::kRegOverVoltage);
    const int under = registerValue(datamap::kRegUnderVoltage);
    // The result is 0 for undervoltage, 1 for normal and 2 for overvoltage.
    quint8 state = 1;
    for (int p = 0; p < phases; ++p) {
        const int v = m_voltage[first + p];
        // One low phase decides at once, even after a phase that was too high. The limits
        // themselves are normal: with 172 and 264, both 172 V and 264 V count as state 1.
        if (v < under)
            return 0;
        if (v > over)
            state = 2;
    }
    return state;
}

bool ControllerModel::sourceUsable(int s) const
{
    // Normal now is not enough; the source must have been so for kNormalDelaySeconds steps in a
    // row, as one abnormal step sets the counter back to 0.
    return m_sourceState[s] == 1 && m_normalFor[s] >= kNormalDelaySeconds;
}

void ControllerModel::step()
{
    // Both sources are judged and counted first, because the generator and the transfer below
    // compare them.
    for (int s = 0; s < 2; ++s) {
        m_sourceState[s] = judgeSource(s);
        if (m_sourceState[s] == 1) {
            m_normalFor[s] = std::min(m_normalFor[s] + 1, kCounterCap);
            m_abnormalFor[s] = 0;
        } else {
            m_abnormalFor[s] = std::min(m_abnormalFor[s] + 1, kCounterCap);
            m_normalFor[s] = 0;
        }
        // Counts down while a returned source proves itself.
        m_normalDelay[s] = m_sourceState[s] == 1 && m_normalFor[s] < kNormalDelaySeconds
                               ? quint8(kNormalDelaySeconds - m_normalFor[s])
                               : 0;
    }

    // Overvoltage counts as abnormal just like undervoltage: every state but 1 does.
    const bool bothAbnormal = m_sourceState[0] != 1 && m_sourceState[1] != 1;
    m_bothAbnormalFor = bothAbnormal ? std::min(m_bothAbnormalFor + 1, kCounterCap) : 0;
    if (bothAbnormal && m_bothAbnormalFor >= kGeneratorStartSeconds) {
        m_generatorStart = 1;
        // The stop delay starts from 0 again. A later spell with both sources abnormal that is
        // shorter than the start time only pauses this count.
        m_generatorStopFor = 0;
    } else if (m_generatorStart == 1 && !bothAbnormal) {
        // The generator runs on for the stop delay once a source is back.
        if (++m_generatorStopFor >= int(registerValue(datamap::kRegStopDelay)))
            m_generatorStart = 0;
    }
    // The seconds left until the generator starts; 0 while a source is normal or the generator
    // already runs.
    m_startDelay =
        bothAbnormal && m_generatorStart != 1 ? quint8(std::max(0, kGeneratorStartSeconds - m_bothAbnormalFor)) : 0;

    // Comes last, so that the transfer sees the states and counters of this very second. In manual
    // mode the step leaves the switch where it is.
    if (m_manualMode == 0)
        automaticTransfer();
}

void ControllerModel::automaticTransfer()
{
    const int priority = registerLow(datamap::kRegPriority);
    const int main = priority == 3 ? 0 : priority == 2 ? 1 : -1;
    const int closed = m_switchState[0] == 0 ? 0 : m_switchState[1] == 0 ? 1 : -1;

    const auto abnormalDelay = [this](int s) {
        // Read from the register at each use, so a newly written delay counts from the next step.
        return int(registerLow(s == 0 ? datamap::kRegAbnormal1Delay : datamap::kRegAbnormal2Delay));
    };

    int target = closed;
    // A usable main source wins even while the other one is fine, so the switch returns to it
    // without waiting for a failure.
    if (main >= 0 && sourceUsable(main)) {
        target = main;
    } else if (closed < 0 || (m_sourceState[closed] != 1 && m_abnormalFor[closed] >= abnormalDelay(closed))) {
        // The source in use has been abnormal for its delay (or the switch is
        // open): close onto the other one if it is good. Otherwise stay.
        for (int s = 0; s < 2; ++s) {
            if (s != closed && sourceUsable(s)) {
                target = s;
                break;
            }
        }
    }
    if (target >= 0 && target != closed)
        closeOnto(target);
}

void ControllerModel::closeOnto(int s)
{
    // Closing one switch opens the other in the same call, so a transfer never leaves both closed.
    m_switchState[s] = 0;
    m_switchState[1 - s] = 1;
}

// --- fields ------------------------------------------------------------------------

quint16 ControllerModel::voltage(datamap::MeasurementBlock::Field field)
{
    update();
    return field >= 0 && field < datamap::MeasurementBlock::FieldCount ? m_voltage[field] : 0;
}

void ControllerModel::setVoltage(datamap::MeasurementBlock::Field field, quint16 raw)
{
    // A running model computes the phase and close voltages again at each update(), so a raw value
    // for one of them holds only while the model is frozen.
    if (field >= 0 && field < datamap::MeasurementBlock::FieldCount)
        m_voltage[field] = raw;
}

datamap::StatusBlock ControllerModel::status()
{
    update();
    // Goes through the block bytes, so the caller sees what a read of block 1 would carry.
    // Overrides are not consulted.
    return datamap::decodeStatus(buildBlock(1));
}

void ControllerModel::setManualMode(quint8 value)
{
    m_manualMode = value;
}

void ControllerModel::setSourceState(int source, quint8 value)
{
    // Sources are counted from 1, and other numbers are ignored. The next step() judges the source
    // again, so the value lasts only while frozen.
    if (source >= 1 && source <= 2)
        m_sourceState[source - 1] = value;
}

void ControllerModel::setSwitchState(int source, quint8 value)
{
    // Sets this one switch and leaves the other alone, unlike closeOnto, so both can be made
    // closed or open at once.
    if (source >= 1 && source <= 2)
        m_switchState[source - 1] = value;
}

void ControllerModel::setGeneratorStart(quint8 value)
{
    m_generatorStart = value;
}

void ControllerModel::setSoftwareVersion(quint8 value)
{
    m_softwareVersion = value;
}

datamap::DelayBlock ControllerModel::delays()
{
    update();
    return datamap::decodeDelay(buildBlock(2));
}

void ControllerModel::setNormalDelay(int source, quint8 seconds)
{
    // Overwritten by the next step() of a running model, as is the value given to setStartDelay.
    if (source >= 1 && source <= 2)
        m_normalDelay[source - 1] = seconds;
}

void ControllerModel::setStartDelay(quint8 seconds)
{
    m_startDelay = seconds;
}

quint16 ControllerModel::registerValue(quint16 reg) const
{
    // An unknown register reads as 0, which cannot be told from a stored 0.
    if (reg < kFirstRegister || reg > kLastRegister)
        return 0;
    return m_registers[reg - kFirstRegister];
}

void ControllerModel::setRegister(quint16 reg, quint16 value)
{
    // Writes outside the range are dropped without notice; the value itself is not limited.
    if (reg >= kFirstRegister && reg <= kLastRegister)
        m_registers[reg - kFirstRegister] = value;
}

void ControllerModel::setReplyOverride(int block, const QByteArray &bytes)
{
    // Stays in force for every read of the block until cleared. Empty bytes are an override too
    // and make the reply empty.
    if (block >= 0 && block < int(m_overrides.size()))
        m_overrides[block] = bytes;
}

void ControllerModel::clearReplyOverride(int block)
{
    // Resetting the optional, not emptying its bytes, is what brings back the reply built from the
    // state.
    if (block >= 0 && block < int(m_overrides.size()))
        m_overrides[block].reset();
}

void ControllerModel::clearRecords()
{
    // Forgets only the lists; the registers and switches that the recorded commands changed keep
    // their values.
    m_registerWrites.clear();
    m_coilActions.clear();
}
