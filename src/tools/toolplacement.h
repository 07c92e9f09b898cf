// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the windows of the Tools menu open: beside the main window, on the
// screen it is on, each one opened while others show a step further down and
// out, so that none covers the main window's menus where there is room
// beside it. Rectangles are outer ones (frame and title bar included).
namespace toolplacement {

// Pixels between the main window and a window beside it, and from one
// cascaded window to the next.
constexpr int kGap = 8;
constexpr int kCascadeStep = 28;

// The outer rectangle of a window of outer size `outer` (at least `minimum`)
// beside the main window `main` within `area` (the available part of the
// main window's screen), `cascade` steps on. Right of the main window where
// it fits, else left of it. Where it fits on neither side it goes against the
// screen's edge on the side with more room, and clear of the main window's
// menu entries (`menus`): below them, made shorter where the screen has no
// more room, but never shorter than `minimum`. Never outside `area` where it
// fits in it.
QRect beside(const QRect &main, const QRect &menus, const QSize &outer, const QSize &minimum, const QRect &area,
             int cascade);

// Whether a window whose outer rectangle is `frame` can be taken hold of on
// one of the screens: enough of its title bar lies on one of them.
bool onSomeScreen(const QRect &frame);

// Moves the top-level `window` beside the main window `mainWindow`, one step
// on for every other window of the main window shown now (and makes it
// shorter where it would cover the main window's menus).
void placeBeside(QWidget *window, const QWidget *mainWindow);

} // namespace toolplacement
