// SPDX-License-Identifier: MIT
// Tools -> Diagnose line and its Find the controller, against ksw560m-sim
// on pseudo-terminals imitating each cause: the sentence for each, the scan
// over the port list (a held port left alone, one click to choose the port
// that answered), and the poll taken up again after a diagnosis.
#include "childprogram.h"
#include "controllerlink.h"
#include "diagnosewindow.h"
#include "language.h"
#include "linediagnosis.h"
#include "linerecordmodel.h"
#include "mainform.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "portchoice.h"
#include "portguard.h"
#include "requestframe.h"
#include "servicesession.h"
#include "systemserialport.h"
#include "toolsmenu.h"
#include "windowparts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using Cause = LineDiagnosis::Cause;
// Drives the diagnosis in a real main window whose ports are pseudo-terminals served by simulator
// processes, and checks the finding and its sentence against the recorded frames and against what
// the simulators received. A test starts its simulators, hands their terminal names to makeForm()
// and then waits in QTRY loops, since the run needs the event loop to go on. The block number
// tells who sent a read: the diagnosis and the scan ask for 4 and 1, while block 0 comes from the
// poll. cleanup() drops the window after each test, so the next one starts with its ports closed.
// Registering Cause lets it be a column of the test data.
Q_DECLARE_METATYPE(Cause)

namespace {

// One ksw560m-sim on a pty of its own, tracing what it receives.
class Simulator : public ChildProgram
{
public:
    // Gives the terminal's path to pass to makeForm(); the tests take an empty one as a failed
    // start. The extra arguments follow the fixed ones.
    QString start(const QStringList &extra)
    {
        return startSimulator(
            QStringList{QStringLiteral("--pty"), QStringLiteral("--frozen"), QStringLiteral("--trace")} + extra);
    }
};

// Upper-case hex without blanks, the form in which the tests compare it with a simulator's
// received() list.
QString hexRequest(int block)
{
    return QString::fromLatin1(RequestFrame::blockRead(quint8(block)).encode().toHex().toUpper());
}

} // namespace

// Each test makes its own window and, where needed, its own port holder; both are members so that
// cleanup() can take them down even when a failed check leaves the test early. Only the lock
// folder is shared by all the tests.
class TestLineDiagnosis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void causeToSentence_data();
    void causeToSentence();
    void scanFindsTheController();
    void pollTakenUpAgain_data();
    void pollTakenUpAgain();
    void clickDuringATickWaitsForIt();
    void portChangeGivesUpTheRun();

private:
    DiagnoseWindow *makeForm(const QStringList &ports, quint8 language = language::kEnglish);

    QTemporaryDir m_dir;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<QProcess> m_holder;
};

void TestLineDiagnosis::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Done once, before the first window is made, so that the lock folder is already the private
    // one when a port is opened.
    portguard::setLockDirectoriesForTest({m_dir.path()});
}

void TestLineDiagnosis::cleanup()
{
    m_form.reset();
    // The state is checked first because processId() is 0 for a process that is not running, and
    // kill() with 0 would signal the whole process group, this test included.
    if (m_holder && m_holder->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_holder->processId()), SIGTERM);
        // Waits for the holder to end, since destroying a QProcess that still runs kills it with a
        // warning.
        m_holder->waitForFinished(5000);
    }
    m_holder.reset();
}

// Opens the diagnosis window the way a user does, through its menu entry. The ports become COM1,
// COM2 and so on in the order given. Returns null when the entry is missing or the window does not
// show, so callers check the result; the pointer must not be used after m_form is reset.
DiagnoseWindow *TestLineDiagnosis::makeForm(const QStringList &ports, quint8 language)
{
    Session session;
    session.language = language;
    // An empty hook, so that an exit of the window would not end the test program.
    session.endProgram = [] {};
    m_form = std::make_unique<MainForm>(std::make_unique<SystemSerialPort>(ports), session);
    m_form->show();
    QAction *entry = m_form->tools().menu()->findChild<QAction *>(QStringLiteral("Menu_Diagnose_Line"));
    // findChild() would also find an action that merely has the menu as its parent; the second
    // check makes sure that the menu really lists it.
    if (!entry || !m_form->tools().menu()->actions().contains(entry))
        return nullptr;
    entry->trigger();
    DiagnoseWindow *window = m_form->tools().diagnoseWindow();
    if (window && !window->isVisible())
        return nullptr;
    return window;
}

