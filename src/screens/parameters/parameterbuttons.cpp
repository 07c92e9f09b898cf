// SPDX-License-Identifier: MIT
#include "parameterbuttons.h"

#include "controllerlink.h"
#include "datamap.h"
#include "messages.h"
#include "parameterexchange.h"
#include "parameterscreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
using Parameter = ParameterScreen::Parameter;
} // namespace

ParameterButtons::ParameterButtons(ParameterExchange &exchange, ParameterScreen &screen, QObject *parent)
    : QObject(parent)
    , m_exchange(exchange)
    , m_screen(screen)
{
    connect(screen.readCommand(), &QPushButton::clicked, this, &ParameterButtons::read);
    connect(screen.writeCommand(), &QPushButton::clicked, this, &ParameterButtons::write);
    connect(&exchange, &ParameterExchange::stepWritten, this, [this](quint16 reg, int percent) {
        if (reg == datamap::kRegPriority) {
            m_screen.progressBar1()->show();
            m_screen.writeLabel()->show();
        }
        m_screen.progressBar1()->setValue(percent);
        m_screen.writeLabel()->setText(tr("写入已完成 %1%").arg(percent));
    });
}

void ParameterButtons::setButtons(bool enabled, bool allFive)
{
    m_screen.writeCommand()->setEnabled(enabled);
    m_screen.readCommand()->setEnabled(enabled);
    if (allFive) {
        m_screen.restoreCommand()->setEnabled(enabled);
        m_screen.minCommand()->setEnabled(enabled);
        m_screen.maxCommand()->setEnabled(enabled);
    }
}

void ParameterButtons::read()
{
    setButtons(false, false);
    m_exchange.read(this, [this](const ParameterExchange::Read &read) { showRead(read); });
}

void ParameterButtons::showRead(const ParameterExchange::Read &read)
{
    using Outcome = ControllerLink::Outcome;
    // No port, or a port that failed: the no-port message, since silence
    // would read as success. A link that was stopped ends quietly. A reply
    // of the right length lights the receive lamp (the lamps follow the
    // link); a bad CRC shows nothing more.
    if (read.outcome == Outcome::NoReply) {
        Messages::MsgNoReply(m_screen.window());
    } else if (read.outcome == Outcome::NotOpen || read.outcome == Outcome::PortFailed) {
        Messages::MsgNoPort(m_screen.window());
    } else if (read.outcome == Outcome::Good) {
        [this, &read] {
            const datamap::ParameterBlock &p = read.parameters;
            // The priority (byte 14) and the AC system (byte 13) go onto the
            // screen first, so a voltage limit further on that overflows does
            // not keep them off it; the decoder stops at that limit and leaves
            // them unset. Fields go onto the screen in this order; the first
            // value its control cannot take (or a 16-bit field that
            // overflows) ends the apply there.
            m_screen.selectPriorityCode(read.priorityCode); // any other code leaves the options as they are
            if (!m_screen.selectAcSystem(read.acSystem))
                return;

            // Display first, then its bar; a bar that cannot take the value
            // keeps its old one while the display already shows the new value.
            const auto apply = [this](Parameter row, int value) {
                m_screen.setDisplayText(row, QString::number(value));
                return m_screen.setBarValue(row, value);
            };
            if (!apply(Parameter::Abnormal1Delay, p.Abnormal1Delay)
                || !apply(Parameter::Abnormal2Delay, p.Abnormal2Delay) || !apply(Parameter::StopDelay, p.StopDelay))
                return;
            if (!p.OverVoltage || !apply(Parameter::OverVoltage, *p.OverVoltage))
                return;
            if (p.UnderVoltage)
                apply(Parameter::UnderVoltage, *p.UnderVoltage);
        }();
    }
    setButtons(true, false);
    emit readShown();
}

void ParameterButtons::write()
{
    // A text the delay box cannot stand for is refused before anything is asked.
    if (!m_screen.abnormal2DelayTextValid()) {
        Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
        m_screen.abnormal2Delay()->setFocus();
        return;
    }
    // One register write at a time: while another write runs or asks to
    // retry, the click is let go as if the button were disabled.
    if (m_exchange.writeRunning())
        return;
    if (!Messages::MsgConfirmWrite(m_screen.window())) {
        endWrite(false);
        return;
    }
    setButtons(false, true);
    // Each value is read when its step begins.
    const auto textOf = [this](quint16 reg) -> std::optional<QString> {
        switch (reg) {
        case datamap::kRegPriority:
            return QString::number(m_screen.priorityCode());
        case datamap::kRegAcSystem:
            return QString::number(m_screen.acCombo()->currentIndex());
        case datamap::kRegAbnormal1Delay:
            return m_screen.displayText(Parameter::Abnormal1Delay);
        case datamap::kRegAbnormal2Delay:
            if (!m_screen.abnormal2DelayTextValid()) {
                // Changed to something unusable while the write ran.
                Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
                return std::nullopt;
            }
            return m_screen.displayText(Parameter::Abnormal2Delay);
        case datamap::kRegStopDelay:
            return m_screen.displayText(Parameter::StopDelay);
        case datamap::kRegOverVoltage:
            return m_screen.displayText(Parameter::OverVoltage);
        case datamap::kRegUnderVoltage:
            return m_screen.displayText(Parameter::UnderVoltage);
        default:
            return std::nullopt;
        }
    };
    m_exchange.write(
        textOf, [this] { return Messages::MsgWriteFail(m_screen.window()); }, this,
        [this](ControllerLink::Outcome outcome) {
            if (outcome == ControllerLink::Outcome::NotOpen || outcome == ControllerLink::Outcome::PortFailed)
                Messages::MsgNoPort(m_screen.window());
            endWrite(outcome == ControllerLink::Outcome::Good);
        });
}

void ParameterButtons::endWrite(bool succeeded)
{
    m_screen.progressBar1()->hide();
    m_screen.writeLabel()->hide();
    setButtons(true, true);
    m_exchange.finishWrite(succeeded);
}
