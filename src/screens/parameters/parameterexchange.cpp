// SPDX-License-Identifier: MIT
#include "parameterexchange.h"

#include "controllerlink.h"
#include "datamap.h"
#include "language.h"
#include "messages.h"
#include "parameterscreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

namespace {
constexpr std::chrono::milliseconds kHoldAtFull{500};
using Parameter = ParameterScreen::Parameter;
} // namespace

ParameterExchange::ParameterExchange(ControllerLink &link, ParameterScreen &screen, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_screen(screen)
{
    connect(screen.readCommand(), &QPushButton::clicked, this, &ParameterExchange::read);
    connect(screen.writeCommand(), &QPushButton::clicked, this, &ParameterExchange::write);
}

void ParameterExchange::setButtons(bool enabled, bool allFive)
{
    m_screen.writeCommand()->setEnabled(enabled);
    m_screen.readCommand()->setEnabled(enabled);
    if (allFive) {
        m_screen.restoreCommand()->setEnabled(enabled);
        m_screen.minCommand()->setEnabled(enabled);
        m_screen.maxCommand()->setEnabled(enabled);
    }
}

void ParameterExchange::read()
{
    setButtons(false, false);
    using Outcome = ControllerLink::Outcome;
    // No port, or a port that failed: the no-port message, since silence
    // would read as success. A link that was stopped ends quietly. A reply
    // of the right length lights the receive lamp (the lamps follow the
    // link); a bad CRC shows nothing more.
    const ControllerLink::Read read = m_link.readBlock(datamap::kParameterBlock);
    emit parametersRead(read.outcome, read.outcome == Outcome::Good ? datamap::decodeParameter(read.reply)
                                                                    : datamap::ParameterBlock());
    if (read.outcome == Outcome::NoReply)
        Messages::MsgNoReply(m_screen.window());
    else if (read.outcome == Outcome::NotOpen || read.outcome == Outcome::PortFailed)
        Messages::MsgNoPort(m_screen.window());
    else if (read.outcome == Outcome::Good)
        applyParameters(read.reply);
    setButtons(true, false);
}

void ParameterExchange::applyParameters(const QByteArray &reply)
{
    const datamap::ParameterBlock p = datamap::decodeParameter(reply);
    // The priority (byte 14) and the AC system (byte 13) go onto the screen
    // first, so a voltage limit further on that overflows does not keep them
    // off it; the decoder stops at that limit and leaves them unset.
    const int priority = datamap::u8At(reply, 14);
    const int acSystem = datamap::u8At(reply, 13);

    // Fields go onto the screen in this order; the first value its control
    // cannot take (or a 16-bit field that overflows) ends the apply there.
    m_screen.selectPriorityCode(priority); // any other code leaves the options as they are
    if (!m_screen.selectAcSystem(acSystem))
        return;

    // Display first, then its bar; a bar that cannot take the value keeps its
    // old one while the display already shows the new value.
    const auto apply = [this](Parameter row, int value) {
        m_screen.setDisplayText(row, QString::number(value));
        return m_screen.setBarValue(row, value);
    };
    if (!apply(Parameter::Abnormal1Delay, p.Abnormal1Delay) || !apply(Parameter::Abnormal2Delay, p.Abnormal2Delay)
        || !apply(Parameter::StopDelay, p.StopDelay))
        return;
    if (!p.OverVoltage || !apply(Parameter::OverVoltage, *p.OverVoltage))
        return;
    if (p.UnderVoltage)
        apply(Parameter::UnderVoltage, *p.UnderVoltage);
}

void ParameterExchange::write()
{
    // A text the delay box cannot stand for is refused before anything is asked.
    if (!m_screen.abnormal2DelayTextValid()) {
        Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
        m_screen.abnormal2Delay()->setFocus();
        return;
    }
    // One register write at a time: while another write runs or asks to
    // retry, the click is let go as if the button were disabled.
    if (m_link.registerWriteRefused())
        return;
    bool succeeded = false;
    if (Messages::MsgConfirmWrite(m_screen.window())) {
        setButtons(false, true);
        struct Step
        {
            quint16 reg;
            std::function<QString()> value; // read when the step begins
            int progress;
        };
        const Step steps[] = {
            {datamap::kRegPriority, [this] { return QString::number(m_screen.priorityCode()); }, 15},
            {datamap::kRegAcSystem, [this] { return QString::number(m_screen.acCombo()->currentIndex()); }, 30},
            {datamap::kRegAbnormal1Delay, [this] { return m_screen.displayText(Parameter::Abnormal1Delay); }, 45},
            {datamap::kRegAbnormal2Delay, [this] { return m_screen.displayText(Parameter::Abnormal2Delay); }, 60},
            {datamap::kRegStopDelay, [this] { return m_screen.displayText(Parameter::StopDelay); }, 70},
            {datamap::kRegOverVoltage, [this] { return m_screen.displayText(Parameter::OverVoltage); }, 85},
            {datamap::kRegUnderVoltage, [this] { return m_screen.displayText(Parameter::UnderVoltage); }, 100},
        };
        bool ok = true;
        for (const Step &step : steps) {
            const QString text = step.value();
            if (step.reg == datamap::kRegAbnormal2Delay && !m_screen.abnormal2DelayTextValid()) {
                // Changed to something unusable while the write ran.
                Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
                ok = false;
                break;
            }
            const ControllerLink::Outcome outcome = m_link.writeRegister(text, step.reg);
            emit registerWritten(step.reg, text, outcome);
            if (outcome != ControllerLink::Outcome::Good) {
                if (outcome == ControllerLink::Outcome::NotOpen || outcome == ControllerLink::Outcome::PortFailed)
                    Messages::MsgNoPort(m_screen.window());
                ok = false;
                break;
            }
            if (step.reg == datamap::kRegPriority) {
                m_screen.progressBar1()->show();
                m_screen.writeLabel()->show();
            }
            m_screen.progressBar1()->setValue(step.progress);
            m_screen.writeLabel()->setText(tr("写入已完成 %1%").arg(step.progress));
        }
        if (ok) // the 100 % state stays visible for half a second
            ok = m_link.pause(kHoldAtFull) != ControllerLink::Outcome::Cancelled;
        succeeded = ok;
    }
    m_screen.progressBar1()->hide();
    m_screen.writeLabel()->hide();
    setButtons(true, true);
    emit writeFinished(succeeded);
}
