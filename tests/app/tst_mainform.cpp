// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "portchoice.h"
#include "servicesession.h"
#include "toolrig.h"

#include "language.h"
#include "pollcycle.h"
#include "toolsmenu.h"
#include "windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The 27 controls of the correction panel that only service mode unlocks.
// clang-format off
const QStringList kLockedControls{
    "Frame8",      "Frame1",      "write_correct", "write_correct_1A", "write_correct_1B", "write_correct_1C",
    "write_correct_2A", "write_correct_2B", "write_correct_2C", "Label42", "Label46", "Label47",
    "Label49",     "Label50",     "Label54",     "volt1a_corr", "volt1b_corr", "volt1c_corr",
    "volt2a_corr", "volt2b_corr", "volt2c_corr", "Label4",      "Label13",     "Label14",
    "Label15",     "Label16",     "Label66"};
// clang-format on

const QStringList kCorrectionBoxes{"volt1a_corr", "volt1b_corr", "volt1c_corr",
                                   "volt2a_corr", "volt2b_corr", "volt2c_corr"};
// The voltage labels that must read "0" before the controller has answered.
const QStringList kVoltageLabels{"Ut1_Label_1", "Ut2_Label_1", "Us1_Label_0", "Us1_Label_1",
                                 "Us1_Label_2", "Us2_Label_0", "Us2_Label_1", "Us2_Label_2"};

// The entries in their shown order, so a comparison also checks the sorting.
QStringList comboEntries(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Made as a local after the rig, the counter goes before the widget does; Qt drops a destroyed
    // filter by itself.
    explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
    int shows = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not change what it
    // does.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Tells whether the English translation is there: translate() gives the source text back when it
// finds none. Chinese is applied again before returning, so a caller starts from the usual
// language.
bool englishTextsBuiltIn()
{
    language::apply(language::kEnglish);
    const bool built = QCoreApplication::translate("MainForm", "测试") != QStringLiteral("测试");
    language::apply(language::kChinese);
    return built;
}

} // namespace

// The main window: its load sequence, the two screens with their menu
// entries, the clock and the way out.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void loadSequence_data();
    void loadSequence();
    void captions_data();
    void captions();
    void noPort_data();
    void noPort();
    void screensAndPolling();
    void exitFromMenu_data();
    void exitFromMenu();
    void closeRequest_data();
    void closeRequest();
    void exitDuringExchangeEndsEventLoop();
    void testMenuKeepsPolling();
    void writeOfAllSixKeepsLastProgress();
    void menuBarInsideWindow();
    void clockTimeFormat_data();
    void clockTimeFormat();
    void clockInLocale_data();
    void clockInLocale();
};

void TestMainForm::loadSequence_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("openPort");

    QTest::newRow("COM1, locked") << QList<int>{1} << false << QStringList{"COM1"} << 1;
    QTest::newRow("COM1 COM3 COM12, locked")
        << QList<int>{1, 3, 12} << false << QStringList{"COM1", "COM3", "COM12"} << 1;
    QTest::newRow("COM1, service mode") << QList<int>{1} << true << QStringList{"COM1"} << 1;
    // The ports are given out of order on purpose: the list must come sorted, and the lowest
    // number, 3, is the one opened.
    QTest::newRow("first port is COM3") << QList<int>{12, 3} << false << QStringList{"COM3", "COM12"} << 3;
}

