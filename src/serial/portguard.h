// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Keeping a serial device to ourselves on Linux. A device counts as in use
// by another program when a live process holds its UUCP lock file
// (/run/lock/LCK..name), or when /proc shows another process with the device
// open (a terminal program or a modem manager that took no lock). TIOCEXCL
// keeps out later opens except root's; the /proc look does not depend on it.
// Elsewhere these do nothing: the system refuses a second open by itself.
namespace portguard {

constexpr int kLockFileReadMax = 64;
constexpr int kUnreadableLockGraceMs = 10000;

// Why `device` is in use by another process ("lock file of process 123",
// "open in process 456"); empty when it is free. A lock file is read
// without following a symlink and without waiting (a FIFO or a device under
// its name is refused: it neither counts nor is removed), at most
// kLockFileReadMax bytes. A lock file whose pid is read and whose process is
// gone is stale: it is removed and does not count. One that is empty or has
// no pid in it (being written) counts for kUnreadableLockGraceMs after it
// was last changed, then no longer, and is never removed. The process that
// serves a pseudo-terminal (holds its master side) is the far end of the
// line, not a user of the port.
QString inUseBy(const QString &device);

// Takes the opened descriptor for ourselves: an exclusive flock (another
// instance of the tool fails there) and TIOCEXCL. False when another
// process holds the flock.
bool takeExclusive(int fd);

// The directories searched for UUCP lock files (tests point them elsewhere).
void setLockDirectoriesForTest(const QStringList &directories);

} // namespace portguard
