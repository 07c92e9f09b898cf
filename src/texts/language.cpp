#include "language.h"

#include <QCoreApplication>
#include <QTranslator>

quint8 Language = language::kChinese;
bool ServiceMode = false;

namespace language {

void apply()
{
    static QTranslator *english = nullptr;
    if (!english) {
        english = new QTranslator(QCoreApplication::instance());
        // Built into the program from translations/ksw560m_en.ts.
        if (!english->load(QStringLiteral(":/i18n/ksw560m_en.qm")))
            qWarning("English texts are missing from the build");
    }
    QCoreApplication::removeTranslator(english);
    if (Language == kEnglish)
        QCoreApplication::installTranslator(english);
}

} // namespace language