// Checks the state right after the window is made. Nothing here returns to the event loop once the
// rig stands, so neither a clock tick nor a poll can change a text between two checks.
void TestMainForm::loadSequence()
{
    QFETCH(QList<int>, present);
    QFETCH(bool, serviceMode);
    QFETCH(QStringList, entries);
    QFETCH(int, openPort);

    ToolRig::Options options;
    options.fastLine = true;
    options.presentPorts = present;
    options.serviceMode = serviceMode;
    ToolRig rig(options);
    MainForm &form = rig.form();

    // With a port present the load must pass without a message box.
    QVERIFY(rig.answerer().seen().isEmpty());
    QVERIFY(rig.find("Graph_Test1_Frame")->isVisible());
    QVERIFY(!rig.find("Set_Para_Frame")->isVisible());
    QVERIFY(form.service().poll().Graph_Sample_Timer().isActive());
    QCOMPARE(form.service().poll().Graph_Sample_Timer().interval(), 1000);
    QVERIFY(onlyChild<QTimer>(&form, QStringLiteral("Timer1"))->isActive());
    QCOMPARE(rig.port().openPort(), openPort);
    QCOMPARE(int(form.service().portChoice().current()), openPort);
    // 9600 baud, no parity, 8 data bits, 2 stop bits.
    QCOMPARE(rig.port().settings(), QStringLiteral("9600,n,8,2"));
    auto *combo = rig.find<QComboBox>("Com_Combo");
    QVERIFY(combo);
    QCOMPARE(comboEntries(combo), entries);
    QCOMPARE(combo->currentIndex(), 0);

    for (const QString &name : kCorrectionBoxes)
        QCOMPARE(rig.find<QLineEdit>(name)->text(), QStringLiteral("220"));
    for (const QString &name : kLockedControls) {
        // The locked controls are visible in both modes; what service mode changes is whether they
        // are enabled. isEnabled() is also false when a container is disabled, so locking a frame
        // counts for what is in it.
        QWidget *w = rig.find(name);
        QVERIFY2(w, qPrintable(name));
        QVERIFY2(w->isVisible(), qPrintable(name));
        QVERIFY2(w->isEnabled() == serviceMode, qPrintable(name));
    }
    // The switch buttons are never locked.
    for (const char *name : {"Shut_Button_0", "Shut_Button_1", "auto_manu_0", "auto_manu_1"})
        QVERIFY2(rig.find(name)->isEnabled(), name);

    // The hidden generator-start choice is preset to normally closed.
    QVERIFY(!rig.find<QRadioButton>("Option4")->isChecked());
    QVERIFY(rig.find<QRadioButton>("Option5")->isChecked());
    // Existence is checked first, so that a missing widget fails with its name instead of ending
    // in a null pointer.
    for (const char *name : {"ProgressBar1", "ProgressBar2", "Write_Label", "Frame4"}) {
        QVERIFY2(rig.find(name), name);
        QVERIFY2(!rig.find(name)->isVisible(), name);
    }

    // What the screen shows until the controller and the clock have spoken.
    for (const QString &name : kVoltageLabels)
        QCOMPARE(rig.find<QLabel>(name)->text(), QStringLiteral("0"));
    QCOMPARE(rig.find<QLineEdit>("Normal1_Delay")->text(), QStringLiteral("10"));
    QCOMPARE(rig.find<QLineEdit>("Normal2_Delay")->text(), QStringLiteral("10"));
    QCOMPARE(rig.find<QLineEdit>("Start_Delay")->text(), QStringLiteral("60"));
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.0"));
    // Placeholder date and time; other tests wait for these very texts to change as the sign that
    // the clock has ticked.
    QCOMPARE(rig.find<QLabel>("Hint_Label_3")->text(), QStringLiteral("2002-09-11"));
    QCOMPARE(rig.find<QLabel>("Hint_Label_4")->text(), QStringLiteral("09:15"));
    QCOMPARE(rig.color("TXD_Lamp"), kLampWhite);
    QCOMPARE(rig.color("RXD_Lamp"), kLampWhite);
}

void TestMainForm::captions_data()
{
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("acSystems");
    QTest::addColumn<QStringList>("switchStates");
    QTest::newRow("Chinese") << language::kChinese << QStringLiteral("KSW560M测试软件 Version 1.2")
                             << QStringList{"测试", "控制器参数设置", "软件退出"} << QStringList{"单相2线", "3相4线"}
                             << QStringList{"I路接通", "II路接通"};
    QTest::newRow("English") << language::kEnglish << QStringLiteral("KSW560M test v1.2")
                             << QStringList{"Test(&T)", "Controller config(&S)", "Exit(&X)"}
                             << QStringList{"Single phase,2 wire", "3 phase,4 wire"}
                             << QStringList{"1# Shut", "2# Shut"};
}

