// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>

class AboutWindow;
class CompareWindow;
class ControllerLink;
class DiagnoseWindow;
class EventsWindow;
class ParameterScreen;
class PollCycle;
class PortChoice;
class ServiceReportWindow;
class SessionFolderWindow;
class UserGuideWindow;
class LineMonitorWindow;
class NetworkPorts;
class QMessageBox;
class Records;
class RecordsSettingsWindow;
class TrendWindow;
class QAction;
class QComboBox;
class QMenu;
class QWidget;
class SerialPort;

// The Tools menu of the main window: the features beyond the service tool's
// own screens, each in a window of its own. Later tools add their entries here.
class ToolsMenu : public QObject
{
    Q_OBJECT
public:
    // What the tools work on: the session's port (network ports need it to
    // be a RoutedPort and are not offered otherwise), link, poll and
    // records; the ports to choose from and the port list that shows them,
    // whose entry `choose` selects as the user's choice does; the parameter screen Compare reads; the screen while
    // which the poll runs; the port in use as the report shows it (`portText`) and whether an exchange with the
    // controller is under way (`lineBusy`).
    struct Parts
    {
        SerialPort &port;
        ControllerLink &link;
        PollCycle &poll;
        Records &records;
        PortChoice &portChoice;
        QComboBox &comCombo;
        std::function<void(int index)> choose;
        ParameterScreen &parameterScreen;
        QWidget &pollShown;
        std::function<QString()> portText;
        std::function<bool()> lineBusy;
    };
    // Makes every entry at once; `window` is the main window, which the tool
    // windows belong to.
    ToolsMenu(QMenu *menu, const Parts &parts, QWidget *window, QObject *parent = nullptr);
    ~ToolsMenu() override;

    QMenu *menu() const { return m_menu; }
    QAction *networkPortAction() const { return m_networkPort; }
    // Null when the port cannot take network ports.
    NetworkPorts *networkPorts() const { return m_networkPorts; }

    // The windows, made when first opened (null before).
    LineMonitorWindow *lineMonitorWindow() const { return m_lineMonitorWindow; }
    EventsWindow *eventsWindow() const { return m_eventsWindow; }
    TrendWindow *trendWindow() const { return m_trendWindow; }
    RecordsSettingsWindow *settingsWindow() const { return m_settingsWindow; }
    QMessageBox *recordsNotice() const { return m_notice; }
    void openLineMonitor();
    void openEvents();
    void openTrend();
    void openSettings();
    void openSessionFolder();
    DiagnoseWindow *diagnoseWindow() const { return m_diagnoseWindow; }
    void openDiagnosis();
    CompareWindow *compareWindow() const { return m_compareWindow; }
    ServiceReportWindow *reportWindow() const { return m_reportWindow; }
    void openCompare();
    void openReport();

    QAction *guideAction() const { return m_guide; }
    QAction *aboutAction() const { return m_about; }
    UserGuideWindow *guideWindow() const { return m_guideWindow; }
    AboutWindow *aboutWindow() const { return m_aboutWindow; }
    // The window Open session folder shows the folder in (null before).
    SessionFolderWindow *sessionFolderWindow() const { return m_folderWindow; }
    void openGuide();
    void openAbout();

    // Closes every tool window, as the main window ends.
    void closeWindows();

    void retranslate();

private:
    // The entries of the records: line monitor, events, trend, the session
    // folder and the records' settings.
    void addRecords(Records &records);
    // The line diagnosis on the session's link, holding `poll` while it
    // runs; the poll is taken up again while `pollShown` is shown.
    void addDiagnosis(ControllerLink &link, PollCycle &poll, QWidget &pollShown);
    // The entries of a visit's record: compare parameters and the service report.
    void addServiceTools(ParameterScreen &screen, std::function<QString()> port, std::function<bool()> lineBusy);
    // The last entries: the user guide and About.
    void addHelp();
    void showNotice(const QString &reason);

    QMenu *m_menu = nullptr;
    SerialPort &m_port;
    QComboBox &m_combo;
    std::function<void(int index)> m_choose;
    ControllerLink *m_link = nullptr;
    PollCycle *m_poll = nullptr;
    QWidget *m_pollShown = nullptr;
    QAction *m_diagnose = nullptr;
    DiagnoseWindow *m_diagnoseWindow = nullptr;
    QAction *m_networkPort = nullptr;
    NetworkPorts *m_networkPorts = nullptr;
    QWidget *m_window = nullptr;
    Records *m_records = nullptr;
    QAction *m_lineMonitor = nullptr;
    QAction *m_events = nullptr;
    QAction *m_trend = nullptr;
    QAction *m_sessionFolder = nullptr;
    QAction *m_settings = nullptr;
    LineMonitorWindow *m_lineMonitorWindow = nullptr;
    EventsWindow *m_eventsWindow = nullptr;
    TrendWindow *m_trendWindow = nullptr;
    RecordsSettingsWindow *m_settingsWindow = nullptr;
    QMessageBox *m_notice = nullptr;
    ParameterScreen *m_parameterScreen = nullptr;
    std::function<QString()> m_portText;
    std::function<bool()> m_lineBusy;
    QAction *m_compare = nullptr;
    QAction *m_report = nullptr;
    CompareWindow *m_compareWindow = nullptr;
    ServiceReportWindow *m_reportWindow = nullptr;
    SessionFolderWindow *m_folderWindow = nullptr;
    QAction *m_guide = nullptr;
    QAction *m_about = nullptr;
    UserGuideWindow *m_guideWindow = nullptr;
    AboutWindow *m_aboutWindow = nullptr;
};
