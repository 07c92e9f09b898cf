// SPDX-License-Identifier: MIT
#include "fileerror.h"

#include <QCoreApplication>

#include <cerrno>

namespace fileerror {

// Sorts error codes from Qt and from the system into a small set of translated messages.
// fromErrno() goes through text() for permission and general open failures, so both sources give
// the same wording. The translation is looked up at each call, and a string kept by the caller
// does not follow a later change of language.
QString text(QFileDevice::FileError error)
{
    switch (error) {
    // NoError belongs here because a short write may leave no error set; ask only after a known
    // failure.
    case QFileDevice::NoError:
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
    case QFileDevice::ResourceError:
        return diskFull();
    case QFileDevice::OpenError:
        return QCoreApplication::translate("FileError", "文件无法打开：文件夹不存在，或没有写入权限。");
    case QFileDevice::PermissionsError:
        return QCoreApplication::translate("FileError", "没有写入权限。");
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::CopyError:
        return QCoreApplication::translate("FileError", "原有的文件无法替换：它可能被其他程序打开，或没有权限。");
    case QFileDevice::ReadError:
        return QCoreApplication::translate("FileError", "文件无法读取。");
    default:
        return QCoreApplication::translate("FileError", "文件无法写入。");
    }
}

QString diskFull()
{
    return QCoreApplication::translate("FileError", "磁盘已满，或文件不能再变大。");
}

QString removed()
{
    return QCoreApplication::translate("FileError", "文件已被删除。");
}

QString link()
{
    return QCoreApplication::translate("FileError", "这个名字是一个符号链接。");
}

QString notAFile()
{
    return QCoreApplication::translate("FileError", "这个名字不是一个普通文件。");
}

QString fromErrno(int number)
{
    switch (number) {
    // What open() with O_NOFOLLOW reports for a symlink at the end of the path.
    case ELOOP:
        return link();
    case ENXIO: // a FIFO without a reader, a device without its hardware
    case ENODEV:
    case EISDIR:
        return notAFile();
    case EACCES:
    case EPERM:
    case EROFS:
        return text(QFileDevice::PermissionsError);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return diskFull();
    // ENOENT, a missing folder, ends up here, and the OpenError text names that case.
    default:
        return text(QFileDevice::OpenError);
    }
}

} // namespace fileerror
