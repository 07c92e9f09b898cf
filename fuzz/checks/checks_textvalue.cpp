// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "reference.h"
#include "textnumber.h"

#include "datamap.h"

#include <cmath>
#include <cstring>

namespace fuzzchecks {

namespace {

// Compares the textnumber parser and its rounding with the reference rules on one input.
// checkTextValue runs checkText on the bytes as UTF-8 and as Latin-1, then checkRounding on
// doubles made from the first bytes, and stops at the first failure. checkText follows the chain
// from leading number to rounded number to register value, so a failure names the earliest stage
// that differs. Failure texts quote at most 120 characters but give the full length.
QString describe(const QString &text)
{
    return QStringLiteral("text \"%1\" (%2 characters)").arg(text.left(120)).arg(text.size());
}

QString checkText(const QString &text)
{
    const reference::Number expected = reference::leadingNumber(text);
    const double number = textnumber::leadingNumber(text);
    // A huge number has no exact double to compare with, so infinity and any finite value from
    // 9.0e15 on pass alike if the sign is right.
    if (expected.huge) {
        // Saturated: the sign kept and beyond anything a register or field holds.
        if (std::isnan(number) || (number < 0) != (expected.value < 0) || std::fabs(number) < 9.0e15)
            return QStringLiteral("leadingNumber of %1 is %2, expected a saturated value of sign %3")
                .arg(describe(text))
                .arg(number, 0, 'g', 17)
                .arg(expected.value);
    } else if (!(number == expected.value)) {
        // NaN equals nothing and so ends up here, while -0.0 equals 0.0 and passes.
        return QStringLiteral("leadingNumber of %1 is %2, expected %3")
            .arg(describe(text))
            .arg(number, 0, 'g', 17)
            .arg(expected.value, 0, 'g', 17);
    }

    const qint64 rounded = textnumber::roundHalfEven(number);
    const qint64 expectedRounded = reference::roundHalfEven(expected);
    if (rounded != expectedRounded)
        return QStringLiteral("roundHalfEven(leadingNumber) of %1 is %2, expected %3")
            .arg(describe(text))
            .arg(rounded)
            .arg(expectedRounded);

    const std::optional<quint16> value = textnumber::registerValueFromText(text);
    const std::optional<quint16> expectedValue = reference::registerValue(text);
    // Tested before the comparison, so that a value over the limit is reported as such.
    if (value && *value > datamap::kMaxRegisterValue)
        return QStringLiteral("registerValueFromText of %1 is %2, beyond 32767").arg(describe(text)).arg(*value);
    if (value != expectedValue)
        return QStringLiteral("registerValueFromText of %1 is %2, expected %3")
            .arg(describe(text), value ? QString::number(*value) : QStringLiteral("empty"),
                 expectedValue ? QString::number(*expectedValue) : QStringLiteral("empty"));
    return {};
}

QString checkRounding(double value)
{
    const qint64 rounded = textnumber::roundHalfEven(value);
    const qint64 expected = reference::roundHalfEven(value);
    if (rounded != expected)
        return QStringLiteral("roundHalfEven(%1) is %2, expected %3")
            .arg(value, 0, 'g', 17)
            .arg(rounded)
            .arg(expected);
    return {};
}

} // namespace

QString checkTextValue(const QByteArray &data)
{
    // Invalid UTF-8 turns into replacement characters, while Latin-1 maps each byte to one
    // character. Pure ASCII gives the same text twice.
    for (const QString &text : {QString::fromUtf8(data), QString::fromLatin1(data)}) {
        const QString failure = checkText(text);
        if (!failure.isEmpty())
            return failure;
    }

    // The first eight bytes as any double (NaN and infinities included), and
    // the first two as a small count of halves and quarters, where the ties are.
    if (data.size() >= 8) {
        double value = 0;
        // Copied because the input bytes need not be aligned for a double.
        std::memcpy(&value, data.constData(), sizeof value);
        const QString failure = checkRounding(value);
        if (!failure.isEmpty())
            return failure;
    }
    if (data.size() >= 2) {
        // Bytes 0x00 0x05 give 5: 5 / 2 = 2.5 is a tie that goes to 2, and 5 / 4 = 1.25 goes to 1.
        // Bytes 0xFF 0xFB give -5, whose tie -2.5 goes to -2.
        const qint16 small = qint16(quint8(data[0]) << 8 | quint8(data[1]));
        for (double divisor : {2.0, 4.0}) {
            const QString failure = checkRounding(small / divisor);
            if (!failure.isEmpty())
                return failure;
        }
    }
    return {};
}

} // namespace fuzzchecks
