#include "switchcommands.h"

#include "controllerlink.h"
#include "messages.h"
#include "pollcycle.h"
#include "requestframe.h"
#include "serialport.h"
#include "testscreen.h"

#include <QColor>
#include <QCoreApplication>
#include <QPushButton>

namespace {
constexpr std::chrono::milliseconds kPreWait{1500};
} // namespace

SwitchCommands::SwitchCommands(ControllerLink &link, PollCycle &poll, TestScreen &testScreen, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_poll(poll)
    , m_screen(testScreen)
{
    m_buttons = {testScreen.Shut_Button(0), testScreen.Shut_Button(1), testScreen.auto_manu(0),
                 testScreen.auto_manu(1)};
    m_shape7 = testScreen.Shape7();
    m_shape8 = testScreen.Shape8();
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { shutButtonClicked(0); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { shutButtonClicked(1); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { autoManuClicked(0); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { autoManuClicked(1); });
}

void SwitchCommands::shutButtonClicked(int index)
{
    run(quint8((datamap::kCoilCloseSource1 + index) & 0xFF), -1);
}

void SwitchCommands::autoManuClicked(int index)
{
    run(quint8((datamap::kCoilAutomatic + index) & 0xFF), index);
}

void SwitchCommands::run(quint8 coilLow, int autoManuIndex)
{
    // The buttons are disabled while a command runs; this also holds off a
    // click that was already queued.
    if (m_running)
        return;
    m_running = true;
    for (QPushButton *b : m_buttons)
        b->setEnabled(false);
    m_poll.stop();
    m_link.port().DiscardOutput();

    // Let a poll request that is still on the line finish before the command.
    m_link.pause(kPreWait);

    QCoreApplication::processEvents();
    // The fields are filled right before the exchange, after the event pass,
    // so nothing run in that pass can change them.
    m_link.Address = 1;
    m_link.Function = RequestFrame::kWriteCoil;
    m_link.NumberHigh = 7;
    m_link.NumberLow = coilLow;
    m_link.ValueHigh = 0;
    m_link.ValueLow = 1;
    m_link.ExchangeConfirmed = false;
    m_link.Send_Sub();
    const bool confirmed = m_link.ExchangeConfirmed;

    for (QPushButton *b : m_buttons)
        b->setEnabled(true);
    if (autoManuIndex >= 0) {
        m_shape7->setProperty("color", autoManuIndex == 0 ? QColor(0, 255, 0) : QColor(255, 255, 255));
        m_shape8->setProperty("color", autoManuIndex == 1 ? QColor(0, 255, 0) : QColor(255, 255, 255));
    }
    m_running = false;
    if (!confirmed)
        Messages::MsgNoReply(m_screen.window());
    // Polling runs only while the test screen is shown; choosing it again
    // starts the poll if the user moved on meanwhile.
    if (!m_screen.isHidden())
        m_poll.start();
    emit commandFinished(confirmed);
}
