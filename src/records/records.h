// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog.h"
#include "linerecordmodel.h"
#include "servicerecord.h"
#include "sessionrecords.h"
#include "voltagehistory.h"

#include <QObject>

#include <optional>

// Everything the tool records of a visit, fed by signals of the link, the
// poll and the operations; the Tools menu's windows show it.
class Records : public QObject
{
    Q_OBJECT
public:
    explicit Records(QObject *parent = nullptr);

    LineRecordModel &lineRecords() { return m_lineRecords; }
    EventLog &events() { return m_events; }
    SessionRecords &session() { return m_session; }
    VoltageHistory &voltages() { return m_voltages; }
    ServiceRecord &service() { return m_service; }
    // The last tick whose reads all came good, and when (milliseconds since
    // the epoch): the live values for a report.
    const std::optional<PollReading> &lastReading() const { return m_lastReading; }
    qint64 lastReadingMs() const { return m_lastReadingMs; }

    void onLineEvent(const LineEvent &event);
    void onReading(const PollReading &reading);
    void onParametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    void onRegisterWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);
    void onCorrectionsRead(const datamap::CorrectionBlock &corrections);
    void onWriteFinished();

signals:
    // The files stopped; the reason in the program's language.
    void stopped(const QString &reason);

private:
    LineRecordModel m_lineRecords;
    EventLog m_events;
    SessionRecords m_session;
    VoltageHistory m_voltages;
    ServiceRecord m_service{m_session};
    std::optional<PollReading> m_lastReading;
    qint64 m_lastReadingMs = -1;
};
