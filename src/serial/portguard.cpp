// SPDX-License-Identifier: MIT
#include "portguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace portguard {

namespace {

QStringList &lockDirectories()
{
    static QStringList dirs{QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};
    return dirs;
}

#ifdef Q_OS_LINUX

bool processAlive(long pid)
{
    if (pid <= 0)
        return false;
    // EPERM: it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The pid in a lock file: ASCII (UUCP/lockdev and Qt's own lock files have
// it on the first line) or the old binary form of four bytes.
long lockPid(const QByteArray &content)
{
    if (content.size() == 4 && !content.contains('\n')) {
        qint32 pid = 0;
        std::memcpy(&pid, content.constData(), 4);
        return pid;
    }
    bool ok = false;
    const long pid = content.split('\n').value(0).trimmed().toLong(&ok);
    return ok ? pid : 0;
}

// Names a lock file of the device may have: LCK..ttyUSB0; for a device
// below /dev in a subfolder also LCK..pts_3 (the slash made an underscore).
QStringList lockNames(const QString &canonical)
{
    QStringList names{QStringLiteral("LCK..") + QFileInfo(canonical).fileName()};
    if (canonical.startsWith(u"/dev/")) {
        QString rel = canonical.mid(5);
        rel.replace(u'/', u'_');
        const QString name = QStringLiteral("LCK..") + rel;
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString heldByLockFile(const QString &canonical)
{
    for (const QString &dir : lockDirectories()) {
        for (const QString &name : lockNames(canonical)) {
            QFile file(QDir(dir).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const long pid = lockPid(file.read(64));
            file.close();
            if (pid == long(::getpid()))
                continue;
            if (processAlive(pid))
                return QStringLiteral("lock file %1 of process %2").arg(file.fileName()).arg(pid);
            // A lock of a process that is gone (or unreadable): stale.
            QFile::remove(file.fileName());
        }
    }
    return {};
}

QByteArray linkTarget(const QByteArray &path)
{
    char buffer[256];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// The pty index of a slave device, or -1 for anything else.
int ptyIndex(dev_t rdev)
{
    const unsigned maj = major(rdev);
    if (maj >= 136 && maj <= 143)
        return int((maj - 136) * 256 + minor(rdev));
    return -1;
}

QString heldByProcess(dev_t rdev)
{
    const int pty = ptyIndex(rdev);
    const long self = long(::getpid());
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return {};
    QString holder;
    while (dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const QByteArray fdDir = QByteArray("/proc/") + entry->d_name + "/fd";
        DIR *fds = ::opendir(fdDir.constData());
        if (!fds)
            continue; // gone, or not ours to look at
        bool holdsDevice = false;
        bool servesIt = false;
        while (dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            const QByteArray fdPath = fdDir + '/' + fd->d_name;
            const QByteArray target = linkTarget(fdPath);
            if (!target.startsWith("/dev/"))
                continue;
            if (pty >= 0 && (target == "/dev/ptmx" || target == "/dev/pts/ptmx")) {
                QFile info(QString::fromLatin1(QByteArray("/proc/") + entry->d_name + "/fdinfo/" + fd->d_name));
                if (info.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &line : info.readAll().split('\n')) {
                        if (line.startsWith("tty-index:") && line.mid(10).trimmed().toInt() == pty)
                            servesIt = true;
                    }
                }
                continue;
            }
            struct stat st
            {
            };
            if (::stat(fdPath.constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
                holdsDevice = true;
        }
        ::closedir(fds);
        if (holdsDevice && !servesIt) {
            holder = QStringLiteral("open in process %1").arg(pid);
            break;
        }
    }
    ::closedir(proc);
    return holder;
}

#endif

} // namespace

void setLockDirectoriesForTest(const QStringList &directories)
{
    lockDirectories() = directories;
}

QString inUseBy(const QString &device)
{
#ifdef Q_OS_LINUX
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty())
        return {}; // not there: the open fails by itself
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    if (QString why = heldByLockFile(canonical); !why.isEmpty())
        return why;
    return heldByProcess(st.st_rdev);
#else
    Q_UNUSED(device);
    return {};
#endif
}

bool takeExclusive(int fd)
{
#ifdef Q_OS_LINUX
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN))
        return false;
    ::ioctl(fd, TIOCEXCL);
#else
    Q_UNUSED(fd);
#endif
    return true;
}

} // namespace portguard
