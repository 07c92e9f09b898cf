#pragma once

#include <QObject>

class ControllerLink;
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
    void readFinished();
    void writeFinished(bool succeeded);

private:
    void applyParameters(const QByteArray &reply);
    void setButtons(bool enabled, bool allFive);

    ControllerLink &m_link;
    ParameterScreen &m_screen;
};
