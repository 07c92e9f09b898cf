// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"
#include "linediagnosis.h"
#include "lineevent.h"
#include "lineframe.h"
#include "pollreading.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

// What ksw560m-cli prints. Human text goes through Linguist (Chinese, or
// English outside a Chinese locale); --json (one object a line) and --csv
// use stable English keys that never change with the language.
namespace clioutput {

enum class Format { Text, Json, Csv };

// Standard output, a line at a time and flushed at once, so a pipe sees each
// row as it comes; in UTF-8.
void out(const QString &line);
void err(const QString &line);
QString json(const QJsonObject &object);

// --- live values ---------------------------------------------------------------------------
QJsonObject readingObject(const QDateTime &time, const PollReading &reading);
QString readingCsvHeader();
QString readingCsvRow(const QDateTime &time, const PollReading &reading);
// Every value on a line of its own, the status bits by name.
QString readingText(const PollReading &reading);
// One line per tick for --watch.
QString readingTextRow(const QDateTime &time, const PollReading &reading);

// --- parameters and corrections ------------------------------------------------------------
// The seven parameters as the controller holds them: the priority as its code
// (3 source Ⅰ main, 2 source Ⅱ main, 1 none), the AC system as the list's index;
// -1 for a value that could not be read (after a voltage limit that overflows).
struct Parameters
{
    enum Field { Abnormal1Delay, Abnormal2Delay, StopDelay, OverVoltage, UnderVoltage, AcSystem, Priority, Count };
    std::array<int, Count> value{};
    static Parameters fromBlock(const datamap::ParameterBlock &block);
    bool operator==(const Parameters &o) const { return value == o.value; }
    bool operator!=(const Parameters &o) const { return !(*this == o); }
};
QString parameterKey(int field);
QString parameterName(int field);
// The value as a person reads it (the AC system and priority in words, units).
QString parameterValueText(int field, int value);
QString priorityKey(int code);

QString correctionKey(int field);   // "correction_1a" …
QString correctionLabel(int field); // "1A" …

QJsonObject parametersObject(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections);
QString parametersText(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections);
QString parametersCsv(const Parameters &p, const std::optional<datamap::CorrectionBlock> &corrections);

// --- frames --------------------------------------------------------------------------------
// The line monitor's frames (LineFrame::of) in its words, as a line, an object, a row.
// The stable key of a frame's verdict: request, leftover, good, crc_wrong, …
QString verdictKey(const LineFrame &f);
QString frameText(const LineFrame &f);
QJsonObject frameObject(const LineFrame &f);
QString frameCsvHeader();
QString frameCsvRow(const LineFrame &f);

// --- diagnosis -----------------------------------------------------------------------------
QString causeKey(LineDiagnosis::Cause cause);
QJsonObject findingObject(const LineDiagnosis::Finding &finding);

QString isoTime(const QDateTime &time);

} // namespace clioutput
