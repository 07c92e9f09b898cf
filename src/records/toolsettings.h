// SPDX-License-Identifier: MIT
#pragma once

#include <QSettings>

// The tool's settings file for the user, the one the access code and the
// network ports use too (on Linux ~/.config/KSW560M/ksw560m.ini).
inline QSettings toolSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KSW560M"),
                     QStringLiteral("ksw560m"));
}