// Makes the window in one language and compares title, menus, lists and status labels with the row
// of that language.
void TestMainForm::captions()
{
    QFETCH(quint8, language);
    QFETCH(QString, title);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, acSystems);
    QFETCH(QStringList, switchStates);
    // The Chinese row needs no such check, since the source texts are Chinese.
    if (language == language::kEnglish && !englishTextsBuiltIn())
        QSKIP("the English texts are not in this build");

    ToolRig::Options options;
    options.fastLine = true;
    options.language = language;
    ToolRig rig(options);
    MainForm &form = rig.form();
    QCOMPARE(form.windowTitle(), title);
    QStringList shown;
    // Adding the entries in a fixed order lets one comparison cover all three texts.
    for (QAction *menu :
         {menuEntry(form, "Menu_Graph_Test1"), menuEntry(form, "Menu_Set_Para"), menuEntry(form, "Menu_Exit")}) {
        QVERIFY(menu->isVisible());
        shown << menu->text();
    }
    QCOMPARE(shown, menus);
    // These two entries exist but are hidden; menuBarInsideWindow() finds them in the bar's list
    // of actions.
    QVERIFY(!menuEntry(form, "Menu_Adjust")->isVisible());
    QVERIFY(!menuEntry(form, "Menu_Password")->isVisible());
    QCOMPARE(comboEntries(rig.find<QComboBox>("AC_Combo")), acSystems);
    // Index 1 is the second entry, three phases with four wires.
    QCOMPARE(rig.find<QComboBox>("AC_Combo")->currentIndex(), 1);
    QCOMPARE(rig.find<QLabel>("Status_Label_0")->text(), switchStates[0]);
    QCOMPARE(rig.find<QLabel>("Status_Label_1")->text(), switchStates[1]);
    // The same Chinese tip is expected in both rows: it does not follow the language.
    QCOMPARE(rig.find("Test_Addr_Label")->toolTip(), QStringLiteral("当前地址"));
    QCOMPARE(comboEntries(rig.find<QComboBox>("Com_Combo")), QStringList{"COM1"});
}

void TestMainForm::noPort_data()
{
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("Chinese") << language::kChinese << QStringLiteral("无效") << QStringLiteral("无有效串行通讯口！");
    QTest::newRow("English") << language::kEnglish << QStringLiteral("none")
                             << QStringLiteral("Please check Commuication port!");
}

// Starts with no serial port at all: one message, a placeholder in the port list, and a window
// that otherwise runs as usual.
void TestMainForm::noPort()
{
    QFETCH(quint8, language);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    if (language == language::kEnglish && !englishTextsBuiltIn())
        QSKIP("the English texts are not in this build");

    ToolRig::Options options;
    options.fastLine = true;
    options.presentPorts = {};
    options.language = language;
    // Declared before the rig because the hook writes to it while the rig is still being made.
    bool windowShownFirst = false;
    options.beforeWindow = [&](ModalAnswerer &answerer) {
        // The message comes while the window is being made, before it shows.
        answerer.onShown = [&](QMessageBox *) {
            // The rig cannot hand out its form yet at this moment, so the window is looked for by
            // name among the top-level widgets.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("Main_Form") && w->isVisible())
                    windowShownFirst = true;
            }
        };
    };
    ToolRig rig(options);
    MainForm &form = rig.form();
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoPort"});
    QCOMPARE(rig.answerer().seen().first().text, message);
    QVERIFY(!windowShownFirst);

    QCOMPARE(comboEntries(rig.find<QComboBox>("Com_Combo")), QStringList{entry});
    QCOMPARE(rig.find<QComboBox>("Com_Combo")->currentText(), entry);
    // 0 stands for no open port.
    QCOMPARE(rig.port().openPort(), 0);
    QVERIFY(rig.find("Graph_Test1_Frame")->isVisible());
    QVERIFY(!rig.find("Set_Para_Frame")->isVisible());
    QVERIFY(form.service().poll().Graph_Sample_Timer().isActive());

    // The clock runs: the first tick puts today's date in place.
    auto *date = rig.find<QLabel>("Hint_Label_3");
    // Waits for the placeholder date to go; the clock does not depend on a port.
    QTRY_VERIFY_WITH_TIMEOUT(date->text() != QLatin1String("2002-09-11"), 3000);
    QCOMPARE(date->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));

    // The poll goes on without a port and without a second message.
    QSignalSpy ticks(&form.service().poll(), &PollCycle::tickFinished);
    // A whole tick must end without a port; the identifiers are compared again after it, so a
    // message from the poll would show up as a second entry.
    QVERIFY(ticks.wait(2500));
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoPort"});
}

