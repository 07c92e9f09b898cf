// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <sys/types.h>

// A private X server (Xvfb) with a real window manager (openbox) for the
// tests that need a desktop: started before the application connects,
// stopped by process id when the test ends. Missing programs leave it
// unavailable, with the reason.
class DesktopSession
{
public:
    DesktopSession(int width, int height);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    bool available() const { return m_available; }
    QString whyNot() const { return m_whyNot; }
    QString display() const { return m_display; }

private:
    bool startServer(const QString &xvfb, int width, int height);
    bool startWindowManager(const QString &openbox, const QString &xprop);

    bool m_available = false;
    QString m_whyNot;
    QString m_display;
    QString m_configDir;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};
