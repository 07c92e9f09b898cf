// SPDX-License-Identifier: MIT
#pragma once

#include "session.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class ControllerLink;
class LineRecovery;
class LineStatus;
class StaleMarks;
class ParameterScreen;
class PollCycle;
class Records;
class QAction;
class QLocale;
class SerialPort;
class ServiceSession;
class LiveScreen;
class ToolsMenu;
class QMenu;

// The main window of a service session: the two screens that show the
// session's operations and run them, the menus and the clock. It owns the
// session it was made from.
class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Takes the port it will probe and the session the start form settled;
    // runs the load sequence before returning, so the no-port message comes
    // before the window is shown.
    MainForm(std::unique_ptr<ServiceSession> service, Session session, QWidget *parent = nullptr);
    // The same on a service session of its own on `port`.
    MainForm(std::unique_ptr<SerialPort> port, Session session, QWidget *parent = nullptr);
    ~MainForm() override;

    // --- the menu's actions ---------------------------------------------------
    void ShowTestScreen();
    void ShowParameterScreen();
    // Asks MsgConfirmExit; OK ends the program at once: the port is
    // released and the session's end runs, whatever exchange is waiting.
    void exitWithConfirmation();

    const Session &session() const { return m_session; }

    QAction *Menu_Graph_Test1 = nullptr;
    QAction *Menu_Set_Para = nullptr;
    QAction *Menu_Adjust = nullptr;
    QAction *Menu_Password = nullptr;
    QAction *Menu_Exit = nullptr;
    // The sixth entry, after the five above: the tools beyond the tool's screens.
    QMenu *Menu_Tools = nullptr;
    ToolsMenu &tools() { return *m_tools; }
    ServiceSession &service() { return *m_service; }
    Records &records() { return *m_records; }

    SerialPort &port() { return *m_port; }
    ControllerLink &link() { return *m_link; }
    LiveScreen &liveScreen() { return *m_liveScreen; }
    ParameterScreen &parameterScreen() { return *m_parameterScreen; }
    PollCycle &pollCycle() { return *m_poll; }
    LineRecovery &lineRecovery() { return *m_recovery; }
    StaleMarks &staleMarks() { return *m_staleMarks; }
    QTimer &Timer1() { return m_timer1; }
    // The number of the port in use (the session holds it).
    quint8 PortNumber() const;

    void Language_Set();

    // The locale's time format with seconds and without a time-zone name:
    // what the clock shows.
    static QString clockTimeFormat(const QLocale &locale);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadSequence();
    void connectRecords();
    void probePorts();
    void onComComboActivated(int index);
    void setOuterSize(int widthTwips, int heightTwips);
    // The window's size from its designed client area, menu bar included.
    QSize designedSize() const;
    void centreFromDesignedSize();
    void clockTick();
    void endProgram();
    void watchTheLine();

    const Session m_session;
    std::unique_ptr<ServiceSession> m_service;
    // Parts of the session, for short.
    SerialPort *m_port;
    ControllerLink *m_link;
    PollCycle *m_poll;
    Records *m_records;
    LineRecovery *m_recovery;
    LiveScreen *m_liveScreen = nullptr;
    ParameterScreen *m_parameterScreen = nullptr;
    std::unique_ptr<ToolsMenu> m_tools;
    LineStatus *m_lineStatus = nullptr;
    StaleMarks *m_staleMarks = nullptr;
    QTimer m_timer1;
    bool m_ending = false;
    bool m_framed = false;
};
