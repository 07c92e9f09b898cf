// SPDX-License-Identifier: MIT
#include "toolsmenu.h"

#include "aboutwindow.h"
#include "comparewindow.h"
#include "diagnosewindow.h"
#include "eventswindow.h"
#include "linemonitorwindow.h"
#include "networkports.h"
#include "records.h"
#include "recordssettingswindow.h"
#include "routedport.h"
#include "servicereportwindow.h"
#include "sessionfolderwindow.h"
#include "trendwindow.h"
#include "userguidewindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

// Builds the Tools menu and opens the window behind each entry. The constructor creates the
// entries in menu order through the add functions, which also store the references the windows
// need later, and ends with retranslate(), which gives the still nameless entries their text and
// so needs them all to exist. Triggering an entry runs an open function that makes its window on
// first use and shows the same one again afterwards. When the records report that they stopped,
// showNotice() puts up a message without blocking. The destructor deletes the windows, since they
// refer to records that must outlive them.
ToolsMenu::ToolsMenu(QMenu *menu, const Parts &parts, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_port(parts.port)
    , m_combo(parts.comCombo)
    , m_choose(parts.choose)
    , m_window(window)
{
    SerialPort &port = parts.port;
    QComboBox &comCombo = parts.comCombo;
    // A copy of its own, because `parts` is const and the callable is moved into NetworkPorts
    // below. m_choose holds another copy for the diagnosis window.
    std::function<void(int index)> choose = parts.choose;
    m_menu->setObjectName(QStringLiteral("Menu_Tools"));
    m_menu->menuAction()->setObjectName(QStringLiteral("Menu_Tools_action"));
    m_networkPort = m_menu->addAction(QString());
    m_networkPort->setObjectName(QStringLiteral("Menu_Network_Port"));
    // The cast gives null for a port of another class. The entry is then greyed out and
    // m_networkPorts stays null, which retranslate() and callers of networkPorts() have to allow
    // for.
    if (auto *routed = qobject_cast<RoutedPort *>(&port)) {
        m_networkPorts = new NetworkPorts(*routed, parts.portChoice, comCombo, window, std::move(choose), this);
        connect(m_networkPort, &QAction::triggered, m_networkPorts, [this] { m_networkPorts->showDialog(); });
    } else {
        m_networkPort->setEnabled(false);
    }
    addRecords(parts.records);
    addServiceTools(parts.parameterScreen, parts.portText, parts.lineBusy);
    addDiagnosis(parts.link, parts.poll, parts.pollShown);
    addHelp();
    retranslate();
}

// Windows never opened are null, and deleting null does nothing. The pointers are raw and are not
// cleared when Qt deletes a child, so the menu has to be destroyed before the main window deletes
// its children; otherwise they would be deleted twice.
ToolsMenu::~ToolsMenu()
{
    // The windows show the records, which end with the menu.
    delete m_lineMonitorWindow;
    delete m_eventsWindow;
    delete m_trendWindow;
    delete m_settingsWindow;
    delete m_diagnoseWindow;
    delete m_compareWindow;
    delete m_reportWindow;
    delete m_folderWindow;
    delete m_guideWindow;
    delete m_aboutWindow;
    delete m_notice;
}

// Only addresses are kept here, because the window is not built until the entry is first used. The
// link, the poll and the widget must therefore live as long as this menu.
void ToolsMenu::addDiagnosis(ControllerLink &link, PollCycle &poll, QWidget &pollShown)
{
    m_link = &link;
    m_poll = &poll;
    m_pollShown = &pollShown;
    m_menu->addSeparator();
    m_diagnose = m_menu->addAction(QString());
    m_diagnose->setObjectName(QStringLiteral("Menu_Diagnose_Line"));
    connect(m_diagnose, &QAction::triggered, this, &ToolsMenu::openDiagnosis);
}

void ToolsMenu::openDiagnosis()
{
    if (!m_diagnoseWindow)
        m_diagnoseWindow = new DiagnoseWindow(*m_link, m_port, *m_poll, *m_pollShown, m_combo, m_choose, m_window);
    m_diagnoseWindow->open();
}

void ToolsMenu::addRecords(Records &records)
{
    m_records = &records;
    m_menu->addSeparator();
    // Makes one entry without text, names it and connects it to a member function. The text comes
    // from retranslate(), so an entry added here needs a line there too.
    const auto add = [this](const char *name, void (ToolsMenu::*slot)()) {
        QAction *action = m_menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_lineMonitor = add("Menu_Line_Monitor", &ToolsMenu::openLineMonitor);
    m_events = add("Menu_Events", &ToolsMenu::openEvents);
    m_trend = add("Menu_Trend", &ToolsMenu::openTrend);
    m_menu->addSeparator();
    m_sessionFolder = add("Menu_Open_Session_Folder", &ToolsMenu::openSessionFolder);
    m_settings = add("Menu_Records_Settings", &ToolsMenu::openSettings);
    connect(&records, &Records::stopped, this, &ToolsMenu::showNotice);
}

void ToolsMenu::addServiceTools(ParameterScreen &screen, std::function<QString()> port,
                                std::function<bool()> lineBusy)
{
    // openCompare() and openReport() also use m_records, so addRecords() has to have run before
    // either entry can be triggered.
    m_parameterScreen = &screen;
    m_portText = std::move(port);
    m_lineBusy = std::move(lineBusy);
    m_menu->addSeparator();
    m_compare = m_menu->addAction(QString());
    m_compare->setObjectName(QStringLiteral("Menu_Compare_Parameters"));
    connect(m_compare, &QAction::triggered, this, &ToolsMenu::openCompare);
    m_report = m_menu->addAction(QString());
    m_report->setObjectName(QStringLiteral("Menu_Service_Report"));
    connect(m_report, &QAction::triggered, this, &ToolsMenu::openReport);
}

void ToolsMenu::openCompare()
{
    if (!m_compareWindow)
        m_compareWindow = new CompareWindow(m_records->service(), *m_parameterScreen, m_window);
    m_compareWindow->open();
}

void ToolsMenu::openReport()
{
    // The window is handed the two callables, not their results at this moment, since it is built
    // once and the port or the state of the line may change while it exists.
    if (!m_reportWindow)
        m_reportWindow = new ServiceReportWindow(*m_records, m_portText, m_lineBusy, m_window);
    m_reportWindow->open();
}

void ToolsMenu::openLineMonitor()
{
    if (!m_lineMonitorWindow)
        m_lineMonitorWindow = new LineMonitorWindow(m_records->lineRecords(), m_window);
    m_lineMonitorWindow->open();
}

void ToolsMenu::openEvents()
{
    if (!m_eventsWindow)
        m_eventsWindow = new EventsWindow(m_records->events(), m_window);
    m_eventsWindow->open();
}

void ToolsMenu::openTrend()
{
    if (!m_trendWindow)
        m_trendWindow = new TrendWindow(m_records->voltages(), m_window);
    m_trendWindow->open();
}

void ToolsMenu::openSettings()
{
    if (!m_settingsWindow)
        m_settingsWindow = new RecordsSettingsWindow(m_records->session(), m_window);
    m_settingsWindow->open();
}

void ToolsMenu::openSessionFolder()
{
    // This session's folder, made now if nothing was written yet; when the
    // records are off or stopped, the folder the sessions go to.
    SessionRecords &session = m_records->session();
    QString folder = session.enabled() && !session.isStopped() ? session.sessionFolder() : QString();
    // Empty covers both cases: records off or stopped, and a session folder that came back empty.
    // mkpath() creates missing parent folders as well and leaves an existing folder alone.
    if (folder.isEmpty()) {
        folder = session.baseFolder();
        QDir().mkpath(folder);
    }
    // The path shows in a window of its own too: without a file manager (a
    // bare desktop, a remote session) asking for one does nothing visible.
    const bool asked = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!m_folderWindow)
        m_folderWindow = new SessionFolderWindow(m_window);
    // Runs on every use, not just the first, because the folder can differ from the last time, for
    // instance after the records stopped.
    m_folderWindow->showFolder(folder, asked);
}

void ToolsMenu::addHelp()
{
    m_menu->addSeparator();
    m_guide = m_menu->addAction(QString());
    m_guide->setObjectName(QStringLiteral("Menu_User_Guide"));
    connect(m_guide, &QAction::triggered, this, &ToolsMenu::openGuide);
    m_about = m_menu->addAction(QString());
    m_about->setObjectName(QStringLiteral("Menu_About"));
    connect(m_about, &QAction::triggered, this, &ToolsMenu::openAbout);
}

void ToolsMenu::openGuide()
{
    if (!m_guideWindow)
        m_guideWindow = new UserGuideWindow(m_window);
    m_guideWindow->open();
}

void ToolsMenu::openAbout()
{
    if (!m_aboutWindow)
        m_aboutWindow = new AboutWindow(m_window);
    m_aboutWindow->open();
}

// The box is made once and reused, so a second stop replaces the reason shown instead of stacking
// another message. It is opened with show(), which returns at once, where exec() would wait for an
// answer.
void ToolsMenu::showNotice(const QString &reason)
{
    // One notice that does not hold anything up; polling goes on.
    if (!m_notice) {
        m_notice = new QMessageBox(QMessageBox::Warning, tr("会话记录"), QString(), QMessageBox::Ok, m_window);
        m_notice->setObjectName(QStringLiteral("RecordsNotice"));
        m_notice->setWindowModality(Qt::NonModal);
    }
    m_notice->setText(tr("会话记录已停止，不再写入文件。测试、命令和其他功能照常进行。"));
    m_notice->setInformativeText(reason);
    m_notice->show();
}

// Closes without deleting: the pointers stay valid, and an open function can show the same window
// again. Closing hides a window, and for a ToolWindow that is when its place and size are saved.
// The list type is spelt out because the pointers have different classes, from which no common
// type would be deduced.
void ToolsMenu::closeWindows()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_lineMonitorWindow, m_eventsWindow, m_trendWindow, m_settingsWindow, m_diagnoseWindow, m_compareWindow,
             m_reportWindow, m_folderWindow, m_guideWindow, m_aboutWindow, m_notice})
        if (w)
            w->close();
}

// Sets every text again, so it can be called after each change of language. It uses the actions
// without checking them for null, which is why the constructor calls it last.
void ToolsMenu::retranslate()
{
    // The title stays without an access key in Chinese ("Tools(&O)" in
    // English); the entries have one in both languages.
    m_menu->setTitle(tr("工具"));
    m_networkPort->setText(tr("网络端口(&N)…"));
    if (m_networkPorts)
        m_networkPorts->retranslate();
    m_lineMonitor->setText(tr("线路监视器(&M)…"));
    m_events->setText(tr("事件(&E)…"));
    m_trend->setText(tr("趋势(&T)…"));
    m_sessionFolder->setText(tr("打开会话文件夹(&F)"));
    m_settings->setText(tr("设置(&S)…"));
    m_compare->setText(tr("比较参数(&C)…"));
    m_report->setText(tr("服务报告(&R)…"));
    m_diagnose->setText(tr("诊断线路(&D)…"));
    m_guide->setText(tr("用户指南(&G)…"));
    m_about->setText(tr("关于(&A)…"));
}
