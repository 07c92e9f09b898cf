// SPDX-License-Identifier: MIT
#include "serialport.h"

#include <QStringList>

// Splits the text into exactly four fields and checks them in turn, filling a local copy that
// reaches out only when all have passed, so a refused text leaves out unchanged; "9600,n,8,2"
// gives 9600, 'n', 8 and 4.
bool LineSettings::parse(const QString &text, LineSettings &out)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    LineSettings s;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toLower();
    // The length test is needed because contains looks for a substring: "ne" or an empty field
    // would pass it.
    if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity))
        return false;
    s.parity = char(parity[0].unicode());
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return false;
    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        s.stopBitsTimesTwo = 2;
    else if (stop == u"1.5")
        s.stopBitsTimesTwo = 3;
    else if (stop == u"2")
        s.stopBitsTimesTwo = 4;
    else
        return false;
    out = s;
    return true;
}
