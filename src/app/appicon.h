// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The program icon in every size it is drawn in.
inline QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/ksw560m-%1.png").arg(size), QSize(size, size));
    return icon;
}
