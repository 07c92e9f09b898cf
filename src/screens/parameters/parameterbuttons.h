// SPDX-License-Identifier: MIT
#pragma once

#include "parameterexchange.h"

#include <QByteArray>
#include <QObject>

class ParameterScreen;

// The parameter screen's Read_Command and Write_Command: they run the
// parameter read and write with the buttons disabled, put what was read onto
// the screen, show the write's progress and tell the user what went wrong.
class ParameterButtons : public QObject
{
    Q_OBJECT
public:
    ParameterButtons(ParameterExchange &exchange, ParameterScreen &screen, QObject *parent = nullptr);

    // Queues the parameter read with the buttons disabled; what it answers
    // is shown (showRead) and the buttons enabled again.
    void read();
    // Asks, then queues the write of the seven parameters with the buttons
    // disabled; its end is shown once the write answered (endWrite).
    void write();

signals:
    // A read's answer has been shown and the buttons are enabled again.
    void readShown();

private:
    void showRead(const ParameterExchange::Read &read);
    void setButtons(bool enabled, bool allFive);
    void endWrite(bool succeeded);

    ParameterExchange &m_exchange;
    ParameterScreen &m_screen;
};
