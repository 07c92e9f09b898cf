// SPDX-License-Identifier: MIT
#include "mainform.h"

#include "controllerlink.h"
#include "correctionpanel.h"
#include "correctionwrites.h"
#include "linerecovery.h"
#include "linestatus.h"
#include "livescreen.h"
#include "messages.h"
#include "networkports.h"
#include "parameterbuttons.h"
#include "parameterexchange.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "portchoice.h"
#include "portselection.h"
#include "records.h"
#include "serialport.h"
#include "servicesession.h"
#include "stalemarks.h"
#include "switchbuttons.h"
#include "switchcommands.h"
#include "toolsmenu.h"
#include "twips.h"
#include "windowframe.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTime>
#include <QTimer>

namespace {
// Outer sizes of the two screens and the designed inner size, in twips.
constexpr int kTestScreenWidth = 13600, kTestScreenHeight = 7605;
constexpr int kParameterScreenWidth = 9000, kParameterScreenHeight = 6000;
constexpr int kDesignedClientWidth = 14175, kDesignedClientHeight = 6825;
} // namespace

MainForm::MainForm(std::unique_ptr<SerialPort> port, Session session, QWidget *parent)
    : MainForm(std::make_unique<ServiceSession>(std::move(port)), std::move(session), parent)
{
}

