// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Things that are no file but can stand where a file is chosen: a FIFO (an
// open waits for a writer), a device that never answers (the far side of a
// pseudo-terminal nobody writes to), a folder. Made in a test's own folder;
// the device lives while the object does.
class NotAFile
{
public:
    NotAFile(const QString &kind, const QString &folder)
    {
        if (kind == QStringLiteral("folder")) {
            m_path = QDir(folder).filePath(QStringLiteral("folder.Qcf"));
            QDir(folder).mkdir(QStringLiteral("folder.Qcf"));
        }
#ifdef Q_OS_UNIX
        if (kind == QStringLiteral("fifo")) {
            m_path = QDir(folder).filePath(QStringLiteral("fifo.Qcf"));
            if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0)
                m_path.clear();
        } else if (kind == QStringLiteral("device")) {
            m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
                m_path = QString::fromLocal8Bit(::ptsname(m_master));
        }
#endif
    }
    ~NotAFile()
    {
#ifdef Q_OS_UNIX
        if (m_master >= 0)
            ::close(m_master);
#endif
    }
    NotAFile(const NotAFile &) = delete;
    NotAFile &operator=(const NotAFile &) = delete;

    // Empty when it could not be made.
    QString path() const
    {
        return m_path;
    }

private:
    QString m_path;
    int m_master = -1;
};
