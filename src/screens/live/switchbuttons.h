// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>

#include <array>

class LiveScreen;
class QPushButton;
class SwitchCommands;

// The four switch buttons under the mimic (Shut_Button(0), Shut_Button(1),
// auto_manu(0), auto_manu(1)): each runs its switch command with the buttons
// disabled, shows the mode lamps after a mode command, and tells the user
// when the controller did not echo the command.
class SwitchButtons : public QObject
{
    Q_OBJECT
public:
    SwitchButtons(SwitchCommands &commands, LiveScreen &screen, QObject *parent = nullptr);

    // Click of Shut_Button(index) (coil 2000 + index) or auto_manu(index)
    // (coil 2002 + index).
    void shutButtonClicked(int index);
    void autoManuClicked(int index);

private:
    void run(quint16 coil, int autoManuIndex);
    // What came of a command, once it answered.
    void show(ControllerLink::Outcome outcome, int autoManuIndex);

    SwitchCommands &m_commands;
    LiveScreen &m_screen;
    std::array<QPushButton *, 4> m_buttons{}; // Shut_Button(0), Shut_Button(1), auto_manu(0), auto_manu(1)
};
