// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>

class ParameterExchange;
class ParameterScreen;

// The parameter screen's Read_Command and Write_Command: they run the
// parameter read and write with the buttons disabled, put what was read onto
// the screen, show the write's progress and tell the user what went wrong.
class ParameterButtons : public QObject
{
    Q_OBJECT
public:
    ParameterButtons(ParameterExchange &exchange, ParameterScreen &screen, QObject *parent = nullptr);

    void read();
    void write();

private:
    void setButtons(bool enabled, bool allFive);

    ParameterExchange &m_exchange;
    ParameterScreen &m_screen;
};
