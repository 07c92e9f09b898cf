// SPDX-License-Identifier: MIT
#pragma once

#include "startup.h"

#include <QCommandLineOption>
#include <QStringList>

// The COM list given on the command line, shared by ksw560m-demo and the
// bench's ksw560m-bench: each --port names the device (or serial device
// server) of the next COM number; without any, COM1 is a simulated controller
// in the same process.
namespace commandlineports {

QCommandLineOption option();

// An empty string when every value can be used, else what is wrong with the
// first that cannot.
QString check(const QStringList &devices);

// Makes the tool's port for `devices` (checked first).
startup::PortFactory factory(const QStringList &devices);

} // namespace commandlineports
