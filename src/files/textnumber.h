// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Numbers in what a user types and in the configuration file: the number at
// the start of a text, as the controller's program has always read it.
namespace textnumber {

// Text to register value, as a register write converts it: the number at the
// start of the text (leading blanks skipped, optional sign, digits with an
// optional decimal point), 0 when the text does not start with a number,
// rounded to the nearest whole number with halves going to the even one.
// Empty when the result lies outside 0..32767.
std::optional<quint16> registerValueFromText(const QString &text);

// True when the text begins (after blanks) with a number leadingNumber
// reads: an optional sign, then digits, or a point and digits.
bool beginsWithNumber(QStringView text);
// The leading-number rule alone: 0 when there is no number; large values
// saturate rather than wrap.
double leadingNumber(QStringView text);
// Rounded half to even; NaN is 0.
qint64 roundHalfEven(double value);

} // namespace textnumber
