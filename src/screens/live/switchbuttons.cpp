// SPDX-License-Identifier: MIT
#include "switchbuttons.h"

#include "datamap.h"
#include "livescreen.h"
#include "messages.h"
#include "switchcommands.h"

#include <QColor>
#include <QPushButton>

// Turns clicks on the four switch buttons into coil commands and shows what came of them. A click
// handler picks the coil, run() disables the buttons and hands the command over, and show() is
// called back with the outcome to enable them again, set the mode lamps, report a failure and
// finish the command.
SwitchButtons::SwitchButtons(SwitchCommands &commands, LiveScreen &screen, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_screen(screen)
{
    m_buttons = {screen.Shut_Button(0), screen.Shut_Button(1), screen.auto_manu(0), screen.auto_manu(1)};
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { shutButtonClicked(0); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { shutButtonClicked(1); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { autoManuClicked(0); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { autoManuClicked(1); });
}

void SwitchButtons::shutButtonClicked(int index)
{
    // The -1 tells show() to leave the mode lamps alone.
    run(quint16(datamap::kCoilCloseSource1 + index), -1);
}

void SwitchButtons::autoManuClicked(int index)
{
    // The index goes along so that show() knows which mode was asked for; index 1 sends coil 2003.
    run(quint16(datamap::kCoilAutomatic + index), index);
}

void SwitchButtons::run(quint16 coil, int autoManuIndex)
{
    // The buttons are disabled while a command runs; this also holds off a
    // click that was already queued.
    if (m_commands.running())
        return;
    for (QPushButton *b : m_buttons)
        b->setEnabled(false);
    m_commands.send(coil, this,
                    [this, autoManuIndex](ControllerLink::Outcome outcome) { show(outcome, autoManuIndex); });
}

void SwitchButtons::show(ControllerLink::Outcome outcome, int autoManuIndex)
{
    const bool confirmed = outcome == ControllerLink::Outcome::Good;
    // Done before the Cancelled return, so the buttons come back whatever the outcome.
    for (QPushButton *b : m_buttons)
        b->setEnabled(true);
    if (outcome == ControllerLink::Outcome::Cancelled)
        return; // the program is ending or the port changed: nothing is said

    // The lamps follow the requested mode even when the echo is missing: index 1 turns Shape8
    // green and Shape7 white.
    if (autoManuIndex >= 0) {
        m_screen.Shape7()->setProperty("color", autoManuIndex == 0 ? QColor(0, 255, 0) : QColor(255, 255, 255));
        m_screen.Shape8()->setProperty("color", autoManuIndex == 1 ? QColor(0, 255, 0) : QColor(255, 255, 255));
    }
    if (outcome == ControllerLink::Outcome::NotOpen || outcome == ControllerLink::Outcome::PortFailed)
        Messages::MsgNoPort(m_screen.window()); // no port to send on: not the controller's silence
    else if (!confirmed)
        Messages::MsgNoReply(m_screen.window());
    // A cancelled command does not get here. Visibility is read after any message, so it reflects
    // the screen's state at this point and not at the click.
    m_commands.finish(!m_screen.isHidden());
}
