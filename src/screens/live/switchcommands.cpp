// SPDX-License-Identifier: MIT
#include "switchcommands.h"

#include "controllerlink.h"
#include "livescreen.h"
#include "messages.h"
#include "pollcycle.h"

#include <QColor>
#include <QPushButton>

namespace {
constexpr std::chrono::milliseconds kPreWait{1500};
} // namespace

SwitchCommands::SwitchCommands(ControllerLink &link, PollCycle &poll, LiveScreen &liveScreen, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_screen(liveScreen)
{
    m_buttons = {liveScreen.Shut_Button(0), liveScreen.Shut_Button(1), liveScreen.auto_manu(0),
                 liveScreen.auto_manu(1)};
    m_shape7 = liveScreen.Shape7();
    m_shape8 = liveScreen.Shape8();
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { shutButtonClicked(0); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { shutButtonClicked(1); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { autoManuClicked(0); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { autoManuClicked(1); });
}

void SwitchCommands::shutButtonClicked(int index)
{
    run(quint16(datamap::kCoilCloseSource1 + index), -1);
}

void SwitchCommands::autoManuClicked(int index)
{
    run(quint16(datamap::kCoilAutomatic + index), index);
}

void SwitchCommands::run(quint16 coil, int autoManuIndex)
{
    // The buttons are disabled while a command runs; this also holds off a
    // click that was already queued.
    if (m_running)
        return;
    m_running = true;
    for (QPushButton *b : m_buttons)
        b->setEnabled(false);
    m_poll.stop();
    // Drops what is still queued, once a poll request that is going out has left.
    m_link.discardOutput();

    // Let a poll request that is still on the line finish before the command.
    const bool aborted = m_link.pause(kPreWait) == ControllerLink::Outcome::Cancelled;
    const ControllerLink::Outcome outcome = aborted ? ControllerLink::Outcome::Cancelled : m_link.sendCoil(coil);
    const bool confirmed = outcome == ControllerLink::Outcome::Good;
    emit commandOutcome(coil, outcome);
    if (outcome == ControllerLink::Outcome::Cancelled) {
        m_running = false;
        return; // the program is ending
    }

    for (QPushButton *b : m_buttons)
        b->setEnabled(true);
    if (autoManuIndex >= 0) {
        m_shape7->setProperty("color", autoManuIndex == 0 ? QColor(0, 255, 0) : QColor(255, 255, 255));
        m_shape8->setProperty("color", autoManuIndex == 1 ? QColor(0, 255, 0) : QColor(255, 255, 255));
    }
    m_running = false;
    if (outcome == ControllerLink::Outcome::NotOpen || outcome == ControllerLink::Outcome::PortFailed)
        Messages::MsgNoPort(m_screen.window()); // no port to send on: not the controller's silence
    else if (!confirmed)
        Messages::MsgNoReply(m_screen.window());
    // Polling runs only while the test screen is shown; choosing it again
    // starts the poll if the user moved on meanwhile.
    if (!m_screen.isHidden())
        m_poll.start();
}