// Follows the poll through changes of screen: it rests on the parameter screen, starts again on
// the test screen, and a tick already under way is completed when the screen is left.
void TestMainForm::screensAndPolling()
{
    ToolRig rig;
    MainForm &form = rig.form();
    QTimer &poll = form.service().poll().Graph_Sample_Timer();
    QWidget *testScreen = rig.find("Graph_Test1_Frame");
    QWidget *parameterScreen = rig.find("Set_Para_Frame");
    QWidget *frame4 = rig.find("Frame4");
    QVERIFY(frame4);
    // Counts shows over the whole test, because a look at the end would miss a frame that flashed
    // up in between.
    ShowCounter frame4Shows(frame4);
    QSignalSpy requests(&rig.port(), &SimulatedPort::requestReceived);

    // Parameter screen, before the first tick: nothing is polled.
    menuEntry(form, "Menu_Set_Para")->trigger();
    QVERIFY(parameterScreen->isVisible());
    QVERIFY(!testScreen->isVisible());
    QVERIFY(!frame4->isVisible());
    QVERIFY(!poll.isActive());
    // wait() returns false when no request came. 2.5 s is well over the 1 s interval, so a poll
    // still running would be seen.
    QVERIFY(!requests.wait(2500));

    // Back to the test screen: the first tick comes a second later.
    const qint64 back = rig.port().clockMs();
    bool leftDuringTick = false;
    // Leaves the test screen from within the tick, at the moment its first request goes out. The
    // timer must then be stopped while the tick itself is still running.
    auto leave = connect(&rig.port(), &SimulatedPort::requestReceived, &form, [&] {
        menuEntry(form, "Menu_Set_Para")->trigger();
        leftDuringTick = form.service().poll().tickRunning() && !poll.isActive();
    });
    menuEntry(form, "Menu_Graph_Test1")->trigger();
    QVERIFY(testScreen->isVisible());
    QVERIFY(!parameterScreen->isVisible());
    QVERIFY(poll.isActive());
    QVERIFY(requests.wait(2500));
    // The lambda uses the menu at every request, so it is cut off before the rest of the test.
    disconnect(leave);
    QVERIFY(leftDuringTick);
    QVERIFY(parameterScreen->isVisible());
    const auto first = rig.port().requests().first();
    QCOMPARE(first.bytes, readRequest(0));
    // The timer starts anew with its 1000 ms on return, with some room for a loaded machine: a
    // request after 1000 ms passes, one sent at once or after 2000 ms fails.
    QVERIFY2(first.startMs - back >= 930 && first.startMs - back <= 1400,
             qPrintable(QString::number(first.startMs - back)));

    // Leaving while that tick waits for its first reply lets the tick
    // finish; then the line stays quiet.
    QTRY_VERIFY_WITH_TIMEOUT(!form.service().poll().tickRunning(), 3000);
    // All four blocks of the tick, in the order it reads them, although the screen was left at
    // block 0.
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3, 1}));
    requests.clear();
    // Longer than the timer's interval, so a poll left running would send a request in this time.
    QVERIFY(!requests.wait(1500));

    // Choosing a screen again that is already shown changes nothing else.
    menuEntry(form, "Menu_Set_Para")->trigger();
    QVERIFY(parameterScreen->isVisible());
    QVERIFY(!poll.isActive());
    menuEntry(form, "Menu_Graph_Test1")->trigger();
    // The second choice finds the test screen already shown and must leave it and the poll as they
    // are.
    menuEntry(form, "Menu_Graph_Test1")->trigger();
    QVERIFY(testScreen->isVisible());
    QVERIFY(poll.isActive());
    QCOMPARE(frame4Shows.shows, 0);
    QVERIFY(!frame4->isVisible());
    QVERIFY(rig.answerer().seen().isEmpty());
}

