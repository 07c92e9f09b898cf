// SPDX-License-Identifier: MIT
#pragma once

#include "cjkfont.h"

#include <QFont>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

// Layout units: the forms are designed in twips, 15 to the pixel at 96 dpi.
namespace twips {

constexpr int kPerPixel = 15;
constexpr int px(int t)
{
    return (t + kPerPixel / 2) / kPerPixel;
}
inline QPoint point(int x, int y)
{
    return {px(x), px(y)};
}
inline QSize size(int w, int h)
{
    return {px(w), px(h)};
}
inline QRect rect(int x, int y, int w, int h)
{
    return {px(x), px(y), px(w), px(h)};
}

// The forms' Chinese font: 宋体 where the system has it, else the tool's own
// (Noto Sans CJK SC with the characters the tool shows), and the system's CJK
// fonts for any other character.
inline QFont songFont(qreal points)
{
    cjkfont::install();
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), cjkfont::family(),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(points);
    return f;
}

// The font of the windows beyond the forms (the Tools windows, the service
// report): the forms' family, so that the whole product draws its Latin and
// Chinese text in one font, on one baseline; at `points`, by default the
// size of the desktop's font.
inline QFont toolFont(qreal points = 0)
{
    return songFont(points > 0 ? points : QGuiApplication::font().pointSizeF());
}

} // namespace twips
