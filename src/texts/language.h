// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QtGlobal>

// The languages of the tool's texts: 0 Simplified Chinese (the default),
// 1 English. Chosen on the start form, fixed once the main window exists.
namespace language {
constexpr quint8 kChinese = 0;
constexpr quint8 kEnglish = 1;

// Installs the English translation for kEnglish and removes it otherwise.
// Texts built with tr() afterwards come out in that language.
void apply(quint8 language);

// Installs Qt's own translation for the locale (by default the system's),
// so standard buttons and the file dialog speak the desktop's language in
// both languages of the tool. Replaces one installed before. False when
// there is none for that locale.
bool installPlatformTexts(const QLocale &locale = QLocale());
} // namespace language
