// SPDX-License-Identifier: MIT
#pragma once

#include "parameterset.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

// The configuration file (.Qcf): one ASCII line of 75 characters and CR LF.
// "KSW560M" and "000", then 13 decimal fields of five digits each, no signs,
// no separators:
//
//   chars  1..10  "KSW560M000"
//   chars 11..40  six correction values (1A 1B 1C 2A 2B 2C)
//   chars 41..65  Abnormal1Delay, Abnormal2Delay, StopDelay, OverVoltage, UnderVoltage
//   chars 66..70  AC system (index of the list)
//   chars 71..75  priority option number: 1 Option1, 2 Option2, 3 Option3
namespace configfile {

inline constexpr char kSignature[] = "KSW560M";
inline constexpr char kHeader[] = "KSW560M000";
constexpr int kSignatureLength = 7;
constexpr int kHeaderLength = 10;
constexpr int kFieldWidth = 5;
constexpr int kFieldCount = 13;
constexpr int kLineLength = kHeaderLength + kFieldWidth * kFieldCount; // 75
// Largest value a load accepts in any field.
constexpr qint64 kMaxLoadValue = 65535;
// Largest value five digits hold; a save never writes more.
constexpr int kMaxFieldValue = 99999;
// A load reads no more than this from the start of the file; only the
// first 75 characters matter.
constexpr qint64 kReadLimit = 64 * 1024;

// The dialog filter in its "description|pattern" form, as the tool has
// always given it.
inline constexpr char kFilter[] = "Config Files (*.Qcf)|*.Qcf";

enum Field {
    Corr1A,
    Corr1B,
    Corr1C,
    Corr2A,
    Corr2B,
    Corr2C,
    Abnormal1Delay,
    Abnormal2Delay,
    StopDelay,
    OverVoltage,
    UnderVoltage,
    AcSystem,
    PriorityOption
};
using Fields = std::array<qint64, kFieldCount>;

// What a file holds, as values: the seven parameters and the six corrections.
struct Contents
{
    ParameterSet parameters;
    CorrectionSet corrections;
};
Fields fieldsOf(const ParameterSet &parameters, const CorrectionSet &corrections);
Contents contentsOf(const Fields &fields);

// Qt's name filters for a "description|pattern|description|pattern..."
// filter: "Config Files (*.Qcf)|*.Qcf" gives "Config Files (*.Qcf)". A
// description that does not already show its pattern gets it appended in
// parentheses.
QStringList qtNameFilters(const QString &filter = QString::fromLatin1(kFilter));

// The 75-character line (without its line end). Each value is written with
// leading zeros; values outside 0..99999 are clamped so that every field
// keeps exactly five characters.
QString buildLine(const Fields &values);
QString buildLine(const ParameterSet &parameters, const CorrectionSet &corrections);

// True when the text begins with "KSW560M".
bool hasSignature(QStringView text);

// The 13 fields of a text that passed the signature test. Field i is the five
// characters from index 10 + 5 i; its value is the number those characters
// begin with (0 when none), rounded to the nearest whole number, halves to
// even. Empty when any field lies outside 0..65535. Characters past the
// 75th are never looked at.
std::optional<Fields> parseFields(QStringView text);
// The same as values.
std::optional<Contents> parse(QStringView text);

// A correction box's text as a field value. The box normally holds a whole
// number 0..99999; anything else is read as a register write reads it (the
// leading number, rounded half to even, 0 when there is none) and clamped to
// 0..99999, so a field never grows past five characters or takes a sign.
int correctionFieldValue(const QString &text);

// Writes the line and CR LF in ASCII, as a rule through a temporary file
// that replaces the target only when everything was written, so that a write
// failing half-way leaves an existing file as it was. Where no temporary file
// can be made or put in place next to the target, and where a replace would
// change the file's owner or cut its hard links, the target itself is emptied
// and written; never through a symlink, never into a FIFO or device. False
// when the line did not reach the file.
//
// Private (a file of the session folder): only a regular file of the tool's
// own or none is written (a symlink or anything else in its place refuses
// the save), the file gets 0600, and it is written in place only when it is
// the tool's and has no other name.
enum class Place { ChosenByUser, Private };
bool writeLine(const QString &path, const QString &line, Place place = Place::ChosenByUser);

// The start of a file (at most kReadLimit bytes), one character per byte.
// Only a regular file is read: a FIFO or a device gives an empty text at
// once (no configuration in it, as in a foreign file), without waiting for a
// writer. Nothing when the file cannot be opened or read, a folder included.
std::optional<QString> readPrefix(const QString &path);

} // namespace configfile
