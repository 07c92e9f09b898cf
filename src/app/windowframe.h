// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QRect>

#include <chrono>
#include <functional>

class QWidget;

// Window placement from the real frame. A window's frame (border, title bar)
// is drawn by the window manager and becomes known only some time after the
// window is shown; sizes and places computed before that are off by it.
namespace windowframe {

// The frame around the window's inner area as the window system reports it
// now; empty before the window is framed and where nothing frames it.
QMargins margins(const QWidget *window);

// The screen the window is on, or the primary one.
QRect screenArea(const QWidget *window);

// Calls `apply` once, as soon as the shown window has its frame; where no
// frame comes (platforms without decorations, a bare X server) after
// `patience`. The call is dropped when the window is gone by then.
void whenFramed(QWidget *window, std::function<void()> apply,
                std::chrono::milliseconds patience = std::chrono::milliseconds{3000});

} // namespace windowframe
