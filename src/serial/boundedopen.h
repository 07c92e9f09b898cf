// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// An open that may not come back for a long time (on Windows a Bluetooth
// serial port's open waits for the far device), run on a thread of its own
// so that the caller waits no longer than `ms`. True when `attempt` returned
// true within the bound; false when it returned false, or is still running
// at the bound. A late attempt runs to its end on its thread after the caller
// has gone on: it must close whatever it opened and own everything it uses.
bool returnsTrueWithin(std::function<bool()> attempt, int ms);