// Each row gives the simulator's extra arguments, the window's language, and the cause and exact
// sentence expected. Only the rows with Cause::Found hold a %1, which the test fills in from the
// finding once the run is over.
void TestLineDiagnosis::causeToSentence_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<quint8>("language");
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QString>("sentence"); // %1: the round trip

    const quint8 en = language::kEnglish;
    const quint8 zh = language::kChinese;
    QTest::newRow("controller") << QStringList{} << en << Cause::Found
                                << "Controller found, software version 1.2. Its replies came within %1 ms of the "
                                   "request.";
    QTest::newRow("controller, Chinese")
        << QStringList{} << zh << Cause::Found << "找到控制器，软件版本 1.2。应答在请求后 %1 ms 内到达。";
    QTest::newRow("silent") << QStringList{"--fault", "silent"} << en << Cause::NoAnswer
                            << "No answer: the port may be the wrong one, the cable not connected or the "
                               "controller off, or an RS-485 converter may need its direction set. Check each in "
                               "turn.";
    QTest::newRow("silent, Chinese")
        << QStringList{"--fault", "silent"} << zh << Cause::NoAnswer
        << "没有应答：可能端口选错、电缆未接好、控制器未通电，或 RS-485 转换器需要设置收发方向。请逐项检查。";
    QTest::newRow("echo of the request")
        << QStringList{"--fault", "echo"} << en << Cause::Echo
        << "Our own request came back: transmit and receive are joined (a loopback plug, a wrong cable or a "
           "converter that echoes). Use the right cable, or set the converter not to echo.";
    QTest::newRow("standard Modbus CRC order")
        << QStringList{"--fault", "swapped-crc"} << en << Cause::ModbusDevice
        << "The reply's CRC holds only with its low byte first: a standard Modbus device is on this line, not "
           "this controller. Check the chosen port and the wiring.";
    // Six replies, because a full run reads blocks 4 and 1 three times each; this fault spoils all
    // of them. In the noisy row below only block 4 is hit, so its two bad replies leave one good
    // one, and with the three of block 1 that makes 4 good and 2 bad.
    QTest::newRow("wrong speed")
        << QStringList{"--fault", "wrong-speed"} << en << Cause::WrongSpeed
        << "The bytes that came fit no frame (of 6 replies 0 good, 6 bad): the speed or data format is wrong "
           "somewhere on the line (a converter set to another rate, for example), or the line is very noisy. "
           "Set everything on the line to 9600 baud, 8 data bits, no parity, 2 stop bits.";
    // The parameter block's replies: the first and third spoiled, the second
    // through; every status reply good.
    QTest::newRow("noisy line")
        << QStringList{"--fault", "noise", "--fault-on", "block4"} << en << Cause::NoisyLine
        << "The line is noisy: of 6 replies 4 were good and 2 bad. Check the cable, its screen and its earthing, "
           "keep it away from power cables and drives, and shorten it if you can.";
    // The fault is tied to block 4, the first block the diagnosis reads, so the port is still open
    // when the test checks it before the click.
    QTest::newRow("adapter gone")
        << QStringList{"--fault", "gone", "--fault-on", "block4"} << en << Cause::PortFailed
        << "The port failed: the adapter went away. Plug it back in (the tool takes it back by itself) or "
           "choose another port.";
}

