// SPDX-License-Identifier: MIT
#include "records.h"

#include "textnumber.h"

#include <QDateTime>

// Hands each result from the link and the poll to the records that use it, and joins those records
// by signals. Events added to m_events go on to m_session, and when m_session stops, the reason
// comes back to m_events. Read and write outcomes reach the event log and the service record
// whether good or not, but only good ones move the voltage history's limits.
Records::Records(QObject *parent)
    : QObject(parent)
{
    connect(&m_events, &EventLog::eventAdded, &m_session, &SessionRecords::addEvent);
    connect(&m_session, &SessionRecords::stopped, this, [this](const QString &reason) {
        m_events.recordsStopped(reason); // kept in the window; the files are closed
        emit stopped(reason);
    });
    connect(&m_service, &ServiceRecord::saveFailed, &m_events,
            [this](const QString &path) { m_events.configurationSaved(path, false); });
}

void Records::onLineEvent(const LineEvent &event)
{
    m_lineRecords.add(event);
    m_events.addLineEvent(event);
}

void Records::onReading(const PollReading &reading)
{
    m_events.addReading(reading);
    m_session.addReading(reading);
    m_voltages.add(reading);
    // An incomplete tick still reaches the records above, but must not replace the last complete
    // reading or its time.
    if (reading.complete()) {
        m_lastReading = reading;
        m_lastReadingMs = QDateTime::currentMSecsSinceEpoch();
    }
}

void Records::onParametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters)
{
    m_events.parametersRead(outcome, parameters);
    m_service.parametersRead(outcome, parameters);
    if (outcome != ControllerLink::Outcome::Good)
        return;
    // A limit the block lacks leaves the history's earlier limit unchanged.
    if (parameters.OverVoltage)
        m_voltages.setOverVoltage(*parameters.OverVoltage);
    if (parameters.UnderVoltage)
        m_voltages.setUnderVoltage(*parameters.UnderVoltage);
}

void Records::onRegisterWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome)
{
    // The value the write sent, read from its text once for every record.
    const std::optional<quint16> value = textnumber::registerValueFromText(text);
    m_events.registerWritten(reg, text, value, outcome);
    m_service.registerWritten(reg, value, outcome);
    // A failed write, or text that gave no number, is passed on above but must not move a limit.
    if (outcome != ControllerLink::Outcome::Good || !value)
        return;
    if (reg == datamap::kRegOverVoltage)
        m_voltages.setOverVoltage(*value);
    else if (reg == datamap::kRegUnderVoltage)
        m_voltages.setUnderVoltage(*value);
}

void Records::onCorrectionsRead(const datamap::CorrectionBlock &corrections)
{
    m_service.correctionsRead(corrections);
}

void Records::onWriteFinished()
{
    m_service.writeFinished();
}
