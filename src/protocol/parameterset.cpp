// SPDX-License-Identifier: MIT
#include "parameterset.h"

#include <QLocale>

namespace priority {

// Maps priority codes to option numbers and back, and formats the version byte for display.
std::optional<int> optionOfCode(int code)
{
    switch (code) {
    case kCodeSource1:
        return 1;
    case kCodeSource2:
        return 2;
    case kCodeNoMain:
        return 3;
    default:
        return std::nullopt;
    }
}

int codeOfOption(int option)
{
    switch (option) {
    case 1:
        return kCodeSource1;
    case 2:
        return kCodeSource2;
    case 3:
        return kCodeNoMain;
    default:
        return 0;
    }
}

} // namespace priority

QString versionText(int tenths)
{
    // The divisor is a floating-point number to keep the tenths: integer division would show 12 as
    // 1.
    return QLocale::system().toString(tenths / 10.0, 'g', QLocale::FloatingPointShortest);
}