void TestMainForm::exitFromMenu_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

// Exit from the menu with both answers: Cancel leaves everything running, OK reaches the
// end-program hook once.
void TestMainForm::exitFromMenu()
{
    QFETCH(bool, ok);
    ToolRig rig(ToolRig::onFastLine());
    MainForm &form = rig.form();
    // The answer is set beforehand, because the box opens inside trigger(), which returns after it
    // has been answered.
    rig.answerer().answer(QStringLiteral("MsgConfirmExit"), ok ? QMessageBox::Ok : QMessageBox::Cancel);

    menuEntry(form, "Menu_Exit")->trigger();
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgConfirmExit"});
    QCOMPARE(rig.answerer().seen().first().text, QStringLiteral("确实要退出测试软件吗？"));
    QCOMPARE(rig.answerer().seen().first().title, QStringLiteral("退出"));
    // After Cancel the window, clock, poll and open port must be as before.
    if (!ok) {
        QCOMPARE(rig.endRequests(), 0);
        QVERIFY(form.isVisible());
        QVERIFY(rig.find("Graph_Test1_Frame")->isVisible());
        QVERIFY(onlyChild<QTimer>(&form, QStringLiteral("Timer1"))->isActive());
        QVERIFY(form.service().poll().Graph_Sample_Timer().isActive());
        QCOMPARE(rig.port().openPort(), 1);
        return;
    }
    // This rig leaves ownEnd off, so a confirmed exit is counted and the test goes on.
    QCOMPARE(rig.endRequests(), 1);
    // The program's own close after OK asks nothing more.
    QVERIFY(form.close());
    // Still one box and one request: the confirmed exit is remembered and close() does not ask or
    // count again.
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgConfirmExit"});
    QCOMPARE(rig.endRequests(), 1);
}

