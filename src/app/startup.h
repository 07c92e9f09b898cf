// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

class MainForm;
class SerialPort;

namespace startup {

using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

// Shows the start form and returns. Continue creates the main window with a
// port from `makePort` (no port is touched before then) and the session the
// form settled; Exit or the close box ends the program. `onMainWindow` is
// told of the window once shown. `endProgram` ends the program after the main
// window's confirmed exit (by default the event loop ends).
void Main(PortFactory makePort, std::function<void(MainForm *)> onMainWindow = {},
          std::function<void()> endProgram = {});

} // namespace startup
