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

    const Session &session() const { return m_session; }
    // What the window was made from and owns: the service session, the two
    // screens that show it and the Tools menu.
    ServiceSession &service() { return *m_service; }
    LiveScreen &liveScreen() { return *m_liveScreen; }
    ParameterScreen &parameterScreen() { return *m_parameterScreen; }
    ToolsMenu &tools() { return *m_tools; }

    // The locale's time format with seconds and without a time-zone name:
    // what the clock shows.
    static QString clockTimeFormat(const QLocale &locale);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The menu bar's five entries, each connected here to what it does, and
    // the sixth, the Tools menu.
    void buildMenus();
    // --- the menu's actions ---------------------------------------------------
    void ShowTestScreen();
    void ShowParameterScreen();
    // Asks MsgConfirmExit; OK ends the program at once: the port is
    // released and the session's end runs, whatever exchange is waiting.
    void exitWithConfirmation();
    void Language_Set();
    void loadSequence();
    void connectRecords();
    void probePorts();
    void onComComboActivated(int index);
    void choosePort(int index);
    // Cancels the link's queue and runs `then` once a request going out has
    // left the port.
    void cancelThen(const std::function<void()> &then);
    void setOuterSize(int widthTwips, int heightTwips);
    // The window's size from its designed client area, menu bar included.
    QSize designedSize() const;
    void centreFromDesignedSize();
    void clockTick();
    void endProgram();
    void leave();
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
    QAction *m_menuGraphTest1 = nullptr;
    QAction *m_menuSetPara = nullptr;
    QAction *m_menuAdjust = nullptr;
    QAction *m_menuPassword = nullptr;
    QAction *m_menuExit = nullptr;
    std::unique_ptr<ToolsMenu> m_tools;
    LineStatus *m_lineStatus = nullptr;
    StaleMarks *m_staleMarks = nullptr;
    // The clock (object name Timer1).
    QTimer *m_timer1 = nullptr;
    bool m_ending = false;
    bool m_framed = false;
};
