// SPDX-License-Identifier: MIT
#include "reference.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace reference {

namespace {

// Computes the expected results the checks compare with: numbers read from text, and CRCs.
// registerValue and configFields both send text through leadingNumber and roundHalfEven and differ
// in the range they accept, while withCrc and replyGood both rest on crc16 and share one byte
// order. The only state kept between calls is the CRC table, built on the first use of crc16. Only
// ASCII digits count as digits, so a digit of another script ends a number.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Below 2^53, so every whole number up to it is exact both as a double and as a qint64.
constexpr double kRoundLimit = 9.0e15;

std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int n = 0; n < 256; ++n) {
        quint16 c = quint16(n);
        // Works one byte through the polynomial bit by bit, lowest bit first; 0xA001 is the Modbus
        // polynomial 0x8005 with its bits reversed. Entry 1 comes out as 0xC0C1.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
        table[size_t(n)] = c;
    }
    return table;
}

} // namespace

Number leadingNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    std::string digits; // unsigned, as std::from_chars wants it
    bool anyDigit = false;
    bool nonZeroWhole = false; // a non-zero digit before the point
    bool nonZero = false;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        digits += char(text[pos].unicode());
        anyDigit = true;
        nonZeroWhole = nonZeroWhole || text[pos] != QLatin1Char('0');
    }
    nonZero = nonZeroWhole;
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        // The point is kept even without digits around it: \".5\" and \"5.\" are both numbers, and
        // a lone \".\" is caught by anyDigit below.
        digits += '.';
        for (++pos; pos < text.size() && isDigit(text[pos]); ++pos) {
            digits += char(text[pos].unicode());
            anyDigit = true;
            nonZero = nonZero || text[pos] != QLatin1Char('0');
        }
    }
    Number n;
    // \"abc\" and \"-0.00\" both return a plain 0 here, so no negative zero arises.
    if (!anyDigit || !nonZero)
        return n; // no number, or a zero however written
    double magnitude = 0.0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, std::chars_format::fixed);
    Q_UNUSED(end);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same error. A non-zero digit before
        // the point means too large.
        if (!nonZeroWhole)
            return n; // smaller than the least double: 0
        n.huge = true;
        n.value = negative ? -1.0 : 1.0;
        return n;
    }
    n.value = negative ? -magnitude : magnitude;
    return n;
}

qint64 roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits come before the cast, because converting a double outside the range of qint64 is
    // undefined.
    if (value > kRoundLimit)
        return qint64(kRoundLimit);
    if (value < -kRoundLimit)
        return -qint64(kRoundLimit);
    const double below = std::floor(value);
    const double rest = value - below; // exact: |value| <= 9e15 keeps a fraction's bits
    qint64 result = qint64(below);
    // 2.5 has floor 2, which is even, and stays 2; 3.5 goes from 3 to 4; -2.5 has floor -3, which
    // is odd, and becomes -2.
    if (rest > 0.5 || (rest == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

qint64 roundHalfEven(const Number &n)
{
    if (n.huge)
        return n.value < 0 ? -qint64(kRoundLimit) : qint64(kRoundLimit);
    return roundHalfEven(n.value);
}

std::optional<quint16> registerValue(QStringView text)
{
    const qint64 v = roundHalfEven(leadingNumber(text));
    // The range is tested after rounding: \"-0.5\" rounds to 0 and is accepted, \"32767.5\" rounds
    // to 32768 and is not. A text without a number gives 0, not an empty result.
    if (v < 0 || v > 32767)
        return std::nullopt;
    return quint16(v);
}

std::optional<ConfigFields> configFields(QStringView text)
{
    ConfigFields fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        // Both ends are held to the text's length, so a field beyond the end is an empty slice and
        // reads as 0. The last field, i = 12, covers indexes 70 to 74.
        const qsizetype start = std::min<qsizetype>(10 + 5 * qsizetype(i), text.size());
        const qsizetype end = std::min<qsizetype>(start + 5, text.size());
        const qint64 v = roundHalfEven(leadingNumber(text.sliced(start, end - start)));
        if (v < 0 || v > 65535)
            return std::nullopt;
        fields[i] = v;
    }
    return fields;
}

quint16 crc16(const char *data, qsizetype count)
{
    static const std::array<quint16, 256> table = makeCrcTable();
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < count; ++i)
        crc = quint16((crc >> 8) ^ table[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

QByteArray withCrc(QByteArray bytes)
{
    const quint16 crc = crc16(bytes.constData(), bytes.size());
    bytes.append(char(crc >> 8));
    bytes.append(char(crc & 0xFF));
    return bytes;
}

bool replyGood(const QByteArray &reply)
{
    // Also keeps the indexes below from going negative.
    if (reply.size() < 3)
        return false;
    const quint16 crc = crc16(reply.constData(), reply.size() - 2);
    return quint8(reply[reply.size() - 2]) == (crc >> 8) && quint8(reply[reply.size() - 1]) == (crc & 0xFF);
}

} // namespace reference
