// SPDX-License-Identifier: MIT
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace language {

void apply(quint8 language)
{
    static QTranslator *english = nullptr;
    if (!english) {
        english = new QTranslator(QCoreApplication::instance());
        // Built into the program from translations/ksw560m_en.ts.
        if (!english->load(QStringLiteral(":/i18n/ksw560m_en.qm")))
            qWarning("English texts are missing from the build");
    }
    QCoreApplication::removeTranslator(english);
    if (language == kEnglish)
        QCoreApplication::installTranslator(english);
}

bool installPlatformTexts(const QLocale &locale)
{
    // Qt's own texts (the standard buttons of the message boxes, the file
    // dialog) follow the desktop, whatever language the tool's own texts are
    // in. Debian ships them in qt6-translations-l10n; a deployed copy may keep
    // them next to the program instead.
    static QTranslator *platform = nullptr;
    if (platform) {
        QCoreApplication::removeTranslator(platform);
        delete platform;
        platform = nullptr;
    }
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &folder : folders) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            platform = translator;
            return true;
        }
    }
    // No translation for this locale (or an English desktop): Qt's built-in
    // English texts stand.
    delete translator;
    return false;
}

} // namespace language