MainForm::MainForm(std::unique_ptr<ServiceSession> service, Session session, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(std::move(session))
    , m_service(std::move(service))
    , m_port(&m_service->port())
    , m_link(&m_service->link())
    , m_poll(&m_service->poll())
    , m_records(&m_service->records())
    , m_recovery(&m_service->lineRecovery())
{
    setObjectName(QStringLiteral("Main_Form"));
    // Texts the load sequence shows before Language_Set (the no-port message,
    // the placeholder port entry) are in the chosen language too, however the
    // window came to be made.
    language::apply(m_session.language);
    setWindowTitle(tr("KSW560M测试软件 Version 1.2"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Main_Form_client"));
    setCentralWidget(central);
    m_liveScreen = new LiveScreen(central);
    m_parameterScreen = new ParameterScreen(central);
    m_parameterScreen->hide();
    m_liveScreen->hide();
    // The port list shows the session's choice of ports and its current
    // entry; what the list is set to is the current entry.
    QComboBox *combo = m_parameterScreen->comCombo();
    PortChoice &choice = m_service->portChoice();
    combo->setModel(&choice);
    connect(&choice, &PortChoice::currentRowChanged, combo, &QComboBox::setCurrentIndex);
    connect(combo, &QComboBox::currentIndexChanged, &choice, &PortChoice::setCurrentRow);

    // The screens show the session's operations and run them from their controls.
    m_liveScreen->showPoll(*m_link, *m_poll);
    new SwitchButtons(m_service->switchCommands(), *m_liveScreen, m_liveScreen);
    new CorrectionPanel(m_service->correctionWrites(), *m_liveScreen, m_liveScreen);
    // Every correction write hides the parameter screen's write caption when it ends.
    connect(&m_service->correctionWrites(), &CorrectionWrites::writeFinished, m_parameterScreen->writeLabel(),
            &QWidget::hide);
    new ParameterButtons(m_service->parameterExchange(), *m_parameterScreen, m_parameterScreen);
    // The factory defaults fill the test screen's delay boxes; a save takes
    // the test screen's correction texts.
    connect(m_parameterScreen, &ParameterScreen::factoryDelays, m_liveScreen, &LiveScreen::showDelayTexts);
    m_parameterScreen->setCorrectionTexts([this] { return m_liveScreen->correctionTexts(); });
    watchTheLine();

    buildMenus();
    connectRecords();

    connect(m_parameterScreen->comCombo(), qOverload<int>(&QComboBox::activated), this,
            &MainForm::onComComboActivated);

    // The clock runs from creation to the end of the program.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &MainForm::clockTick);
    m_timer1->start();

    loadSequence();
}

void MainForm::buildMenus()
{
    // The menu bar: five top-level entries without sub-menus. A native or
    // global menu bar (macOS, desktops with a global-menu service) exports
    // only entries that carry a menu, so Test, Controller config and Exit
    // would be lost there: the bar stays inside the window everywhere.
    menuBar()->setObjectName(QStringLiteral("Main_Form_menu"));
    menuBar()->setNativeMenuBar(false);
    m_menuGraphTest1 = menuBar()->addAction(QString());
    m_menuGraphTest1->setObjectName(QStringLiteral("Menu_Graph_Test1"));
    m_menuSetPara = menuBar()->addAction(QString());
    m_menuSetPara->setObjectName(QStringLiteral("Menu_Set_Para"));
    m_menuAdjust = menuBar()->addAction(QString());
    m_menuAdjust->setObjectName(QStringLiteral("Menu_Adjust"));
    m_menuAdjust->setVisible(false);
    m_menuPassword = menuBar()->addAction(QString());
    m_menuPassword->setObjectName(QStringLiteral("Menu_Password"));
    m_menuPassword->setVisible(false);
    m_menuExit = menuBar()->addAction(QString());
    m_menuExit->setObjectName(QStringLiteral("Menu_Exit"));
    m_menuGraphTest1->setText(tr("测试"));
    m_menuSetPara->setText(tr("控制器参数设置"));
    m_menuAdjust->setText(tr("参数整定"));
    m_menuPassword->setText(tr("口令"));
    m_menuExit->setText(tr("软件退出"));
    connect(m_menuGraphTest1, &QAction::triggered, this, &MainForm::ShowTestScreen);
    connect(m_menuSetPara, &QAction::triggered, this, &MainForm::ShowParameterScreen);
    connect(m_menuExit, &QAction::triggered, this, &MainForm::exitWithConfirmation);
    // The sixth entry, after the five: the tools beyond the tool's screens.
    const ToolsMenu::Parts parts{
        *m_port,
        *m_link,
        *m_poll,
        *m_records,
        m_service->portChoice(),
        *m_parameterScreen->comCombo(),
        [this](int index) { onComComboActivated(index); },
        *m_parameterScreen,
        *m_liveScreen,
        // The current entry as the port list shows it, and the device behind it.
        [this] { return m_service->portText(); },
        [this] { return m_service->busy(); },
    };
    m_tools = std::make_unique<ToolsMenu>(menuBar()->addMenu(QString()), parts, this);
}

MainForm::~MainForm()
{
    m_timer1->stop();
    m_poll->stop();
    // The tools refer to the session; the session closes the port.
    m_tools.reset();
    m_service.reset();
}

void MainForm::connectRecords()
{
    // The session's records hear the operations; the screens' files are
    // told here.
    Records *r = m_records;
    connect(m_parameterScreen, &ParameterScreen::configurationSaved, &r->events(), &EventLog::configurationSaved);
    connect(m_parameterScreen, &ParameterScreen::configurationLoaded, &r->events(), &EventLog::configurationLoaded);
    connect(&r->events(), &EventLog::controllerChanged, m_lineStatus, &LineStatus::setNotice);
}

void MainForm::loadSequence()
{
    // Centred with the designed inner size; the test screen's size set
    // later keeps the left and top edges, so the final window is off centre.
    // The frame is not known yet: once the window is shown and framed, the
    // placement is made again from the real frame (showEvent).
    resize(designedSize());
    centreFromDesignedSize();

    probePorts();
    m_poll->stop();
    m_parameterScreen->fillAcCombo();
    m_parameterScreen->ApplyFactoryDefaults();
    m_liveScreen->Status_Label(0)->setText(QStringLiteral("I路接通"));
    m_liveScreen->Status_Label(1)->setText(QStringLiteral("II路接通"));
    ShowTestScreen();
    m_parameterScreen->progressBar1()->hide();
    m_liveScreen->ProgressBar2()->hide();
    for (int i = 0; i < 6; ++i)
        m_liveScreen->correctionBox(i)->setText(QStringLiteral("220"));
    if (auto *option4 = m_parameterScreen->findChild<QRadioButton *>(QStringLiteral("Option4")))
        option4->setChecked(false);
    if (auto *option5 = m_parameterScreen->findChild<QRadioButton *>(QStringLiteral("Option5")))
        option5->setChecked(true);
    m_parameterScreen->writeLabel()->hide();
    Language_Set();
    if (!m_session.serviceMode) {
        for (QWidget *w : m_liveScreen->serviceLockControls())
            w->setEnabled(false);
    }
}

void MainForm::probePorts()
{
    PortChoice &choice = m_service->portChoice();
    choice.clear();
    const QList<int> usable = portselection::probe(*m_port);
    NetworkPorts *network = m_tools->networkPorts();
    if (usable.isEmpty() && network) {
        // No local port: a remembered network port is opened instead, the
        // connection made in the background. One that cannot be reached is
        // reported then.
        if (const int first = network->addRemembered(); first >= 0) {
            if (!choice.choose(first))
                Messages::MsgNoPort(this);
            else
                m_service->watchPort(true);
            return;
        }
    }
    if (usable.isEmpty()) {
        Messages::MsgNoPort(this);
        choice.add(tr("无效"));
        choice.setCurrentRow(0); // names no port; opens nothing and asks nothing more
        return;
    }
    for (int n : usable)
        choice.add(portselection::entryFor(n), m_port->deviceToolTip(n));
    if (network)
        network->addRemembered(); // after the COM entries; opened only when chosen
    // A failure here is not reported: start-up goes on without an open port.
    m_service->openFirst(0);
}

void MainForm::onComComboActivated(int index)
{
    // What was queued for the old port goes.
    cancelThen([this, index] { choosePort(index); });
}

void MainForm::cancelThen(const std::function<void()> &then)
{
    // The queue is emptied; a request that is going out is let out before
    // `then` may close the port.
    m_link->cancel();
    if (const int left = m_port->IsOpen() ? m_link->msUntilOutputLeft() : 0; left > 0) {
        QTimer::singleShot(left, this, then);
        return;
    }
    then();
}

void MainForm::choosePort(int index)
{
    PortChoice &choice = m_service->portChoice();
    // The user's choice wins over taking the lost port back.
    m_recovery->userChose();
    m_lineStatus->setLost(false);
    const bool opened = choice.choose(index);
    m_records->events().portChosen(choice.text(index), opened);
    if (!opened)
        Messages::MsgNoPort(this);
    else
        m_service->watchPort(true);
}

void MainForm::watchTheLine()
{
    // A lost line is told once, in the status strip, and the port is taken
    // back when its device returns; the poll then goes on by itself.
    m_lineStatus = new LineStatus(m_liveScreen->findChild<QLabel *>(QStringLiteral("Hint_Label_0")), this);
    m_lineStatus->setObjectName(QStringLiteral("LineStatus"));
    connect(m_recovery, &LineRecovery::lineLost, m_lineStatus, [this] { m_lineStatus->setLost(true); });
    connect(m_recovery, &LineRecovery::lineBack, m_lineStatus, [this] { m_lineStatus->setLost(false); });
    // A network port chosen just now that never got its connection: as a
    // port that cannot be opened, told once (after the handler that reported
    // the failure has returned).
    connect(m_recovery, &LineRecovery::openFailed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            m_records->events().portChosen(m_service->portChoice().currentText(), false);
            Messages::MsgNoPort(this);
        });
    });
    // Old values look old.
    m_staleMarks = new StaleMarks(*m_liveScreen, this);
    m_staleMarks->setObjectName(QStringLiteral("StaleMarks"));
    connect(m_link, &ControllerLink::lineEvent, m_staleMarks, &StaleMarks::onLineEvent);
    connect(m_poll, &PollCycle::tickFinished, m_staleMarks, &StaleMarks::onTickFinished);
}

