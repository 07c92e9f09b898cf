// SPDX-License-Identifier: MIT
#include "textnumber.h"

#include "datamap.h"

#include <cmath>
#include <limits>

namespace textnumber {

bool beginsWithNumber(QStringView text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i < n && text[i] == u'.')
        ++i;
    return i < n && text[i] >= u'0' && text[i] <= u'9';
}

double leadingNumber(QStringView text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const int begin = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    bool nonZeroWhole = false; // a digit other than 0 before the point
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        nonZeroWhole = nonZeroWhole || text[i] != u'0';
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    // QString::toDouble always reads the C locale's full stop; huge texts give inf.
    bool ok = false;
    const double value = text.mid(begin, i - begin).toString().toDouble(&ok);
    if (ok)
        return value;
    // Beyond a double's range. Without a whole part the number is too close
    // to zero (say "0." and 400 zeros and a 1): it is 0, not a huge value.
    if (!nonZeroWhole)
        return 0.0;
    return text[begin] == u'-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
}

qint64 roundHalfEven(double value)
{
    // NaN is no number at all: 0, as for a text without one (and converting
    // it to an integer would be undefined).
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 9.0e15; // beyond this every double is a whole number anyway
    if (value > kLimit)
        return qint64(kLimit);
    if (value < -kLimit)
        return -qint64(kLimit);
    return qint64(std::nearbyint(value)); // the default rounding mode rounds halves to even
}

std::optional<quint16> registerValueFromText(const QString &text)
{
    const qint64 v = roundHalfEven(leadingNumber(text));
    if (v < 0 || v > datamap::kMaxRegisterValue)
        return std::nullopt;
    return quint16(v);
}

} // namespace textnumber