// Exit chosen while a switch command waits for its echo from a silent
// controller, deep inside a poll tick's wait: every wait returns, nothing
// more is said or sent, and the program's event loop ends with 0.
void TestMainForm::exitDuringExchangeEndsEventLoop()
{
    ToolRig::Options options;
    options.ownEnd = true; // the program's own end, not the test hook
    ToolRig rig(options);
    MainForm &form = rig.form();
    // Commands to the coils get no reply, so the click below is left waiting for its echo.
    rig.model().addFault(ControllerModel::Fault::Silent, ControllerModel::RequestKind::Coil);
    rig.answerer().answer(QStringLiteral("MsgConfirmExit"), QMessageBox::Ok);
    // The three single shots are queued now and run inside exec(): the tick at once, the click 100
    // ms later during it, and the exit at 1700 ms.
    QTimer::singleShot(0, &form, [&] { form.service().poll().tick(); });
    QTimer::singleShot(100, &form, [&] { rig.find<QPushButton>(QStringLiteral("auto_manu_0"))->click(); });
    int requestsAtExit = -1;
    QTimer::singleShot(1700, &form, [&] {
        // Counted just before the exit, as the mark for what is sent after it.
        requestsAtExit = int(rig.port().requests().size());
        menuEntry(form, "Menu_Exit")->trigger();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends a hanging loop after 10 s with code 7, which the check for 0 tells apart from the
    // program's own end.
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    watchdog.start(10000);
    QElapsedTimer t;
    t.start();
    const int code = QCoreApplication::exec();
    QCOMPARE(code, 0);
    // The exit comes at 1700 ms, which leaves under 1300 ms for the nested waits to return.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgConfirmExit"}); // no MsgNoReply after it
    QVERIFY(requestsAtExit > 0);
    // No request may go out once the exit was chosen.
    QCOMPARE(int(rig.port().requests().size()), requestsAtExit);
    QVERIFY(!rig.port().IsOpen());
}

// "Test" clicked again and again while the test screen is shown only
// re-applies the window size: the poll keeps its rhythm.
void TestMainForm::testMenuKeepsPolling()
{
    ToolRig rig;
    MainForm &form = rig.form();
    // Requests sent before this point are left out of the count.
    const int from = int(rig.port().requests().size());
    QTimer clicks;
    connect(&clicks, &QTimer::timeout, &form, [&] { menuEntry(form, "Menu_Graph_Test1")->trigger(); });
    // 400 ms is shorter than the poll's 1000 ms interval: if each choice restarted the timer, it
    // would not run out and no tick would start.
    clicks.start(400);
    QTest::qWait(4500);
    clicks.stop();
    // Ticks start every two seconds: two in 4.5 s, however often Test was chosen.
    QVERIFY2(blocksOnLine(rig.port(), from).count(0) >= 2,
             qPrintable(QString::number(blocksOnLine(rig.port(), from).count(0))));
}

// A write of all six shows ProgressBar2 with the value it last had until
// its first write succeeds.
void TestMainForm::writeOfAllSixKeepsLastProgress()
{
    ToolRig::Options options;
    // Without service mode the write button is locked and the click would do nothing.
    options.serviceMode = true;
    ToolRig rig(options);
    MainForm &form = rig.form();
    // With the poll stopped, no tick shares the line with the write.
    form.service().poll().stop();
    auto *bar = rig.find<QProgressBar>(QStringLiteral("ProgressBar2"));
    // Stands in for the value left by an earlier write; 48 is neither end of the bar's range, so a
    // reset would show.
    bar->setValue(48);
    // No register write gets a reply, so the first one fails and nothing moves the bar on.
    rig.model().addFault(ControllerModel::Fault::Silent, ControllerModel::RequestKind::Register);
    // -1 and false remain if the prompt does not come, and both checks then fail.
    int valueAtPrompt = -1;
    bool shownAtPrompt = false;
    rig.answerer().answer(QStringLiteral("MsgConfirmWrite"), QMessageBox::Ok);
    // Cancel ends the write at its first failure; Retry would meet the same silent controller
    // again.
    rig.answerer().answer(QStringLiteral("MsgWriteFail"), QMessageBox::Cancel);
    // The bar is read while the failure prompt is open, because it is hidden again by the time the
    // write is over.
    rig.answerer().onShown = [&](QMessageBox *box) {
        if (box->objectName() == QStringLiteral("MsgWriteFail")) {
            valueAtPrompt = bar->value();
            shownAtPrompt = bar->isVisible();
        }
    };
    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("write_correct"))));
    QVERIFY(shownAtPrompt);
    QCOMPARE(valueAtPrompt, 48);
    QVERIFY(bar->isHidden());
}

void TestMainForm::closeRequest_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

// Closing the window, as its title bar does, must ask the same question as the menu's exit and
// obey the answer in the same way.
void TestMainForm::closeRequest()
{
    QFETCH(bool, ok);
    ToolRig rig(ToolRig::onFastLine());
    MainForm &form = rig.form();
    rig.answerer().answer(QStringLiteral("MsgConfirmExit"), ok ? QMessageBox::Ok : QMessageBox::Cancel);

    form.close();
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgConfirmExit"});
    // One request after OK, none after Cancel; the rig counts it instead of ending the program.
    QCOMPARE(rig.endRequests(), ok ? 1 : 0);
    if (!ok) {
        QVERIFY(form.isVisible());
        QVERIFY(rig.find("Graph_Test1_Frame")->isVisible());
        QVERIFY(onlyChild<QTimer>(&form, QStringLiteral("Timer1"))->isActive());
        QVERIFY(form.service().poll().Graph_Sample_Timer().isActive());
        QCOMPARE(rig.port().openPort(), 1);
    }
}

