// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <Qt>

class SerialPort;

// Finding the usable ports and opening the chosen one with the controller's
// line settings. The port list widget and the no-port message are the
// caller's; these work on the SerialPort alone.
namespace portselection {

// Tries COM1..COM17 in order, opening and closing each; a port that fails to
// open (missing, or held by another program) is left out. A network port is
// listed without being opened: opening it would only start a connection,
// and a device server that serves one client at a time, or logs each one,
// would see the probe's and then the tool's. No port is open afterwards.
QList<int> probe(SerialPort &port);

// The list entry for port n: "COM" and the number without leading zeros.
QString entryFor(int n);

// The number named by a list entry: the value of its characters after
// "COM"; 0 for anything else (the placeholder names no port).
int numberFromEntry(const QString &entry);

// Opens port n with "9600,n,8,2" and discards its input. On failure no port
// is left open.
bool openWithLineSettings(SerialPort &port, int n);
// The same to take a port back after a failure (SerialPort::reopen).
bool reopenWithLineSettings(SerialPort &port, int n);

// Item data of a list entry that names its port by number rather than by its
// text (a network port: "TCP 10.0.0.5:4001").
constexpr int kPortNumberRole = Qt::UserRole + 1;

} // namespace portselection