QSize MainForm::designedSize() const
{
    // The designed client area lies under the menu bar.
    const QSize client = twips::size(kDesignedClientWidth, kDesignedClientHeight);
    return {client.width(), client.height() + menuBar()->sizeHint().height()};
}

void MainForm::centreFromDesignedSize()
{
    const QRect area = windowframe::screenArea(this);
    const QSize outer = designedSize().grownBy(windowframe::margins(this));
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void MainForm::setOuterSize(int widthTwips, int heightTwips)
{
    // Outer size: frame, title bar and menu bar included. Before the window
    // is framed (and on platforms without decorations) the frame is empty.
    const QSize outer = twips::size(widthTwips, heightTwips);
    setFixedSize(outer.shrunkBy(windowframe::margins(this)));
}

void MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The load sequence placed and sized the window before it had a frame;
    // once the window system has framed it, the placement is made again from
    // the real frame: centred from the designed area, then the outer size of
    // the screen shown, left and top kept.
    if (!m_framed) {
        m_framed = true;
        windowframe::whenFramed(this, [this] {
            centreFromDesignedSize();
            if (m_parameterScreen->isVisible())
                setOuterSize(kParameterScreenWidth, kParameterScreenHeight);
            else
                setOuterSize(kTestScreenWidth, kTestScreenHeight);
        });
    }
}

