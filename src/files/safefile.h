// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFile;
class QFileDevice;

// Files the tool makes in a folder that someone else may have been able to
// write into (a session folder, a folder the user chose): never created or
// written through a symlink, never a FIFO or device opened in a file's
// place, and what belongs to the user alone kept to the user (0700 folders,
// 0600 files). Elsewhere than on a Unix system these are plain opens.
namespace safefile {

// Makes the folder (its parents as QDir::mkpath does) and gives it to the
// user alone. False when it cannot be made, or when a symlink or anything
// but a folder stands in its place.
bool makePrivateFolder(const QString &path);

// Opens `file` for appending at `path`, creating it (0600) when it is not
// there. False when `path` is a symlink or not a regular file, or cannot be
// opened; `error` says why.
bool openForAppend(QFile &file, const QString &path, QString *error);

// True when `path` is a symlink (whatever it points to, or to nothing).
bool isLink(const QString &path);
// True when `path` names nothing, or a regular file (not a symlink).
bool isPlainFileOrAbsent(const QString &path);

// Gives an open file to the user alone (0600).
void makePrivate(QFileDevice &file);

} // namespace safefile
