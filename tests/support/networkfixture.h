// SPDX-License-Identifier: MIT
#pragma once

#include "childprogram.h"
#include "mainform.h"

#include <QString>
#include <QStringList>

#include <memory>

// The whole tool on a controller behind a serial device server on loopback,
// as the tests of the network line make it: ksw560m-sim serving raw TCP, and
// the main window with its port 1 routed to a network address.
namespace networkfixture {

// A free port on 127.0.0.1 for a server started next.
quint16 freeLoopbackPort();

// ksw560m-sim on `tcpPort` (0: one it chooses) with its line frozen and
// traced, and `simArgs`; the address the tool is given, empty when it did
// not start.
QString startTcpSimulator(ChildProgram &sim, quint16 tcpPort, const QStringList &simArgs = {});

// The main window on the network address `url` as its port 1, in the
// session's language and mode; the test fails if the program asks to end.
// Not shown yet.
std::unique_ptr<MainForm> toolOn(const QString &url, quint8 language, bool serviceMode);

} // namespace networkfixture