// The five entries are plain actions; a native or global menu bar would
// drop them. The bar is the window's own on every platform.
void TestMainForm::menuBarInsideWindow()
{
    ToolRig rig(ToolRig::onFastLine());
    MainForm &form = rig.form();
    QMenuBar *bar = form.menuBar();
    // A native bar would be drawn outside the window by the platform, and the checks of geometry
    // below would mean nothing.
    QVERIFY(!bar->isNativeMenuBar());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->parentWidget(), &form);
    QVERIFY(form.rect().contains(bar->geometry()));
    // The five entries, then the Tools menu.
    QCOMPARE(bar->actions(), (QList<QAction *>{menuEntry(form, "Menu_Graph_Test1"), menuEntry(form, "Menu_Set_Para"),
                                               menuEntry(form, "Menu_Adjust"), menuEntry(form, "Menu_Password"),
                                               menuEntry(form, "Menu_Exit"), form.tools().menu()->menuAction()}));
    // The hidden entries are left out, since they take no room on the bar. An empty rectangle
    // means that the entry is not drawn.
    for (QAction *entry :
         {menuEntry(form, "Menu_Graph_Test1"), menuEntry(form, "Menu_Set_Para"), menuEntry(form, "Menu_Exit")}) {
        QVERIFY(!entry->menu());
        QVERIFY2(!bar->actionGeometry(entry).isEmpty(), qPrintable(entry->objectName()));
    }
    // A click on the bar runs the entry at once.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menuEntry(form, "Menu_Set_Para")).center());
    // The click is handled before mouseClick() returns, so no waiting is needed.
    QVERIFY(rig.find("Set_Para_Frame")->isVisible());
}

// The clock's time format: the locale's own, with seconds, without the
// time-zone name.
void TestMainForm::clockTimeFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    // clang-format off
    QTest::newRow("zh_CN") << "zh_CN" << "HH:mm:ss";
    QTest::newRow("en_US") << "en_US" << "h:mm:ss AP";
    QTest::newRow("de_DE") << "de_DE" << "HH:mm:ss";
    QTest::newRow("ja_JP") << "ja_JP" << "H時mm分ss秒";
    QTest::newRow("fa_IR, zone in brackets") << "fa_IR" << "H:mm:ss";
    // Removing the zone must not touch the literal in quotes or the dot after it.
    QTest::newRow("bg_BG, quoted text kept") << "bg_BG" << "H:mm:ss 'ч'.";
    QTest::newRow("C") << "C" << "HH:mm:ss";
    // clang-format on
}

// Calls the static function with a locale directly, so no window or change of the default locale
// is needed.
void TestMainForm::clockTimeFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(MainForm::clockTimeFormat(QLocale(locale)), format);
}

// The clock in a Chinese and a US English locale shows seconds, and the
// date in the short format. (tst_locale runs the same under the desktop's
// own regional settings.)
void TestMainForm::clockInLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shape");
    // clang-format off
    QTest::newRow("zh_CN") << "zh_CN" << "^\\d{2}:\\d{2}:\\d{2}$";
    QTest::newRow("en_US") << "en_US" << "^\\d{1,2}:\\d{2}:\\d{2}\\s(AM|PM)$";
    // clang-format on
}

// Runs the window's clock under a given default locale and checks shape, date, movement and place
// of the texts.
void TestMainForm::clockInLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, shape);
    // A QLocale made without arguments is a copy of the present default.
    const QLocale saved;
    // Set before the rig, so that the window is made under this locale.
    QLocale::setDefault(QLocale(locale));
    // Restores the default even when a check fails. The rig is made later and so destroyed
    // earlier, which keeps the locale in force for the window's whole life.
    const auto restore = qScopeGuard([saved] { QLocale::setDefault(saved); });

    ToolRig rig(ToolRig::onFastLine());
    auto *time = rig.find<QLabel>("Hint_Label_4");
    auto *date = rig.find<QLabel>("Hint_Label_3");
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != QLatin1String("09:15"), 3000);
    QVERIFY2(QRegularExpression(shape).match(time->text()).hasMatch(), qPrintable(time->text()));
    QCOMPARE(date->text(), QLocale(locale).toString(QDate::currentDate(), QLocale::ShortFormat));
    // The seconds move with the clock.
    const QString first = time->text();
    // 2.5 s leaves room for at least one change of the second.
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != first, 2500);
    QVERIFY(rig.find("Hint_Label_8")->geometry().contains(time->geometry()));
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
