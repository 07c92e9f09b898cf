// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDevice>
#include <QString>

// Why a file could not be written, in the tool's own words and the chosen
// language: the system's error text (English, or in the system's language)
// is never shown to the engineer.
namespace fileerror {

QString text(QFileDevice::FileError error);
inline QString text(const QFileDevice &file)
{
    return text(file.error());
}
// A write that stopped short without an error of the file: the disk is full
// or the file may grow no further.
QString diskFull();
// The file was removed while the tool wrote to it.
QString removed();
// A symbolic link stands where the tool would make or write a file.
QString link();
// Something other than a plain file (a FIFO, a device, a folder) stands there.
QString notAFile();
// Why an open failed, from the system's error number.
QString fromErrno(int number);

} // namespace fileerror
