// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"

#include <functional>

// The run as the start form settles it, given to the main window when it is
// made and fixed for its life: the language of every text and whether the
// access code unlocked service mode. With it, how the program ends after a
// confirmed exit.
struct Session
{
    quint8 language = language::kChinese;
    bool serviceMode = false;
    // Runs once the window has released the port after a confirmed exit.
    // Empty: the event loop ends, and with it the program. Tests and the
    // demo's screenshots, which must go on, give their own.
    std::function<void()> endProgram;
};