void TestLineDiagnosis::causeToSentence()
{
    QFETCH(QStringList, simulator);
    QFETCH(quint8, language);
    QFETCH(Cause, cause);
    QFETCH(QString, sentence);

    Simulator sim;
    const QString pty = sim.start(simulator);
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");
    DiagnoseWindow *window = makeForm({pty}, language);
    QVERIFY(window);
    // If the port had not opened, the run would not meet the fault that the row is about.
    QVERIFY(m_form->service().port().IsOpen());

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Diagnose_Run")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 10000);
    const LineDiagnosis::Finding &finding = window->lastFinding();
    QCOMPARE(finding.cause, cause);
    // A byte takes 11 bits on the line (start, 8 data, 2 stop), so 25 bytes are 275 bits, or 28.6
    // ms at 9600 baud. The lower limit of 25 leaves a little room for the clocks.
    if (cause == Cause::Found) {
        // 8 bytes out and 17 back at 9600 baud take about 29 ms; well inside the window.
        QVERIFY2(finding.roundTripMs >= 25 && finding.roundTripMs < 400,
                 qPrintable(QString::number(finding.roundTripMs)));
        sentence = sentence.arg(finding.roundTripMs);
        // The sentence's number is the table's: the longest "ms since
        // request" of the good replies.
        qint64 longest = -1;
        for (int i = 0; i < window->frames().rowCount(); ++i) {
            const LineRecordModel::Record &r = window->frames().record(i);
            if (r.kind == LineRecordModel::Kind::Reply && r.verdict == frameverdict::Verdict::Good)
                longest = std::max(longest, window->frames()
                                                .data(window->frames().index(i, LineRecordModel::SinceRequestColumn))
                                                .toString()
                                                .toLongLong());
        }
        // If the table held no good reply, longest would still be -1 and the comparison would
        // fail.
        QCOMPARE(longest, finding.roundTripMs);
    }
    QCOMPARE(window->sentenceLabel()->text(), sentence);

    // Read-only: the parameter and status blocks were asked for, nothing else.
    const QStringList reads{hexRequest(4), hexRequest(1)};
    QStringList during;
    for (int i = 0; i < window->frames().rowCount(); ++i) {
        const LineRecordModel::Record &r = window->frames().record(i);
        if (r.kind == LineRecordModel::Kind::Request)
            during << QString::fromLatin1(r.bytes.toHex().toUpper());
    }
    // Without this check an empty list would pass the loop below without testing anything.
    QVERIFY(!during.isEmpty());
    for (const QString &request : during)
        QVERIFY2(reads.contains(request), qPrintable(request));
    // The parameter block is asked for first, then the status block.
    QCOMPARE(during.first(), hexRequest(4));
}

// Checks that a scan reports each port in its own row, sends nothing to a port in use elsewhere,
// and leaves the choice of port to the user's click on the row of the port that answered.
void TestLineDiagnosis::scanFindsTheController()
{
    // COM1 silent, COM2 the controller, COM3 a controller held by another program.
    Simulator silent;
    Simulator controller;
    Simulator held;
    const QStringList ptys{silent.start({"--fault", "silent"}), controller.start({}), held.start({})};
    for (const QString &p : ptys)
        QVERIFY2(!p.isEmpty(), "a simulator did not start");
    DiagnoseWindow *window = makeForm(ptys);
    QVERIFY(window);
    QComboBox *combo = m_form->parameterScreen().comCombo();
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), 0);

    // A terminal program opens COM3 after the tool started: a plain open(), no lock.
    m_holder = std::make_unique<QProcess>();
    // The child gets the terminal as its standard input, which keeps the device open; sleep never
    // reads from it, so no byte is taken away from the line.
    m_holder->setStandardInputFile(ptys[2]);
    m_holder->start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(m_holder->waitForStarted());
    // The scan must not begin before the guard can see the holder, or COM3 would be treated as
    // free.
    QTRY_VERIFY_WITH_TIMEOUT(!portguard::inUseBy(ptys[2]).isEmpty(), 5000);
    // Forgets what came in before the scan, so that the exact comparisons below cover the scan
    // alone.
    held.forget();
    controller.forget();

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Diagnose_Find")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 10000);

    QTableWidget *table = window->scanTable();
    QCOMPARE(table->rowCount(), 3);
    const auto answer = [table](int row) { return table->item(row, DiagnoseWindow::AnswerColumn)->text(); };
    QCOMPARE(table->item(1, DiagnoseWindow::PortColumn)->text(), QStringLiteral("COM2"));
    QCOMPARE(answer(0), QStringLiteral("No answer"));
    QVERIFY2(answer(1).startsWith(QStringLiteral("Controller, software version 1.2, ")), qPrintable(answer(1)));
    QCOMPARE(answer(2), QStringLiteral("Held by another program; left alone"));
    // Rows that cannot be chosen have no button in the last column: the silent port and the held
    // one.
    QVERIFY(!table->cellWidget(0, DiagnoseWindow::UseColumn));
    QVERIFY(!table->cellWidget(2, DiagnoseWindow::UseColumn));
    // Nothing went to the held port; the controller was asked read-only.
    QCOMPARE(held.received(), QStringList());
    // The scan reads each of the two blocks once, unlike the three rounds of a diagnosis.
    QCOMPARE(controller.received(), (QStringList{hexRequest(4), hexRequest(1)}));
    controller.forget();
    // The chosen port is still COM1, open, until the user says otherwise.
    QCOMPARE(combo->currentIndex(), 0);
    // The port choice counts from 1 and the list from 0: COM1 is index 0 here but current() is 1,
    // and after the click below they are 1 and 2.
    QCOMPARE(int(m_form->service().portChoice().current()), 1);
    QVERIFY(m_form->service().port().IsOpen());

    // One click chooses COM2 as the port list does: the poll goes on there.
    auto *use = table->findChild<QPushButton *>(QStringLiteral("Scan_Use_COM2"));
    QVERIFY(use);
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(int(m_form->service().portChoice().current()), 2);
    QVERIFY(m_form->service().port().IsOpen());
    // Block 0 is not among the scan's reads, so its arrival shows that the poll now runs on COM2.
    QTRY_VERIFY_WITH_TIMEOUT(controller.received().contains(hexRequest(0)), 5000);
}

