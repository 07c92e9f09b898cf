// SPDX-License-Identifier: MIT
#include "toolplacement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace toolplacement {

namespace {
// A title bar's worth of the window's top edge, and how much of it must lie
// on a screen for the window to be taken hold of and moved.
constexpr int kTitleHeight = 24;
constexpr int kGripWidth = 64;
constexpr int kGripHeight = 16;
// After this many steps the cascade starts again at the top.
constexpr int kCascadeSteps = 6;

int clamp(int value, int low, int highEnd, int length)
{
    // [value, value + length) inside [low, highEnd); the start where it is
    // longer than the room.
    return std::max(low, std::min(value, highEnd - length));
}

QMargins frameMargins(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}
} // namespace

QPoint beside(const QRect &main, int menuBottom, const QSize &outer, const QRect &area, int cascade)
{
    const int shift = (std::max(cascade, 0) % kCascadeSteps) * kCascadeStep;
    const int roomRight = area.x() + area.width() - (main.x() + main.width()) - kGap;
    const int roomLeft = main.x() - area.x() - kGap;
    int x = 0;
    int y = main.y() + shift;
    if (outer.width() <= roomRight) {
        x = std::min(main.x() + main.width() + kGap + shift, area.x() + area.width() - outer.width());
    } else if (outer.width() <= roomLeft) {
        x = std::max(main.x() - kGap - outer.width() - shift, area.x());
    } else {
        // Over the main window whatever is done: its menus stay free.
        x = roomRight >= roomLeft ? area.x() + area.width() - outer.width() - shift : area.x() + shift;
        y = menuBottom + kGap + shift;
    }
    return {clamp(x, area.x(), area.x() + area.width(), outer.width()),
            clamp(y, area.y(), area.y() + area.height(), outer.height())};
}

bool onSomeScreen(const QRect &frame)
{
    if (!frame.isValid())
        return false;
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::min(frame.height(), kTitleHeight)));
    const int needWidth = std::min(kGripWidth, titleBar.width());
    const int needHeight = std::min(kGripHeight, titleBar.height());
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen *screen) {
        const QRect shown = titleBar.intersected(screen->availableGeometry());
        return shown.width() >= needWidth && shown.height() >= needHeight;
    });
}

void placeBeside(QWidget *window, const QWidget *mainWindow)
{
    if (!window || !mainWindow)
        return;
    const QScreen *screen = mainWindow->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    int others = 0;
    const QList<QWidget *> children = mainWindow->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *w : children) {
        if (w != window && w->isWindow() && w->isVisible())
            ++others;
    }
    // Before it is shown the window has no frame yet; it gets the one the
    // main window has.
    QMargins margins = frameMargins(window);
    if (margins.isNull())
        margins = frameMargins(mainWindow);
    const QSize outer = window->size().grownBy(margins);
    const QRect main = mainWindow->frameGeometry();
    const auto *menuBar = mainWindow->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    const int menuBottom = menuBar && menuBar->isVisible() ? menuBar->mapToGlobal(QPoint(0, menuBar->height())).y()
                                                           : mainWindow->mapToGlobal(QPoint(0, 0)).y();
    window->move(beside(main, menuBottom, outer, screen->availableGeometry(), others));
}

} // namespace toolplacement
