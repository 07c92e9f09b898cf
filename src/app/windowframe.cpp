// SPDX-License-Identifier: MIT
#include "windowframe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace windowframe {

// Reads frame and screen geometry from the window system and holds back work that depends on the
// frame. whenFramed() asks margins() again and again from a timer owned by the window, until they
// are no longer null or the patience has run out, and then runs the callback. margins() and
// screenArea() both accept a null window.
QMargins margins(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

QRect screenArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

namespace {
// Platforms on which no window ever gets a frame.
bool framelessPlatform()
{
    const QString name = QGuiApplication::platformName();
    for (const char *frameless : {"offscreen", "minimal", "linuxfb", "eglfs", "vnc", "vkkhrdisplay"}) {
        if (name == QLatin1String(frameless))
            return true;
    }
    return false;
}
} // namespace

void whenFramed(QWidget *window, std::function<void()> apply, std::chrono::milliseconds patience)
{
    // In this case the callback runs before whenFramed() returns.
    if (framelessPlatform() || !margins(window).isNull()) {
        apply();
        return;
    }
    // The window system announces the frame with no event of its own to the
    // widget; look for it every 20 ms.
    auto *poll = new QTimer(window);
    poll->setInterval(20);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QPointer<QWidget> guard(window);
    QObject::connect(poll, &QTimer::timeout, window, [poll, since, guard, apply = std::move(apply), patience] {
        if (!guard)
            return;
        // A hidden window counts as unframed even with known margins, but the patience still ends
        // its wait.
        const bool framed = guard->isVisible() && !margins(guard).isNull();
        if (!framed && since->elapsed() < patience.count())
            return;
        // Stopped first, so an event loop run by the callback cannot fire it twice; deleted later,
        // because the running lambda belongs to this timer's connection.
        poll->stop();
        poll->deleteLater();
        apply();
    });
    poll->start();
}

} // namespace windowframe
