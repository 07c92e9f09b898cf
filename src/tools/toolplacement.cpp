// SPDX-License-Identifier: MIT
#include "toolplacement.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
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

QRect beside(const QRect &main, const QRect &menus, const QSize &outer, const QSize &minimum, const QRect &area,
             int cascade)
{
    const int shift = (std::max(cascade, 0) % kCascadeSteps) * kCascadeStep;
    const int areaRight = area.x() + area.width();
    const int areaBottom = area.y() + area.height();
    const int roomRight = areaRight - (main.x() + main.width()) - kGap;
    const int roomLeft = main.x() - area.x() - kGap;
    QRect r(QPoint(0, main.y() + shift), outer);
    if (outer.width() <= roomRight) {
        r.moveLeft(std::min(main.x() + main.width() + kGap + shift, areaRight - outer.width()));
    } else if (outer.width() <= roomLeft) {
        r.moveLeft(std::max(main.x() - kGap - outer.width() - shift, area.x()));
    } else {
        // Over the main window whatever is done: its menus stay free.
        r.moveLeft(roomRight >= roomLeft ? areaRight - outer.width() - shift : area.x() + shift);
        r.moveLeft(clamp(r.x(), area.x(), areaRight, outer.width()));
        if (r.intersects(menus)) {
            r.moveTop(menus.y() + menus.height() + kGap + shift);
            if (r.y() + r.height() > areaBottom)
                r.setHeight(std::max(minimum.height(), areaBottom - r.y()));
        }
    }
    r.moveTopLeft({clamp(r.x(), area.x(), areaRight, r.width()), clamp(r.y(), area.y(), areaBottom, r.height())});
    return r;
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
    // Its size as it will show: the layout may still grow it to fit.
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    // Before it is shown the window has no frame yet; it gets the one the
    // main window has.
    QMargins margins = frameMargins(window);
    if (margins.isNull())
        margins = frameMargins(mainWindow);
    const QSize outer = window->size().grownBy(margins);
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(margins);
    // The menu entries: the bar from its left end to the last entry's right.
    QRect menus;
    if (const auto *bar = mainWindow->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
        bar && bar->isVisible()) {
        int right = 0;
        const QList<QAction *> actions = bar->actions();
        for (QAction *a : actions) {
            if (a->isVisible())
                right = std::max(right, bar->actionGeometry(a).right() + 1);
        }
        menus = QRect(bar->mapToGlobal(QPoint(0, 0)), QSize(right, bar->height()));
    }
    const QRect placed =
        beside(mainWindow->frameGeometry(), menus, outer, minimum, screen->availableGeometry(), others);
    if (placed.height() != outer.height())
        window->resize(placed.size().shrunkBy(margins));
    window->move(placed.topLeft());
}

} // namespace toolplacement
