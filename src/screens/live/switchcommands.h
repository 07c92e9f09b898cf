// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>

#include <array>

class PollCycle;
class QPushButton;
class QWidget;
class LiveScreen;

// The four switch buttons under the mimic: each writes one coil of the
// controller while the poll is stopped, and tells the user when the
// controller did not echo the command.
class SwitchCommands : public QObject
{
    Q_OBJECT
public:
    SwitchCommands(ControllerLink &link, PollCycle &poll, LiveScreen &liveScreen, QObject *parent = nullptr);

    // Click of Shut_Button(index) (coil 2000 + index) or auto_manu(index)
    // (coil 2002 + index).
    void shutButtonClicked(int index);
    void autoManuClicked(int index);

    bool running() const { return m_running; }

signals:
    // The coil command's outcome, as soon as it is known (before any message).
    void commandOutcome(quint16 coil, ControllerLink::Outcome outcome);

private:
    void run(quint16 coil, int autoManuIndex);

    ControllerLink &m_link;
    PollCycle &m_poll;
    LiveScreen &m_screen;
    std::array<QPushButton *, 4> m_buttons{}; // Shut_Button(0), Shut_Button(1), auto_manu(0), auto_manu(1)
    QWidget *m_shape7 = nullptr;
    QWidget *m_shape8 = nullptr;
    bool m_running = false;
};
