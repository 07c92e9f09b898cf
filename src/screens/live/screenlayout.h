// SPDX-License-Identifier: MIT
#pragma once

#include "twips.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>

// Units, colours and fonts of the test screen. The screen is designed in
// twips: 15 twips to the pixel at 96 dots per inch.
namespace screenlayout {

using twips::px;
inline QRect twipsRect(int x, int y, int w, int h)
{
    return twips::rect(x, y, w, h);
}
inline QPoint twipsPoint(int x, int y)
{
    return twips::point(x, y);
}

inline const QColor kGreen{0, 255, 0};
inline const QColor kRed{255, 0, 0};
inline const QColor kWhite{255, 255, 255};
inline const QColor kDarkGrey{127, 127, 127};  // source not normal, switch open
inline const QColor kStartGrey{128, 128, 128}; // circular lamps before the first status
inline const QColor kYellow{255, 255, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kLightBlue{128, 128, 255};
inline const QColor kOrange{255, 128, 0};
inline const QColor kBlack{0, 0, 0};

// The screen is designed in 宋体, which Linux and macOS lack; any font with
// Simplified Chinese glyphs serves.
inline QFont cjkFont(qreal pointSize)
{
    return twips::songFont(pointSize);
}

} // namespace screenlayout
