// SPDX-License-Identifier: MIT
#include "portguard.h"

#include <QDateTime>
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
    // To kill, 0 and negative numbers mean process groups, so they must not get there. Signal 0
    // delivers nothing and only checks that the process exists. The 0 that lockPid returns for
    // unreadable text counts as dead here.
    if (pid <= 0)
        return false;
    // EPERM: it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The pid in a lock file, 0 when there is none to be read. UUCP programs
// write one of two forms: HDB, the pid as ASCII digits, usually padded to
// ten places and ended by a newline, sometimes followed by the program's and
// the user's name ("      2777 minicom root\n"; lockdev and Qt's own lock
// files too); or the old binary form, the pid as four bytes of the machine's
// order and nothing else. Four bytes that are all digits (an HDB pid without
// its newline) are read as digits: no live process has a pid that large
// (a binary "1234" would be 875770417). Four bytes with a zero among them are
// the binary form: a pid below 2^24 (every pid there is) has a zero high
// byte, and text has none; read as text, pid 2609 (31 0A 00 00) would have
// been "1\n", a lock of init's.
long lockPid(const QByteArray &content)
{
    if (content.size() == 4 && content.contains('\0')) {
        qint32 pid = 0;
        std::memcpy(&pid, content.constData(), 4);
        return pid > 0 ? pid : 0;
    }
    int i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t'))
        ++i;
    const int digitsStart = i;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9')
        ++i;
    const bool digitsEnd =
        i == content.size() || content[i] == '\n' || content[i] == ' ' || content[i] == '\t' || content[i] == '\r';
    if (i > digitsStart && i - digitsStart <= 10 && digitsEnd) {
        bool ok = false;
        const long pid = content.mid(digitsStart, i - digitsStart).toLong(&ok);
        return ok && pid > 0 && pid <= 0x7fffffff ? pid : 0;
    }
    return 0;
}

enum class LockState { None, Refused, Unreadable, Pid };

struct LockFile
{
    LockState state = LockState::None;
    long pid = 0;
    qint64 ageMs = 0;
};

// Reads a lock file without being led anywhere: no symlink followed, no
// FIFO or device waited on (O_NONBLOCK, and nothing but a regular file is
// read), at most 64 bytes.
LockFile readLockFile(const QByteArray &path)
{
    LockFile lock;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ELOOP: a symlink in its place. Anything there but a file we may
        // read is refused; a missing file is no lock.
        if (errno != ENOENT)
            lock.state = LockState::Refused;
        return lock;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lock.state = LockState::Refused;
        return lock;
    }
    char buffer[kLockFileReadMax];
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    lock.ageMs = QDateTime::currentMSecsSinceEpoch() - modifiedMs;
    lock.pid = n > 0 ? lockPid(QByteArray(buffer, int(n))) : 0;
    lock.state = lock.pid > 0 ? LockState::Pid : LockState::Unreadable;
    return lock;
}

// Names a lock file of the device may have: LCK..ttyUSB0; for a device
// below /dev in a subfolder also LCK..pts_3 (the slash made an underscore).
QStringList lockNames(const QString &canonical)
{
    // "/dev/pts/3" yields "LCK..3" and "LCK..pts_3"; for "/dev/ttyUSB0" both forms are equal and
    // the name is listed once.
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
            const QString path = QDir(dir).filePath(name);
            const QByteArray encoded = QFile::encodeName(path);
            const LockFile lock = readLockFile(encoded);
            switch (lock.state) {
            case LockState::None:
            case LockState::Refused:
                // A symlink, FIFO, device or folder under a lock file's name
                // is no lock of any program: it is neither read nor removed.
                continue;
            case LockState::Unreadable:
                // Empty or no pid in it: a program that has made its lock
                // and not yet written it. Left alone; young, it holds.
                if (lock.ageMs < kUnreadableLockGraceMs)
                    return QStringLiteral("lock file %1 (being written)").arg(path);
                continue;
            case LockState::Pid:
                if (lock.pid == long(::getpid()))
                    continue;
                if (processAlive(lock.pid))
                    return QStringLiteral("lock file %1 of process %2").arg(path).arg(lock.pid);
                // The pid it names is gone: stale. Removed only if it is
                // still that same file (not swapped for a link meanwhile).
                struct stat st
                {
                };
                if (::lstat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode)
                    && readLockFile(encoded).pid == lock.pid)
                    ::unlink(encoded.constData());
                continue;
            }
        }
    }
    return {};
}

QByteArray linkTarget(const QByteArray &path)
{
    char buffer[256];
    // readlink writes no terminating zero, so the length it returns sets the size of the result. A
    // longer target is cut off, which still leaves the "/dev/" prefix to test.
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// The pty index of a slave device, or -1 for anything else.
int ptyIndex(dev_t rdev)
{
    const unsigned maj = major(rdev);
    // Linux gives pty slaves the majors 136 to 143 with 256 minors each: major 137, minor 5 is
    // index 256 + 5 = 261.
    if (maj >= 136 && maj <= 143)
        return int((maj - 136) * 256 + minor(rdev));
    return -1;
}

// Looks through the descriptors of each process that may be read and returns the first holder
// found, or empty text. Processes whose fd directory cannot be opened are passed over, so a holder
// among them goes unreported.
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
        // /proc also has entries that are no processes: "self" converts to 0, and a name with
        // anything after its digits fails the end test.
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
            // Every pty master shows up as the same ptmx path, so the link cannot tell which slave
            // it belongs to; the tty-index line in fdinfo does.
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
            // Comparing device numbers rather than paths also finds the device when it was opened
            // under another node name. stat follows the /proc link to the open device itself.
            if (::stat(fdPath.constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
                holdsDevice = true;
        }
        ::closedir(fds);
        // Judged only after all descriptors are read, because the master may be listed after the
        // slave. A process that holds both ends does not count as a user.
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
    // Symbolic links are resolved first, since the lock names are built from the real device name,
    // not from an alias.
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
    // Only a lock held elsewhere counts as a refusal; when flock fails for another reason the call
    // goes on and returns true. The lock belongs to the open file, so it ends once the descriptor
    // and its duplicates are closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN))
        return false;
    ::ioctl(fd, TIOCEXCL);
#else
    Q_UNUSED(fd);
#endif
    return true;
}

} // namespace portguard
