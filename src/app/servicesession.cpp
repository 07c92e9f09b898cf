// SPDX-License-Identifier: MIT
#include "servicesession.h"

#include "controllerlink.h"
#include "correctionwrites.h"
#include "eventlog.h"
#include "linerecovery.h"
#include "parameterexchange.h"
#include "pollcycle.h"
#include "portchoice.h"
#include "records.h"
#include "serialport.h"
#include "switchcommands.h"

// Builds one session's objects on a single port and takes them down again. Each part holds a
// reference to parts made before it, so the order of construction is fixed: port and choice, then
// the link, the poll, the operations, the recovery and last the records. Results flow one way, by
// signals from the link, poll, operations and recovery into the records or their event log. The
// remaining methods pass requests on to the port choice, the recovery and the poll.
ServiceSession::ServiceSession(std::unique_ptr<SerialPort> port, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
    , m_choice(std::make_unique<PortChoice>(*m_port))
{
    m_link = std::make_unique<ControllerLink>(*m_port);
    m_poll = std::make_unique<PollCycle>(*m_link);
    m_switchCommands = std::make_unique<SwitchCommands>(*m_link, *m_poll);
    // One register write at a time, whichever screen asked for it.
    m_registerSeries = std::make_unique<RegisterSeries>(*m_link);
    m_correctionWrites = std::make_unique<CorrectionWrites>(*m_link, *m_poll, *m_registerSeries);
    m_parameterExchange = std::make_unique<ParameterExchange>(*m_link, *m_registerSeries);
    // A lost port is taken back when its device returns; the poll then goes
    // on by itself.
    m_recovery = std::make_unique<LineRecovery>(*m_port, *m_choice);
    m_recovery->setObjectName(QStringLiteral("LineRecovery"));
    connect(m_recovery.get(), &LineRecovery::lineBack, m_poll.get(), &PollCycle::tickSoon);

    // The records listen; nothing they do reaches back into the line, the
    // poll or the screens.
    m_records = std::make_unique<Records>();
    Records *r = m_records.get();
    connect(m_link.get(), &ControllerLink::lineEvent, r, &Records::onLineEvent);
    connect(m_poll.get(), &PollCycle::readingTaken, r, &Records::onReading);
    connect(m_switchCommands.get(), &SwitchCommands::commandOutcome, &r->events(), &EventLog::switchCommand);
    connect(m_parameterExchange.get(), &ParameterExchange::parametersRead, r, &Records::onParametersRead);
    connect(m_parameterExchange.get(), &ParameterExchange::registerWritten, r, &Records::onRegisterWritten);
    connect(m_correctionWrites.get(), &CorrectionWrites::registerWritten, r, &Records::onRegisterWritten);
    connect(m_poll.get(), &PollCycle::correctionsRead, r, &Records::onCorrectionsRead);
    connect(m_parameterExchange.get(), &ParameterExchange::writeFinished, r, &Records::onWriteFinished);
    connect(m_correctionWrites.get(), &CorrectionWrites::writeFinished, r, &Records::onWriteFinished);
    connect(m_recovery.get(), &LineRecovery::lineLost, &r->events(), &EventLog::portFailed);
    // The entry is put together when the signal arrives, so it names the device of the port then
    // in use beside the one noted at the loss.
    connect(m_recovery.get(), &LineRecovery::lineBack, &r->events(), [this] {
        m_records->events().portTakenBack(m_recovery->backByPathAlone(), m_port->deviceName(m_choice->current()),
                                          m_recovery->deviceAtLoss());
    });
}

ServiceSession::~ServiceSession()
{
    m_poll->stop();
    // The operations and the watch refer to the link and the port; they go first.
    m_records.reset();
    // Both operations that use the register series go before it; the series and the link are still
    // alive here and end with the members, ahead of the port.
    m_recovery.reset();
    m_parameterExchange.reset();
    m_correctionWrites.reset();
    m_switchCommands.reset();
    m_poll.reset();
    // The main window may have closed the port already on a confirmed exit.
    if (m_port->IsOpen())
        m_port->Close();
}

void ServiceSession::watchPort(bool justChosen)
{
    m_recovery->watchOver(justChosen);
}

bool ServiceSession::openFirst(int row)
{
    if (!m_choice->openFirst(row))
        return false;
    // Reached only with an open port; after a failed opening no watch is started.
    m_recovery->watchOver();
    return true;
}

QString ServiceSession::portText() const
{
    QString text = m_choice->currentText();
    const int current = m_choice->current();
    // A current number of 0 or less names no port, so the device stays empty and the entry's text
    // is returned alone. Entry "COM3" on device "ttyUSB0" gives "COM3 (ttyUSB0)"; on device "COM3"
    // it stays "COM3".
    const QString device = current > 0 ? m_port->deviceName(current) : QString();
    if (!device.isEmpty() && device != text)
        text += QStringLiteral(" (%1)").arg(device);
    return text;
}

bool ServiceSession::busy() const
{
    // The poll is asked and not the link, because a tick pausing between two exchanges counts as
    // busy too.
    return m_poll->lineBusy();
}
