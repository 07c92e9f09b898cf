// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "datamap.h"

#include <QObject>

class ParameterScreen;

// Moving the seven controller parameters between the controller and the
// parameter screen: the read of the parameter block and the write of the
// seven registers with its progress display.
class ParameterExchange : public QObject
{
    Q_OBJECT
public:
    ParameterExchange(ControllerLink &link, ParameterScreen &screen, QObject *parent = nullptr);

    void read();
    void write();

signals:
    void writeFinished(bool succeeded);
    // For the records: a read's outcome with what it decoded (Good only), and
    // each register write with the text it was given.
    void parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    void registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);

private:
    void applyParameters(const QByteArray &reply);
    void setButtons(bool enabled, bool allFive);

    ControllerLink &m_link;
    ParameterScreen &m_screen;
};
