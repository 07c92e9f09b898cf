// SPDX-License-Identifier: MIT
#include "desktopsession.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a private Xvfb, with openbox on it, as child processes for as long as a DesktopSession
// lives. The constructor looks up the programs, then startServer learns the display number over a
// pipe and puts it in DISPLAY, which openbox, started next, inherits. startWindowManager then asks
// xprop until the window manager answers. When a step fails, m_whyNot holds the reason and both
// children are stopped; a pid of -1 means there is none to stop.
pid_t spawn(const QList<QByteArray> &argv, int keepFd = -1, bool plainLocale = false)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (plainLocale) {
        // The window manager's own texts need no CJK fonts; loading them
        // under a Chinese locale only slows its start on a loaded machine.
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
    }
    // The child: its own process group, quiet output, then the program.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // fork() copies the parent's open descriptors, and a stray copy would hold a pipe open. keepFd
    // survives for Xvfb's -displayfd; the default -1 matches none.
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd)
            ::close(fd);
    }
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Ends and reaps the child, then sets the caller's pid to -1, so a second call, such as the
// destructor's after a failed start, does nothing. Without the guard, kill() with -1 would signal
// every process it may.
void stop(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // 200 checks 10 ms apart give the child about 2 seconds to end by itself before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Output of a short program run, empty on failure.
QByteArray output(const QList<QByteArray> &argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(fds[0]);
        std::vector<char *> args;
        for (const QByteArray &a : argv)
            args.push_back(const_cast<char *>(a.constData()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[512];
    ssize_t n;
    // read() returns 0 only once every write end is closed, so the parent had to close its own
    // copy first; otherwise this loop would never end.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, int(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

} // namespace

DesktopSession::DesktopSession(int width, int height)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xvfb.isEmpty() || openbox.isEmpty() || xprop.isEmpty()) {
        m_whyNot = QStringLiteral("Xvfb, openbox or xprop is not installed (scripts/ensure-deps.sh installs them)");
        return;
    }
    if (!startServer(xvfb, width, height) || !startWindowManager(openbox, xprop)) {
        stop(m_windowManager);
        stop(m_server);
        return;
    }
    m_available = true;
}

DesktopSession::~DesktopSession()
{
    stop(m_windowManager);
    stop(m_server);
    if (!m_configDir.isEmpty())
        QDir(m_configDir).removeRecursively();
}

bool DesktopSession::startServer(const QString &xvfb, int width, int height)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_whyNot = QStringLiteral("no pipe");
        return false;
    }
    // Xvfb picks a free display number itself and writes it to the pipe.
    m_server =
        spawn({QFile::encodeName(xvfb), "-displayfd", QByteArray::number(fds[1]), "-screen", "0",
               QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24", "-nolisten", "tcp", "-noreset"},
              fds[1]);
    ::close(fds[1]);
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    QElapsedTimer since;
    since.start();
    // Polling in 100 ms slices keeps the 10 second limit in force while Xvfb is silent. If Xvfb
    // exits early, read() returns 0 and the wait ends at once.
    while (since.elapsed() < 10000 && !number.contains('\n')) {
        if (::poll(&p, 1, 100) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            number.append(c);
        }
    }
    ::close(fds[0]);
    if (!number.contains('\n')) {
        m_whyNot = QStringLiteral("Xvfb did not start");
        return false;
    }
    // The bytes "7" and newline become ":7".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLatin1());
    return true;
}

bool DesktopSession::startWindowManager(const QString &openbox, const QString &xprop)
{
    // Openbox with its stock configuration, and nothing of the user's.
    QTemporaryDir config;
    // The local object goes out of scope while openbox still runs, so it must not delete the
    // directory; the destructor does that through m_configDir.
    config.setAutoRemove(false);
    m_configDir = config.path();
    qputenv("XDG_CONFIG_HOME", m_configDir.toLocal8Bit());
    m_windowManager = spawn({QFile::encodeName(openbox), "--sm-disable"}, -1, true);
    // The window manager is up once it names its check window on the root.
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 10000) {
        const QByteArray check =
            output({QFile::encodeName(xprop), "-display", m_display.toLatin1(), "-root", "_NET_SUPPORTING_WM_CHECK"});
        if (check.contains("window id"))
            return true;
        int status = 0;
        // This waitpid() has already reaped openbox, so the pid is cleared to keep stop() from
        // signalling a number the system may have reused.
        if (::waitpid(m_windowManager, &status, WNOHANG) == m_windowManager) {
            m_windowManager = -1;
            m_whyNot = QStringLiteral("openbox ended at start");
            return false;
        }
        QThread::msleep(50);
    }
    m_whyNot = QStringLiteral("openbox did not take the display");
    return false;
}
