// SPDX-License-Identifier: MIT
#include "cjkfont.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QResource>

namespace cjkfont {

QByteArray data(const QString &weight)
{
    const QResource resource(QStringLiteral(":/fonts/KSW560MCJKSC-%1.otf").arg(weight));
    if (!resource.isValid())
        return {};
    // Stored uncompressed (see src/texts/CMakeLists.txt): the font engine then
    // reads the program's own read-only pages, and only those it touches
    // become resident, instead of a copy of the whole file on the heap.
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    return resource.uncompressedData();
}

bool install()
{
    static const bool installed = [] {
        bool ok = true;
        for (const char *weight : {"Regular", "Bold"}) {
            const QByteArray font = data(QLatin1String(weight));
            if (font.isEmpty() || QFontDatabase::addApplicationFontFromData(font) < 0) {
                qWarning("The built-in CJK font (%s) could not be loaded; the system fonts draw the texts", weight);
                ok = false;
            }
        }
        if (!ok)
            return false;
        // Widgets that keep the default font (menus, message boxes, the
        // status bar) draw it as before; their Chinese text comes from this
        // family instead of the system's fallback fonts. The family is the one
        // the default resolves to: an alias such as "Sans Serif" is no family
        // of the database and would leave this one as the first. Where the
        // default already is Noto Sans CJK SC (a Chinese desktop), this family
        // goes first: it has the same glyphs for every character it holds.
        QFont app = QGuiApplication::font();
        const QString resolved = QFontInfo(app).family();
        if (resolved != family()) {
            const bool sameGlyphs = resolved == QLatin1String("Noto Sans CJK SC");
            app.setFamilies(sameGlyphs ? QStringList{family(), resolved} : QStringList{resolved, family()});
            QGuiApplication::setFont(app);
        }
        return true;
    }();
    return installed;
}

} // namespace cjkfont