void TestLineDiagnosis::pollTakenUpAgain_data()
{
    // This one value is both the screen to start from and the timer state expected before and
    // after the run.
    QTest::addColumn<bool>("testScreen");
    QTest::newRow("test screen: the poll goes on") << true;
    QTest::newRow("parameter screen: no poll before, none after") << false;
}

void TestLineDiagnosis::pollTakenUpAgain()
{
    QFETCH(bool, testScreen);
    Simulator sim;
    const QString pty = sim.start({});
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");
    DiagnoseWindow *window = makeForm({pty});
    QVERIFY(window);
    if (!testScreen)
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
    QTimer &pollTimer = m_form->service().poll().Graph_Sample_Timer();
    QCOMPARE(pollTimer.isActive(), testScreen);
    if (testScreen) {
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(hexRequest(0)), 5000); // polling
        // Lets the tick finish before the watch is connected, so that the list of blocks holds
        // only the diagnosis's own reads.
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->service().poll().tickRunning(), 5000);
    }

    // While the diagnosis runs, the poll is held: no tick, only its reads.
    QList<int> blocks;
    // Once false it stays false, so a single request sent while the timer ran fails the test.
    bool heldThroughout = true;
    const auto watch = connect(&m_form->service().link(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        if (e.type == LineEvent::Type::RequestGoingOut) {
            blocks << e.block;
            heldThroughout = heldThroughout && !pollTimer.isActive();
        }
    });
    window->diagnose();
    QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 10000);
    // Disconnected before the checks, since the poll's later reads would add to the list and turn
    // heldThroughout false.
    disconnect(watch);
    QCOMPARE(window->lastFinding().cause, Cause::Found);
    QVERIFY(heldThroughout);
    QCOMPARE(blocks, (QList<int>{4, 1, 4, 1, 4, 1}));

    // Afterwards the poll is what it was.
    sim.forget();
    QCOMPARE(pollTimer.isActive(), testScreen);
    if (testScreen) {
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(hexRequest(0)), 5000);
    } else {
        // That nothing comes cannot be waited for as a condition, so the test lets a fixed 1.5 s
        // pass and then expects an empty list.
        QTest::qWait(1500);
        QCOMPARE(sim.received(), QStringList());
    }
}

