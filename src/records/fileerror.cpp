// SPDX-License-Identifier: MIT
#include "fileerror.h"

#include <QCoreApplication>

namespace fileerror {

namespace {
// Turns a Qt file error into a sentence for the user, translated in the context "FileError"; error
// codes that call for the same advice share one sentence.
QString tr(const char *text)
{
    return QCoreApplication::translate("FileError", text);
}
} // namespace

QString text(QFileDevice::FileError error)
{
    switch (error) {
    // NoError shares the disk-full answer, so text() is meant for an operation already known to
    // have failed, not for asking whether one did.
    case QFileDevice::NoError:
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
    case QFileDevice::ResourceError:
        return diskFull();
    case QFileDevice::OpenError:
        return tr("文件无法打开：文件夹不存在，或没有写入权限。");
    case QFileDevice::PermissionsError:
        return tr("没有写入权限。");
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::CopyError:
        return tr("原有的文件无法替换：它可能被其他程序打开，或没有权限。");
    case QFileDevice::ReadError:
        return tr("文件无法读取。");
    default:
        return tr("文件无法写入。");
    }
}

QString diskFull()
{
    return tr("磁盘已满，或文件不能再变大。");
}

QString removed()
{
    return tr("文件已被删除。");
}

} // namespace fileerror
