// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ControllerLink;
class CorrectionWrites;
class LineRecovery;
class ParameterExchange;
class PollCycle;
class PortChoice;
class RegisterSeries;
class Records;
class SerialPort;
class SwitchCommands;

// One service visit's working parts, apart from any window: the port and
// the choice of port (the entries to choose from and the one in use), the
// link to the controller on it, the operations that run on the link, the
// watch over the port, and the records of the visit, which listen to all of
// them. The main window and its Tools menu are made from one session;
// nothing else opens the port, and only the port choice holds which port is
// in use.
class ServiceSession : public QObject
{
    Q_OBJECT
public:
    explicit ServiceSession(std::unique_ptr<SerialPort> port, QObject *parent = nullptr);
    ~ServiceSession() override;

    SerialPort &port() { return *m_port; }
    ControllerLink &link() { return *m_link; }
    PollCycle &poll() { return *m_poll; }
    SwitchCommands &switchCommands() { return *m_switchCommands; }
    CorrectionWrites &correctionWrites() { return *m_correctionWrites; }
    ParameterExchange &parameterExchange() { return *m_parameterExchange; }
    LineRecovery &lineRecovery() { return *m_recovery; }
    Records &records() { return *m_records; }

    // The ports to choose from and the one in use.
    PortChoice &portChoice() { return *m_choice; }
    const PortChoice &portChoice() const { return *m_choice; }
    // The port in use is watched over from now on: a loss is told and the
    // port taken back. `justChosen`: the user (or a tool on the user's
    // behalf) chose it just now.
    void watchPort(bool justChosen);
    // The first usable port at start-up, the port choice's entry in `row`:
    // in use whether or not it opens; watched over once it did.
    bool openFirst(int row);
    // The port in use as a person reads it: the current entry's text and,
    // where it differs, the device behind it.
    QString portText() const;

    // Whether the line is taken: an exchange is under way, or a poll tick
    // is between its exchanges. What a tool waits for before it reads.
    bool busy() const;

private:
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<PortChoice> m_choice;
    std::unique_ptr<ControllerLink> m_link;
    std::unique_ptr<PollCycle> m_poll;
    std::unique_ptr<SwitchCommands> m_switchCommands;
    std::unique_ptr<RegisterSeries> m_registerSeries;
    std::unique_ptr<CorrectionWrites> m_correctionWrites;
    std::unique_ptr<ParameterExchange> m_parameterExchange;
    std::unique_ptr<LineRecovery> m_recovery;
    std::unique_ptr<Records> m_records;
};
