// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"
#include "startup.h"

#include <QString>

namespace demo {

// Goes through the start form, the test screen after a few poll ticks and
// the parameter screen, in Chinese and in English, with and without service
// mode, saving one PNG of each into `dir`; then the test screen at 150 %
// scaling, under a dark palette and under Chinese regional settings (with
// the exit question's standard buttons). Returns the exit code.
int takeScreenshots(const QString &dir, const startup::PortFactory &makePort);

} // namespace demo
