// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// Plain second implementations of the rules the fuzz checks hold the tool's
// code to. They are written from the rules, not from the code: a different
// scanner, the standard library's decimal reader and a rounding by floor and
// comparison, a table-driven CRC.
namespace reference {

// The number a text begins with: blanks (space, tab) skipped, an optional
// sign, decimal digits with an optional full stop; 0 when there is none.
// The number is the double nearest to those characters, the way the tool has
// always read numbers (so a fraction within a few 1e-17 of a half rounds as
// the half). Too large for a double: +-huge; too close to zero: 0.
struct Number
{
    double value = 0.0;
    bool huge = false; // |value| beyond every double; `value` holds the sign only
};
Number leadingNumber(QStringView text);

// Nearest whole number, halves to the even neighbour, held within
// +-9e15 (every double beyond is whole anyway). NaN counts as no number: 0.
qint64 roundHalfEven(double value);
qint64 roundHalfEven(const Number &n);

// The register value of a text: the rounded leading number when it lies in
// 0..32767.
std::optional<quint16> registerValue(QStringView text);

// The 13 fields of a configuration text: field i is the number that
// characters 11 + 5 i to 15 + 5 i (counted from 1) begin with, rounded, as
// far as the text reaches. Empty when any field lies outside 0..65535.
using ConfigFields = std::array<qint64, 13>;
std::optional<ConfigFields> configFields(QStringView text);

// The CRC-16 of the controller (Modbus polynomial, start 0xFFFF), by table.
quint16 crc16(const char *data, qsizetype count);
// The bytes with their CRC appended, high byte first.
QByteArray withCrc(QByteArray bytes);
// True when at least three bytes are there and the last two are the CRC of
// the others, high byte first.
bool replyGood(const QByteArray &reply);

} // namespace reference
