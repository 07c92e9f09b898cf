// SPDX-License-Identifier: MIT
#include "clioutput.h"

#include "csvfile.h"
#include "frameverdict.h"
#include "parameterset.h"
#include "sessionrecords.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

namespace clioutput {

namespace {

// Holds no state and is never created: it lends the free functions here a tr() with the context
// "CliText". The QT_TRANSLATE_NOOP entries in the tables below name the same context, and a
// different name there would leave those texts untranslated.
class CliText
{
    Q_DECLARE_TR_FUNCTIONS(CliText)
};

// Encodes the text and its newline together and hands them over in one fwrite. A text with
// newlines inside, such as readingText gives, goes out as several lines with a single flush at the
// end.
void write(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // A stdout connected to a pipe is normally block buffered, so without this a reader would get
    // rows late and in bunches.
    std::fflush(stream);
}

// The status bits in the session log's order, with their names.
struct Bit
{
    // The key goes to JSON as it stands. The name is only marked for translation, so it must pass
    // through CliText::tr when it is shown. The value is a plain function pointer, which works
    // because the lambdas in the table capture nothing.
    const char *key;
    const char *name;
    bool (*value)(const datamap::StatusBlock &);
};
// clang-format off
const Bit kBits[] = {
    {"source_1_normal",        QT_TRANSLATE_NOOP("CliText", "Ⅰ路正常"),   [](const datamap::StatusBlock &s) { return s.Source1State == 1; }},
    {"source_1_over_voltage",  QT_TRANSLATE_NOOP("CliText", "Ⅰ路过压"),   [](const datamap::StatusBlock &s) { return s.Source1State == 2; }},
    {"source_1_under_voltage", QT_TRANSLATE_NOOP("CliText", "Ⅰ路欠压"),   [](const datamap::StatusBlock &s) { return s.Source1State == 0; }},
    {"source_2_normal",        QT_TRANSLATE_NOOP("CliText", "Ⅱ路正常"),   [](const datamap::StatusBlock &s) { return s.Source2State == 1; }},
    {"source_2_over_voltage",  QT_TRANSLATE_NOOP("CliText", "Ⅱ路过压"),   [](const datamap::StatusBlock &s) { return s.Source2State == 2; }},
    {"source_2_under_voltage", QT_TRANSLATE_NOOP("CliText", "Ⅱ路欠压"),   [](const datamap::StatusBlock &s) { return s.Source2State == 0; }},
    {"switch_1_closed",        QT_TRANSLATE_NOOP("CliText", "Ⅰ路开关合闸"), [](const datamap::StatusBlock &s) { return s.Switch1State == 0; }},
    {"switch_2_closed",        QT_TRANSLATE_NOOP("CliText", "Ⅱ路开关合闸"), [](const datamap::StatusBlock &s) { return s.Switch2State == 0; }},
    {"automatic",              QT_TRANSLATE_NOOP("CliText", "自动"),      [](const datamap::StatusBlock &s) { return s.ManualMode == 0; }},
    {"manual",                 QT_TRANSLATE_NOOP("CliText", "手动"),      [](const datamap::StatusBlock &s) { return s.ManualMode != 0; }},
    {"source_1_main",          QT_TRANSLATE_NOOP("CliText", "Ⅰ路主用"),   [](const datamap::StatusBlock &s) { return s.Priority == 3; }},
    {"source_2_main",          QT_TRANSLATE_NOOP("CliText", "Ⅱ路主用"),   [](const datamap::StatusBlock &s) { return s.Priority == 2; }},
    {"generator_start",        QT_TRANSLATE_NOOP("CliText", "发电机启动"), [](const datamap::StatusBlock &s) { return s.GeneratorStart == 1; }},
};
// Indexed like MeasurementBlock::value: 0 and 1 are the closing voltages, 2 to 4 the phases of
// source 1, 5 to 7 those of source 2. readingObject runs up to FieldCount, so each field needs its
// entry here.
const char *const kMeasurementKeys[] = {"close_voltage_1", "close_voltage_2", "ua_1", "ub_1", "uc_1", "ua_2", "ub_2", "uc_2"};
// In the order of Parameters::Field, which is the index; a new field needs an entry at the same
// place here and in kParameterNames.
const char *const kParameterKeys[] = {"abnormal_1_delay", "abnormal_2_delay", "stop_delay", "over_voltage",
                                      "under_voltage", "ac_system", "priority"};
const char *const kParameterNames[] = {
    QT_TRANSLATE_NOOP("CliText", "Ⅰ路异常延时"), QT_TRANSLATE_NOOP("CliText", "Ⅱ路异常延时"),
    QT_TRANSLATE_NOOP("CliText", "停机延时"),    QT_TRANSLATE_NOOP("CliText", "过压值"),
    QT_TRANSLATE_NOOP("CliText", "欠压值"),      QT_TRANSLATE_NOOP("CliText", "交流制式"),
    QT_TRANSLATE_NOOP("CliText", "优先级")};
// Indexed like CorrectionBlock::value. The JSON and CSV keys are built from these labels too, so
// changing one changes a key that scripts may read.
const char *const kCorrectionLabels[] = {"1A", "1B", "1C", "2A", "2B", "2C"};
// clang-format on

QString yesNo(bool b)
{
    return b ? CliText::tr("是") : CliText::tr("否");
}

} // namespace

void out(const QString &line)
{
    write(stdout, line);
}

void err(const QString &line)
{
    write(stderr, line);
}

// Compact form has no line breaks, and a newline within a string is escaped, so an object stays on
// one line as --json promises.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Takes the session log's own format, so a time in the JSON and frame output reads the same as one
// in the log.
QString isoTime(const QDateTime &time)
{
    return SessionRecords::isoTime(time);
}

// --- live values ---------------------------------------------------------------------------

QJsonObject readingObject(const QDateTime &time, const PollReading &r)
{
    QJsonObject o{{QStringLiteral("time"), isoTime(time)}};
    // Keys and values are paired by index alone.
    for (int i = 0; i < datamap::MeasurementBlock::FieldCount; ++i)
        o.insert(QLatin1String(kMeasurementKeys[i]), r.measurement.value[size_t(i)]);
    o.insert(QStringLiteral("normal_1_delay"), r.delay.Normal1Delay);
    o.insert(QStringLiteral("normal_2_delay"), r.delay.Normal2Delay);
    o.insert(QStringLiteral("start_delay"), r.delay.StartDelay);
    // Each source state becomes three booleans, of which at most one is true: state 2 sets only
    // the over-voltage one, and a state outside 0 to 2 leaves all three false.
    for (const Bit &b : kBits)
        o.insert(QLatin1String(b.key), b.value(r.status));
    // The version is held in tenths: 15 is written as the number 1.5.
    o.insert(QStringLiteral("version"), r.status.SoftwareVersion / 10.0);
    return o;
}

// Header and row both come from SessionRecords, so their columns have to be kept in step there and
// not here.
QString readingCsvHeader()
{
    return SessionRecords::sessionHeader();
}

QString readingCsvRow(const QDateTime &time, const PollReading &reading)
{
    return SessionRecords::sessionRow(time, reading);
}

QString readingText(const PollReading &r)
{
    const auto &m = r.measurement.value;
    QStringList lines;
    lines << CliText::tr("Ⅰ路电压 A/B/C：%1 / %2 / %3 V").arg(m[2]).arg(m[3]).arg(m[4])
          << CliText::tr("Ⅱ路电压 A/B/C：%1 / %2 / %3 V").arg(m[5]).arg(m[6]).arg(m[7])
          << CliText::tr("合闸电压 Ⅰ/Ⅱ：%1 / %2 V").arg(m[0]).arg(m[1])
          << CliText::tr("Ⅰ路正常延时：%1 s").arg(r.delay.Normal1Delay)
          << CliText::tr("Ⅱ路正常延时：%1 s").arg(r.delay.Normal2Delay)
          << CliText::tr("启动延时：%1 s").arg(r.delay.StartDelay);
    // Lists each bit with yes or no, also those that are off, whereas readingTextRow names only
    // the ones that are on.
    for (const Bit &b : kBits)
        lines << CliText::tr("%1：%2").arg(CliText::tr(b.name), yesNo(b.value(r.status)));
    lines << CliText::tr("软件版本：%1").arg(versionText(r.status.SoftwareVersion));
    return lines.join(u'\n');
}

// Condenses a reading to one line: the time without its date, the voltages, the delays, the names
// of the bits that are set and the version.
QString readingTextRow(const QDateTime &time, const PollReading &r)
{
    const auto &m = r.measurement.value;
    QStringList on;
    for (const Bit &b : kBits) {
        if (b.value(r.status))
            on << CliText::tr(b.name);
    }
    // Each arg() call fills the lowest numbered marker still left, so the calls must follow the
    // numbers: the time takes %1, m[2] takes %2 and the version %14. A translation may move the
    // markers about but must keep their numbers.
    return CliText::tr("%1  Ⅰ %2/%3/%4 V  Ⅱ %5/%6/%7 V  合闸 %8/%9 V  延时 %10/%11/%12 s  %13  版本 %14")
        .arg(time.toString(QStringLiteral("HH:mm:ss")))
        .arg(m[2])
        .arg(m[3])
        .arg(m[4])
        .arg(m[5])
        .arg(m[6])
        .arg(m[7])
        .arg(m[0])
        .arg(m[1])
        .arg(r.delay.Normal1Delay)
        .arg(r.delay.Normal2Delay)
        .arg(r.delay.StartDelay)
        .arg(on.join(u' '))
        .arg(versionText(r.status.SoftwareVersion));
}

// --- parameters and corrections ------------------------------------------------------------

Parameters Parameters::fromBlock(const datamap::ParameterBlock &b)
{
    // Decoding stops at a limit that overflows: what follows it is not known.
    Parameters p;
    // The three delays are taken in any case; the other four start as unread and are filled only
    // as far as decoding got.
    p.value = {b.Abnormal1Delay, b.Abnormal2Delay, b.StopDelay, -1, -1, -1, -1};
    if (b.OverVoltage)
        p.value[OverVoltage] = *b.OverVoltage;
    // UnderVoltage is dereferenced without a test of its own, so complete() has to imply that it
    // is set. With an over-voltage of 264 and an incomplete block, the last four values are 264,
    // -1, -1, -1.
    if (b.complete()) {
        p.value[UnderVoltage] = *b.UnderVoltage;
        p.value[AcSystem] = b.AcSystem;
        p.value[Priority] = b.Priority;
    }
    return p;
}

// The field must be from 0 to Count - 1; the table is indexed without a check, as it is in
// parameterName.
QString parameterKey(int field)
{
    return QLatin1String(kParameterKeys[field]);
}

// The table holds source texts, and the translation is looked up at each call, so it follows the
// translator installed at that moment.
QString parameterName(int field)
{
    return CliText::tr(kParameterNames[field]);
}

// Maps the controller's code to a stable key. The -1 of an unread priority ends up as "unknown",
// together with any code outside 1 to 3.
QString priorityKey(int code)
{
    switch (code) {
    case 3:
        return QStringLiteral("source_1_main");
    case 2:
        return QStringLiteral("source_2_main");
    case 1:
        return QStringLiteral("none");
    default:
        return QStringLiteral("unknown");
    }
}

QString parameterValueText(int field, int value)
{
    // Tested before the field is looked at, so that an unread value never gets a unit: -1 does not
    // become "-1 V".
    if (value < 0)
        return CliText::tr("无法读取");
    switch (field) {
    case Parameters::Abnormal1Delay:
    case Parameters::Abnormal2Delay:
    case Parameters::StopDelay:
        return CliText::tr("%1 s").arg(value);
    case Parameters::OverVoltage:
    case Parameters::UnderVoltage:
        return CliText::tr("%1 V").arg(value);
    case Parameters::AcSystem:
        // The parameter screen's list.
        if (value == 0)
            return QCoreApplication::translate("ParameterScreen", "单相2线");
        if (value == 1)
            return QCoreApplication::translate("ParameterScreen", "3相4线");
        // An index outside the list leaves the switch and is shown with its number by the last
        // line, so 5 appears as unknown (5).
        break;
    // These texts are looked up in the ParameterScreen context, where the source text is part of
    // the key. They are written with the letter I, unlike the Ⅰ in kBits, and changing a character
    // would miss the translation.
    case Parameters::Priority:
        if (value == 3)
            return QCoreApplication::translate("ParameterScreen", "I路主用");
        if (value == 2)
            return QCoreApplication::translate("ParameterScreen", "II路主用");
        if (value == 1)
            return QCoreApplication::translate("ParameterScreen", "无主用");
        break;
    default:
        break;
    }
    return CliText::tr("未知（%1）").arg(value);
}

// Lowers the label's case for the key: field 4, "2B", gives "correction_2b".
QString correctionKey(int field)
{
    return QStringLiteral("correction_") + QString::fromLatin1(kCorrectionLabels[field]).toLower();
}

QString correctionLabel(int field)
{
    return QLatin1String(kCorrectionLabels[field]);
}

// An unread parameter stays in the object as -1, while a correction that was not decoded has no
// key at all, so a reader must test for the two differently.
QJsonObject parametersObject(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections)
{
    QJsonObject o;
    for (int i = 0; i < Parameters::Count; ++i)
        o.insert(parameterKey(i), p.value[size_t(i)]);
    // The code itself is already under "priority"; this adds it as a word, so a reader need not
    // know the codes.
    o.insert(QStringLiteral("priority_name"), priorityKey(p.value[Parameters::Priority]));
    if (corrections) {
        // Only the first `decoded` entries count as read. With decoded at 4, the keys end at
        // correction_2a.
        for (int i = 0; i < corrections->decoded; ++i)
            o.insert(correctionKey(i), corrections->value[size_t(i)]);
    }
    return o;
}

QString parametersText(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections)
{
    QStringList lines;
    for (int i = 0; i < Parameters::Count; ++i)
        lines << CliText::tr("%1：%2").arg(parameterName(i), parameterValueText(i, p.value[size_t(i)]));
    // No block at all is said in words; a block that was decoded in part lists just the values it
    // has.
    if (corrections) {
        QStringList values;
        for (int i = 0; i < corrections->decoded; ++i)
            values << QStringLiteral("%1 %2").arg(correctionLabel(i)).arg(corrections->value[size_t(i)]);
        lines << CliText::tr("校正值：%1").arg(values.join(QStringLiteral("  ")));
    } else {
        lines << CliText::tr("校正值：未读到");
    }
    return lines.join(u'\n');
}

// Returns the header and its one row together, separated by a newline. Nothing is quoted, which
// works because the cells are fixed keys, whole numbers or empty.
QString parametersCsv(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections)
{
    QStringList keys;
    QStringList values;
    for (int i = 0; i < Parameters::Count; ++i) {
        keys << parameterKey(i);
        values << QString::number(p.value[size_t(i)]);
    }
    // Runs over all the fields and not just the decoded ones, so the columns stay the same from
    // call to call. A correction that was not read leaves an empty cell, while an unread parameter
    // is written as -1.
    for (int i = 0; i < datamap::CorrectionBlock::FieldCount; ++i) {
        keys << correctionKey(i);
        values << (corrections && i < corrections->decoded ? QString::number(corrections->value[size_t(i)])
                                                           : QString());
    }
    return keys.join(u',') + u'\n' + values.join(u',');
}

// --- frames --------------------------------------------------------------------------------

QString verdictKey(const LineFrame &f)
{
    using V = frameverdict::Verdict;
    // For a wrong length or silence the frame's kind picks the key, not which of the two verdicts
    // it carries: WrongLength on an echo frame still gives "echo_wrong_length".
    const bool echo = f.kind == LineFrame::Kind::Echo;
    switch (f.verdict) {
    case V::Good:
        return QStringLiteral("good");
    case V::CrcWrong:
        return QStringLiteral("crc_wrong");
    case V::CrcSwapped:
        return QStringLiteral("crc_swapped");
    case V::WrongLength:
    case V::EchoWrongLength:
        return echo ? QStringLiteral("echo_wrong_length") : QStringLiteral("wrong_length");
    case V::Silent:
    case V::EchoSilent:
        return echo ? QStringLiteral("echo_silent") : QStringLiteral("silent");
    case V::EchoConfirmed:
        return QStringLiteral("echo_confirmed");
    case V::EchoDiffers:
        return QStringLiteral("echo_differs");
    case V::None:
        break;
    }
    // Reached by frames without a verdict. Every kind but Leftover is called a request here.
    return f.kind == LineFrame::Kind::Leftover ? QStringLiteral("leftover") : QStringLiteral("request");
}

QString frameText(const LineFrame &f)
{
    // A sent frame has no delay since a request, and a negative value means that none is known;
    // both show a dash, padded to four places to keep the columns aligned.
    const QString since = f.sent() || f.sinceRequestMs < 0 ? QStringLiteral("-") : QString::number(f.sinceRequestMs);
    return QStringLiteral("%1  %2  %3  %4  %5  %6")
        .arg(LineFrameText::time(f.wallMs), since.rightJustified(4), LineFrameText::direction(f))
        .arg(f.length(), 2)
        .arg(LineFrameText::verdict(f), LineFrameText::bytes(f));
}

QJsonObject frameObject(const LineFrame &f)
{
    QJsonObject o{{QStringLiteral("time"), isoTime(QDateTime::fromMSecsSinceEpoch(f.wallMs))},
                  {QStringLiteral("direction"), f.sent() ? QStringLiteral("tx") : QStringLiteral("rx")},
                  {QStringLiteral("length"), f.length()},
                  {QStringLiteral("verdict"), verdictKey(f)},
                  {QStringLiteral("bytes"), LineFrameText::hex(f.bytes)}};
    // The key is left out when there is no delay to give, so a reader never meets a negative one.
    // A delay of 0 is kept.
    if (!f.sent() && f.sinceRequestMs >= 0)
        o.insert(QStringLiteral("since_request_ms"), f.sinceRequestMs);
    return o;
}

QString frameCsvHeader()
{
    return QStringLiteral("time,since_request_ms,direction,length,verdict,bytes");
}

// The cells must stay in the order of frameCsvHeader. A missing delay becomes an empty cell,
// because dropping it would shift the later columns, and no cell may contain a comma since nothing
// is quoted.
QString frameCsvRow(const LineFrame &f)
{
    return QStringList{isoTime(QDateTime::fromMSecsSinceEpoch(f.wallMs)),
                       f.sent() || f.sinceRequestMs < 0 ? QString() : QString::number(f.sinceRequestMs),
                       f.sent() ? QStringLiteral("tx") : QStringLiteral("rx"),
                       QString::number(f.length()),
                       verdictKey(f),
                       LineFrameText::hex(f.bytes)}
        .join(u',');
}

// --- diagnosis -----------------------------------------------------------------------------

QString causeKey(LineDiagnosis::Cause cause)
{
    using C = LineDiagnosis::Cause;
    // Without a default, a compiler can warn when a cause is added and has no key here. A value
    // outside the enumeration falls through to the empty string.
    switch (cause) {
    case C::Found:
        return QStringLiteral("found");
    case C::NoAnswer:
        return QStringLiteral("no_answer");
    case C::Echo:
        return QStringLiteral("echo");
    case C::ModbusDevice:
        return QStringLiteral("modbus_device");
    case C::WrongSpeed:
        return QStringLiteral("wrong_speed");
    case C::NoisyLine:
        return QStringLiteral("noisy_line");
    case C::PortFailed:
        return QStringLiteral("port_failed");
    case C::NotOpen:
        return QStringLiteral("not_open");
    case C::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

QJsonObject findingObject(const LineDiagnosis::Finding &f)
{
    QJsonObject o{{QStringLiteral("cause"), causeKey(f.cause)},
                  {QStringLiteral("good"), f.good},
                  {QStringLiteral("bad"), f.bad},
                  {QStringLiteral("sentence"), LineDiagnosis::sentence(f)}};
    // A negative version or round trip means there is none, and its key is then left out; 0 counts
    // as a value. The version is in tenths, as in readingObject.
    if (f.version >= 0)
        o.insert(QStringLiteral("version"), f.version / 10.0);
    if (f.roundTripMs >= 0)
        o.insert(QStringLiteral("round_trip_ms"), f.roundTripMs);
    return o;
}

} // namespace clioutput