void MainForm::ShowTestScreen()
{
    setOuterSize(kTestScreenWidth, kTestScreenHeight);
    // Choosing the test screen again while it polls keeps the poll's rhythm.
    m_poll->resume();
    // The port raises no receive events: replies are counted when a window ends.
    m_parameterScreen->hide();
    m_liveScreen->show();
}

void MainForm::ShowParameterScreen()
{
    setOuterSize(kParameterScreenWidth, kParameterScreenHeight);
    m_parameterScreen->frame4()->hide();
    m_parameterScreen->show();
    m_poll->stop();
    m_liveScreen->hide();
}

void MainForm::Language_Set()
{
    if (m_session.language != language::kEnglish)
        return;
    language::apply(m_session.language);
    setWindowTitle(tr("KSW560M测试软件 Version 1.2"));
    m_menuGraphTest1->setText(tr("测试"));
    m_menuSetPara->setText(tr("控制器参数设置"));
    m_menuAdjust->setText(tr("参数整定"));
    m_menuPassword->setText(tr("口令"));
    m_menuExit->setText(tr("软件退出"));
    m_tools->retranslate();
    m_liveScreen->retranslate();
    m_parameterScreen->retranslate();
}

QString MainForm::clockTimeFormat(const QLocale &locale)
{
    // The short time format has no seconds in most locales, while the clock
    // ticks every second; the long one has them, and the time-zone name,
    // which the status strip has no room for and the clock never showed.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            // the zone name, in any length
        } else {
            out += c;
        }
    }
    // Brackets that held only the zone ("[t]", "(t)") go with it.
    for (const char *empty : {"[]", "()", "[ ]", "( )"})
        out.remove(QLatin1String(empty));
    out = out.simplified();
    return out.isEmpty() ? locale.timeFormat(QLocale::ShortFormat) : out;
}

void MainForm::clockTick()
{
    // The default locale is the system's unless the program chose another.
    const QLocale locale;
    m_liveScreen->showDateTime(locale.toString(QDate::currentDate(), QLocale::ShortFormat),
                               locale.toString(QTime::currentTime(), clockTimeFormat(locale)));
}

void MainForm::exitWithConfirmation()
{
    if (Messages::MsgConfirmExit(this))
        endProgram();
}

void MainForm::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    event->ignore();
    if (Messages::MsgConfirmExit(this))
        endProgram();
}

void MainForm::endProgram()
{
    // Ends at once: nothing more is sent and nothing is saved. The queue is
    // emptied and the exchange under way ends without a word; a request that
    // is going out is let out before the port is closed, then the event loop
    // ends the program.
    m_ending = true;
    m_tools->closeWindows();
    m_timer1->stop();
    m_poll->stop();
    cancelThen([this] { leave(); });
}

void MainForm::leave()
{
    m_link->cancel(); // anything an answer queued meanwhile
    if (m_port->IsOpen())
        m_port->Close();
    if (m_session.endProgram) {
        m_session.endProgram();
        return;
    }
    QCoreApplication::exit(0);
}
