// SPDX-License-Identifier: MIT
#include "interruption.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#include <QTimer>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// Turns a request to stop into a flag plus a wake-up of the event loop, so the handler itself does
// no work that could cut an exchange. The handler sets the flag; a pipe, or on Windows a timer,
// brings onWake() into the event loop, which emits raised(). Nothing here clears the flag, so
// requested() stays true from the first request on.
std::atomic<bool> g_requested{false};

#ifdef Q_OS_WIN
// Windows calls this on a thread of its own, hence the atomic flag.
BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
        g_requested = true;
        return TRUE;
    }
    return FALSE;
}
#else
int g_wakePipe[2] = {-1, -1};

void onSignal(int)
{
    // Set before the byte is written, so the onWake() it causes finds the flag true.
    g_requested = true;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &byte, 1);
}
#endif
} // namespace

Interruption::Interruption(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // No descriptor to wake on: a look four times a second is enough for the
    // waits between exchanges.
    auto *look = new QTimer(this);
    look->setInterval(250);
    connect(look, &QTimer::timeout, this, &Interruption::onWake);
    look->start();
#else
    if (::pipe(g_wakePipe) == 0) {
        // Non-blocking at both ends: the handler cannot hang on a full pipe, and the drain in
        // onWake() ends once the pipe is empty.
        for (int fd : g_wakePipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto *notifier = new QSocketNotifier(g_wakePipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Interruption::onWake);
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

Interruption::~Interruption()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
#else
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
#endif
}

bool Interruption::requested()
{
    return g_requested;
}

void Interruption::onWake()
{
#ifndef Q_OS_WIN
    char bytes[16];
    while (::read(g_wakePipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    // On Windows the timer keeps coming here, so raised() repeats every 250 ms after a request.
    if (g_requested)
        emit raised();
}
