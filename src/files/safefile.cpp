// SPDX-License-Identifier: MIT
#include "safefile.h"

#include "fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace safefile {

// Makes folders and opens files while looking at what really stands under a name, without
// following a symlink in its last part. openForAppend() does its checks on the descriptor it has
// opened. isPlainFileOrAbsent() and makePrivate() serve callers that open the file themselves,
// such as configfile::writeLine(), which asks the first before opening and calls the second before
// writing.
bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    // An existing entry is no failure yet: the lstat below decides whether it will do. Only this
    // last folder gets 0700, not the parents made above.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    // lstat describes a link itself, so a link to a folder fails S_ISDIR. Another user's folder is
    // refused too, since its owner could change the mode again.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // An existing folder with 0755, for example, is narrowed to 0700.
    return (st.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
#else
    return QDir().mkpath(info.absoluteFilePath());
#endif
}

bool openForAppend(QFile &file, const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK makes a FIFO without a reader fail at once instead of hanging the open. The 0600
    // counts only for a new file; an existing one keeps its mode.
    const int fd = ::open(native.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        if (error)
            *error = fileerror::fromErrno(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = fileerror::notAFile();
        return false;
    }
    // Back to blocking writes; the descriptor now belongs to the file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // Unbuffered, so a failing write shows at that write and not at a later flush.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = fileerror::text(file);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = fileerror::text(file);
        return false;
    }
    return true;
#endif
}

bool isLink(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
#else
    return QFileInfo(path).isSymLink();
#endif
}

bool isPlainFileOrAbsent(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    // Only ENOENT means absent; a path that cannot be examined gives false.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
#else
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && !info.isSymLink());
#endif
}

void makePrivate(QFileDevice &file)
{
#ifdef Q_OS_UNIX
    if (file.handle() >= 0)
        ::fchmod(file.handle(), 0600);
#else
    Q_UNUSED(file);
#endif
}

} // namespace safefile