void TestLineDiagnosis::clickDuringATickWaitsForIt()
{
    // The click comes while a poll tick waits for a reply: the tick runs to
    // its end first, then the diagnosis, then the poll goes on.
    Simulator sim;
    const QString pty = sim.start({});
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");
    DiagnoseWindow *window = makeForm({pty});
    QVERIFY(window);
    QList<int> blocks;
    bool scheduled = false;
    bool clicked = false;
    // Has to be connected before the first tick sends anything: the list expected below starts
    // with that tick, and the corrections are read in no later one.
    const auto watch = connect(&m_form->service().link(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        if (e.type != LineEvent::Type::RequestGoingOut)
            return;
        blocks << e.block;
        // Later ticks ask for block 0 again; the flag keeps the click to one.
        if (e.block == 0 && !scheduled) {
            scheduled = true;
            // The timer lets the signal handler return first, so the click arrives through the
            // event loop about 50 ms after the request, with the tick still under way.
            QTimer::singleShot(50, window, [window, &clicked] {
                QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Diagnose_Run")), Qt::LeftButton);
                clicked = true;
            });
        }
    });
    // Set only after mouseClick() has returned. Waiting for running() alone would pass at once,
    // because it is also false before the click.
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 10000);
    disconnect(watch);
    QCOMPARE(window->lastFinding().cause, Cause::Found);
    // The tick's reads (the corrections once, at the first tick), then the diagnosis.
    QCOMPARE(blocks.mid(0, 4), (QList<int>{0, 2, 3, 1}));
    // Compares all the rest of the list, so a poll read slipped in between the diagnosis's reads
    // would fail here too.
    QCOMPARE(blocks.mid(4), (QList<int>{4, 1, 4, 1, 4, 1}));
    QVERIFY(m_form->service().poll().Graph_Sample_Timer().isActive());
}

void TestLineDiagnosis::portChangeGivesUpTheRun()
{
    // The user chooses another port while the diagnosis waits for a reply:
    // the run is given up (not a failed port), nothing more goes to the old
    // port, and the new one is polled.
    Simulator first;
    Simulator second;
    const QString firstPty = first.start({});
    const QString secondPty = second.start({});
    QVERIFY2(!firstPty.isEmpty() && !secondPty.isEmpty(), "the simulators did not start");
    DiagnoseWindow *window = makeForm({firstPty, secondPty});
    QVERIFY(window);
    // Starts from an idle poll, so that the diagnosis need not wait for a tick to end.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->service().poll().tickRunning(), 5000);

    bool changed = false;
    int requestsAfterChange = 0;
    auto *combo = onlyChild<QComboBox>(m_form.get(), QStringLiteral("Com_Combo"));
    const auto watch = connect(&m_form->service().link(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        // Requests outside the run belong to the poll, on the old port or the new one, and are not
        // counted.
        if (e.type != LineEvent::Type::RequestGoingOut || !window->running())
            return;
        // The flag is set when the change is scheduled, not when it happens, so every request of
        // the run after its first is counted. The test relies on the reply to that first read
        // still being awaited 100 ms later.
        if (changed) {
            ++requestsAfterChange;
            return;
        }
        changed = true;
        QTimer::singleShot(100, combo, [combo] {
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        });
    });
    window->diagnose();
    // Both conditions are needed: the end of the run proves nothing unless a first request went
    // out and the change was scheduled.
    QTRY_VERIFY_WITH_TIMEOUT(changed && !window->running(), 10000);
    disconnect(watch);
    // A port closed by the user's choice must be told apart from an adapter that went away, which
    // gives Cause::PortFailed.
    QCOMPARE(window->lastFinding().cause, Cause::Cancelled);
    QCOMPARE(window->sentenceLabel()->text(),
             QStringLiteral("The diagnosis was given up: another port was chosen. Run it again if you need it."));
    QCOMPARE(requestsAfterChange, 0);
    QTRY_VERIFY_WITH_TIMEOUT(second.received().contains(hexRequest(0)), 5000);
    // The old port's simulator confirms it from the other end: one read of block 4 arrived, where
    // a full run sends three.
    QCOMPARE(first.received().count(hexRequest(4)), 1);
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestLineDiagnosis)
#include "tst_linediagnosis.moc"
