// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "modalanswerer.h"
#include "servicesession.h"
#include "toolrig.h"

#include "controllermodel.h"
#include "correctionwrites.h"
#include "language.h"
#include "linerecovery.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "portchoice.h"
#include "records.h"
#include "requestframe.h"
#include "servicerecord.h"
#include "servicereport.h"
#include "toolsmenu.h"
#include "windowparts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using Button = QMessageBox::StandardButton;
using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;

// The session records of the main window against the simulated controller:
// the CSV rows, the events, and what happens when the files cannot be written.
class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // The slots below share no state: init() and cleanup() run around each test and around each
    // row of a data-driven one, so every row gets its own controller, window and folder.
    void initTestCase();
    void init();
    void cleanup();

    void sessionRowsEqualServedValues();
    void stateChangeEvents_data();
    void stateChangeEvents();
    void userActionEvents();
    void lineLostAndBack();
    void switchCommandAndWhatThePollsSaw_data();
    void switchCommandAndWhatThePollsSaw();
    void settingsInCompareWords();
    void badFiles_data();
    void badFiles();

private:
    // Takes an index into the event log, normally the log's count noted before an action, so that
    // what comes back is the events of that action.
    QList<EventEntry> eventsSince(int first) const;
    bool waitForTicks(int ticks, int timeoutMs = 15000);
    static QStringList readLines(const QString &path);

    // Owns the simulated controller, its port and the main window; references taken from form(),
    // model() or port() end with it in cleanup().
    std::unique_ptr<ToolRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Readings taken by the poll since init(); waitForTicks() measures against it.
    int m_ticks = 0;
};

// Runs once, before the first rig exists.
void TestRecords::initTestCase()
{
    // Qt's test mode moves the standard locations to directories of their own, so whatever is kept
    // there stays apart from the user's real settings and files.
    QStandardPaths::setTestModeEnabled(true);
}

// Builds the state each test starts from: a fresh rig in service mode that records into a
// temporary folder, with the tick count at zero.
void TestRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ToolRig::Options options;
    options.serviceMode = true;
    options.fastLine = true; // nothing here is timed
    m_rig = std::make_unique<ToolRig>(options);
    m_rig->form().service().records().session().setEnabled(true);
    // The base folder is set before the tests let the event loop run, so the first tick's row
    // already lands in the temporary directory.
    m_rig->form().service().records().session().setBaseFolder(m_dir->path());
    m_ticks = 0;
    // Counting hangs on the poll's own signal rather than on a timer, so the tests wait for
    // finished readings and not for a guessed time. The connection dies with the rig's poll.
    connect(&m_rig->form().service().poll(), &PollCycle::readingTaken, this, [this] { ++m_ticks; });
}

// Runs after a failed test too, since a failing QVERIFY or QCOMPARE returns from the test function
// and skips the rest of it.
void TestRecords::cleanup()
{
#ifdef Q_OS_UNIX
    // The "disk full" row of badFiles() lowers the file size limit of the whole process. Without
    // this the rows and tests after it would run under the same limit. Raising it again works
    // because that row leaves the hard limit at infinity.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &unlimited);
#endif
    // The rig goes first: its session may still have files open in the directory that is removed
    // next.
    m_rig.reset();
    m_dir.reset();
}

// Copies the entries from index first to the end, so the list stays as it was while the log grows.
// An index equal to the count gives an empty list; a negative one must not be passed, as it goes
// to entry() unchecked.
QList<EventEntry> TestRecords::eventsSince(int first) const
{
    QList<EventEntry> out;
    const EventLog &log = m_rig->form().service().records().events();
    for (int i = first; i < log.count(); ++i)
        out << log.entry(i);
    return out;
}

// Waits for that many further readings, counted from the call: with 3 taken so far and 2 asked
// for, it waits until the count is 5. Returns false when the time runs out first. A tick already
// under way counts as one of them, although it may have read some blocks before the caller's last
// change.
bool TestRecords::waitForTicks(int ticks, int timeoutMs)
{
    const int target = m_ticks + ticks;
    QElapsedTimer t;
    t.start();
    // qWait() runs the event loop, and the poll and its signals need that loop; a plain sleep
    // would stop the very ticks being waited for.
    while (m_ticks < target && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    return m_ticks >= target;
}

// A file that cannot be opened gives an empty list, so a caller's check of the header line then
// fails instead of crashing on a missing element.
QStringList TestRecords::readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The event texts are Chinese, hence UTF-8. Dropping empty parts removes the piece after the
    // final newline, which would otherwise count as a row.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestRecords::sessionRowsEqualServedValues()
{
    // What the controller last served of each live block when a tick's reads
    // are over is what that tick's row must hold; the values move each tick.
    QMap<int, QByteArray> served;
    // Replies are told apart by their length alone and a later one replaces an earlier one of the
    // same size, so the three block lengths looked up below have to be distinct.
    connect(&m_rig->port(), &SimulatedPort::replySent, this,
            [&](const QByteArray &bytes, qint64) { served[int(bytes.size())] = bytes; });
    QStringList expected;
    int step = 0;
    // The poll's own reading is left unused on purpose: the expected row is decoded from the bytes
    // on the line, so a value the tool mixed up between reply and file shows as a difference.
    connect(&m_rig->form().service().poll(), &PollCycle::readingTaken, this, [&](const PollReading &) {
        PollReading r;
        r.measurementGood = r.delayGood = r.statusGood = true;
        r.measurement = datamap::decodeMeasurement(served.value(datamap::kMeasurementBlock.replyLength));
        r.delay = datamap::decodeDelay(served.value(datamap::kDelayBlock.replyLength));
        r.status = datamap::decodeStatus(served.value(datamap::kStatusBlock.replyLength));
        // The row is made by the same formatter as the file's, then loses its first column: the
        // time of writing cannot be known here and is checked by pattern further down.
        expected << SessionRecords::sessionRow(QDateTime::currentDateTime(), r).section(QLatin1Char(','), 1);
        // The model changes after this tick's row is settled, so the new values belong to the next
        // tick. After the first tick, for example, Ua1 is 201, Uc2 is 239 and the version is 11,
        // and the second row has to show them.
        ++step;
        ControllerModel &m = m_rig->model();
        m.setVoltage(datamap::MeasurementBlock::Ua1, quint16(200 + step));
        m.setVoltage(datamap::MeasurementBlock::Uc2, quint16(240 - step));
        m.setSourceState(2, quint8(step % 3));
        m.setSwitchState(1, quint8(step % 2));
        m.setNormalDelay(1, quint8(step));
        m.setSoftwareVersion(quint8(10 + step));
    });
    QVERIFY(waitForTicks(4));

    const QString folder = m_rig->form().service().records().session().currentSessionFolder();
    // The name starts with date and time to the second. The pattern has no end anchor, so
    // something may follow the seconds.
    QVERIFY(QFileInfo(folder).fileName().contains(
        QRegularExpression(QStringLiteral("^session-\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d"))));
    // Read while the session is still running, so the rows must have reached the file as they were
    // written, not when it is closed.
    const QStringList lines = readLines(QDir(folder).filePath(QStringLiteral("session.csv")));
    QCOMPARE(lines.value(0), SessionRecords::sessionHeader());
    // One row for each tick: neither a doubled nor a missed one passes.
    QCOMPARE(lines.size() - 1, expected.size());
    // Milliseconds and a numeric offset with a colon are required: "+08:00" matches, a bare "Z" or
    // a time without offset does not.
    const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    for (int i = 1; i < lines.size(); ++i) {
        QVERIFY2(iso.match(lines[i].section(QLatin1Char(','), 0, 0)).hasMatch(), qPrintable(lines[i]));
        QCOMPARE(lines[i].section(QLatin1Char(','), 1), expected[i - 1]);
        // The same number of commas as the header means that no column is missing and that no
        // value brought a comma of its own.
        QCOMPARE(lines[i].count(QLatin1Char(',')), SessionRecords::sessionHeader().count(QLatin1Char(',')));
    }
    // The values did move, and the version has its decimal point.
    QVERIFY(expected.first() != expected.last());
    // The version is set to 10 + step after each tick, so the fourth row was served 13 and ends in
    // 1.3. The pattern holds up to the tenth row, which was served 19.
    QVERIFY2(QRegularExpression(QStringLiteral(",1\\.\\d$")).match(lines.last()).hasMatch(),
             qPrintable(lines.last()));
}

// Each row names one change to the controller and the one event it must give. The number in
// "change" selects the case in stateChangeEvents(), so the two have to be kept in step.
void TestRecords::stateChangeEvents_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("source I over") << 0 << "source_1" << "over_voltage" << "I路电源过压";
    QTest::newRow("source II under") << 1 << "source_2" << "under_voltage" << "II路电源欠压";
    QTest::newRow("switch I open") << 2 << "switch_1" << "open" << "I路开关分闸";
    QTest::newRow("switch II open") << 3 << "switch_2" << "open" << "II路开关分闸";
    QTest::newRow("manual") << 4 << "mode" << "manual" << "手动方式";
    // The priority register counts the other way round from the option shown: 3 is option 1, 2 is
    // option 2, 1 is option 3. Here register value 2 therefore reads as 2.
    QTest::newRow("priority II") << 5 << "priority" << "source_2" << "主电源优先：2（II路为主电源）";
    // Register value 1 has no source to name, so the value for machines is the raw code, code_1,
    // while the text shows option 3.
    QTest::newRow("no main source") << 7 << "priority" << "code_1" << "主电源优先：3（无主电源）";
    QTest::newRow("generator") << 6 << "generator_start" << "on" << "发电机启动";
    // clang-format on
}

// Brings the controller to a known state, makes one change and expects exactly one event for it,
// in the log and in the file.
void TestRecords::stateChangeEvents()
{
    QFETCH(int, change);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, text);
    ControllerModel &m = m_rig->model();
    // A known state first: both sources normal, both switches closed,
    // automatic, source I main, generator off.
    m.setSourceState(1, 1);
    // For a source 0 is under voltage, 1 normal and 2 over voltage; for a switch 0 is closed and 1
    // open. The cases below each move one of these away from its start.
    m.setSourceState(2, 1);
    m.setSwitchState(1, 0);
    m.setSwitchState(2, 0);
    m.setManualMode(0);
    m.setRegister(datamap::kRegPriority, 3);
    m.setGeneratorStart(0);
    // Two ticks, because the first may have begun before the values were set. The events of
    // reaching the start state are then in the log before the count is taken.
    QVERIFY(waitForTicks(2));
    const int before = m_rig->form().service().records().events().count();
    switch (change) {
    case 0:
        m.setSourceState(1, 2);
        break;
    case 1:
        m.setSourceState(2, 0);
        break;
    case 2:
        m.setSwitchState(1, 1);
        break;
    case 3:
        m.setSwitchState(2, 1);
        break;
    case 4:
        m.setManualMode(1);
        break;
    case 5:
        m.setRegister(datamap::kRegPriority, 2);
        break;
    case 6:
        m.setGeneratorStart(1);
        break;
    case 7:
        m.setRegister(datamap::kRegPriority, 1);
        break;
    }
    QVERIFY(waitForTicks(2));
    const QList<EventEntry> seen = eventsSince(before);
    // Exactly one: an event for a state that did not change, or a repeat on the second tick, fails
    // here.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].key, key);
    QCOMPARE(seen[0].value, value);
    QCOMPARE(seen[0].text, text);

    // The same line in events.csv.
    const QStringList lines = readLines(QDir(m_rig->form().service().records().session().currentSessionFolder())
                                            .filePath(QStringLiteral("events.csv")));
    // The file begins with its header even though events, not rows of readings, are written to it.
    QCOMPARE(lines.value(0), SessionRecords::eventHeader());
    // The two doubled commas are columns this kind of event leaves empty. The plain pattern is
    // enough because none of the texts holds a comma or a quote that a CSV file would have to
    // quote; their punctuation is full width.
    QVERIFY(lines.last().contains(QStringLiteral(",%1,,%2,,%3").arg(key, value, text)));
}

// Walks through the things a user can do, in one session, and checks after each the event it left.
// The steps build on each other: the value read from the controller is the one written back and
// saved later.
void TestRecords::userActionEvents()
{
    QVERIFY(waitForTicks(1));
    MainForm &form = m_rig->form();
    // The newest event, or an empty one if there is none. Look at it straight after the action,
    // before a poll can add an event of its own.
    const auto last = [&] { return eventsSince(form.service().records().events().count() - 1).value(0); };
    int before = form.service().records().events().count();

    // Switch commands: confirmed, and one the controller does not echo.
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Shut_Button_1"))));
    // The number in the button's name counts from 0, so Shut_Button_1 is the switch of source II.
    QCOMPARE(last().key, QStringLiteral("switch_command"));
    QCOMPARE(last().item, QStringLiteral("close_source_2"));
    QCOMPARE(last().outcome, QStringLiteral("ok"));
    // The silence is limited to coil requests: the polls go on getting replies, and it is the
    // command that fails, not the line.
    m_rig->model().addFault(Fault::Silent, Kind::Coil, 1);
    {
        // The answerer has to exist before the click, since the message box holds up the click
        // until somebody answers it. The block ends its life before the next step.
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("MsgNoReply"), Button::Ok);
        QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("auto_manu_1"))));
        QCOMPARE(answerer.ids(), QStringList{QStringLiteral("MsgNoReply")});
    }
    QList<EventEntry> seen = eventsSince(before);
    // Polls may have logged changes in between, and a command can get a separate result event from
    // them; what is counted here is the commands alone.
    seen.erase(
        std::remove_if(seen.begin(), seen.end(), [](const EventEntry &e) { return e.key != "switch_command"; }),
        seen.end());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].item, QStringLiteral("manual"));
    QCOMPARE(seen[1].outcome, QStringLiteral("no_reply"));
    QCOMPARE(seen[1].text, QStringLiteral("手动方式命令：无应答"));

    // Correction write of one box.
    m_rig->find<QLineEdit>(QStringLiteral("volt1a_corr"), &form.liveScreen())->setText(QStringLiteral("231"));
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
        // Set up before the click so that a write finishing early is not missed; the wait below
        // then succeeds at once.
        QSignalSpy finished(&form.service().correctionWrites(), &CorrectionWrites::writeFinished);
        m_rig->find<QPushButton>(QStringLiteral("write_correct_1A"), &form.liveScreen())->click();
        QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 10000));
    }
    QCOMPARE(last().key, QStringLiteral("correction_write"));
    QCOMPARE(last().item, QStringLiteral("correction_1a"));
    // The value is what was typed into the box, kept as text.
    QCOMPARE(last().value, QStringLiteral("231"));
    QCOMPARE(last().outcome, QStringLiteral("ok"));

    // Parameter read and write on the parameter screen.
    menuEntry(form, "Menu_Set_Para")->trigger();
    // Changed on the controller, not on the screen, so that 265 can reach the event only through
    // the read.
    m_rig->model().setRegister(datamap::kRegOverVoltage, 265);
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Read_Command"))));
    QCOMPARE(last().key, QStringLiteral("parameter_read"));
    QCOMPARE(last().outcome, QStringLiteral("ok"));
    // A read gives one event for all parameters, with its value made of name=value parts; a write
    // gives one event for each parameter.
    QVERIFY(last().value.contains(QStringLiteral("over_voltage=265")));
    // The limit read from the controller is also handed to the voltage record, which has it as an
    // optional value: unknown until a read succeeds.
    QCOMPARE(form.service().records().voltages().overVoltage(), std::optional<int>(265));
    // Counted anew, so that the list below holds the write and nothing of the read.
    before = form.service().records().events().count();
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
        QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Write_Command"))));
    }
    seen = eventsSince(before);
    QStringList items;
    for (const EventEntry &e : seen) {
        QCOMPARE(e.key, QStringLiteral("parameter_write"));
        QCOMPARE(e.outcome, QStringLiteral("ok"));
        items << e.item;
    }
    // One event for each register, in the order they are written. Index 5 is the over-voltage
    // limit, and its 265 is the value the read put on the screen.
    QCOMPARE(items, (QStringList{"priority", "ac_system", "abnormal_1_delay", "abnormal_2_delay", "stop_delay",
                                 "over_voltage", "under_voltage"}));
    QCOMPARE(seen[5].value, QStringLiteral("265"));

    // Configuration save and load, and a load of a file that is not there.
    const QString config = m_dir->filePath(QStringLiteral("site.Qcf"));
    QString chosen = config;
    // Stands in for the file dialog. It refers to the variable, not to a copy, so assigning
    // another path to it further down changes the next answer.
    form.parameterScreen().setFileChooser([&](ParameterScreen::FileAction) { return chosen; });
    m_rig->find<QPushButton>(QStringLiteral("Save_Protect_Command"))->click();
    QCOMPARE(last().key, QStringLiteral("config_save"));
    // The item holds the full path for machines, while the text for people names just the file,
    // site.Qcf.
    QCOMPARE(last().item, config);
    QCOMPARE(last().outcome, QStringLiteral("ok"));
    m_rig->find<QPushButton>(QStringLiteral("Load_Protect_Command"))->click();
    QCOMPARE(last().key, QStringLiteral("config_load"));
    QCOMPARE(last().outcome, QStringLiteral("ok"));
    QCOMPARE(last().text, QStringLiteral("配置已从 site.Qcf 载入"));
    chosen = m_dir->filePath(QStringLiteral("missing.Qcf"));
    m_rig->find<QPushButton>(QStringLiteral("Load_Protect_Command"))->click();
    QCOMPARE(last().key, QStringLiteral("config_load"));
    // A load that fails is recorded under the same key as one that works; the outcome tells them
    // apart.
    QCOMPARE(last().outcome, QStringLiteral("failed"));

    // Port choice.
    QComboBox *combo = form.parameterScreen().comCombo();
    // QComboBox sends activated() when a user picks an entry, not when a program sets the index,
    // so the signal is sent by hand. Picking the port already in use is recorded as well.
    emit combo->activated(combo->currentIndex());
    QCOMPARE(last().key, QStringLiteral("port_change"));
    QCOMPARE(last().item, combo->currentText());
    QCOMPARE(last().outcome, QStringLiteral("ok"));

    // Every event is in events.csv, one row each.
    const QStringList lines = readLines(
        QDir(form.service().records().session().currentSessionFolder()).filePath(QStringLiteral("events.csv")));
    // The header is the one line without an event. Comparing with the whole log, and not with the
    // count since some step, also covers the events the polls added.
    QCOMPARE(lines.size() - 1, form.service().records().events().count());
}

// Takes the line down twice, first by a controller that stays silent and then by a port that
// fails, and checks the pair of events each time.
void TestRecords::lineLostAndBack()
{
    QVERIFY(waitForTicks(1));
    const int before = m_rig->form().service().records().events().count();
    m_rig->model().addFault(Fault::Silent, Kind::Any);
    // Silence has to be noticed by a poll running into its timeout, so the event is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!eventsSince(before).isEmpty(), 15000);
    QCOMPARE(eventsSince(before).first().key, QStringLiteral("line_lost"));
    QCOMPARE(eventsSince(before).first().outcome, QStringLiteral("no_reply"));
    m_rig->model().clearFaults();
    // Exactly two: the whole outage gives one lost and one back event, however many polls failed
    // in it.
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(before).size(), 2, 15000);
    QCOMPARE(eventsSince(before).last().key, QStringLiteral("line_back"));

    // A port that fails is a line lost at once, in the tool's own words
    // (the system's reason only in the machines' column).
    m_rig->port().unplug();
    // No wait here: unplugging must have logged the event by the time unplug() returns.
    QCOMPARE(eventsSince(before).last().key, QStringLiteral("line_lost"));
    QCOMPARE(eventsSince(before).last().outcome, QStringLiteral("port_failed"));
    QCOMPARE(eventsSince(before).last().text, QStringLiteral("线路中断：端口故障"));

    // Plugged in again under another name: the "back" event names the
    // device it has now and the one it had.
    const int n = m_rig->form().service().portChoice().current();
    // The old name is taken before the rename, as the same index gives the new name afterwards.
    const QString was = m_rig->port().deviceName(n);
    m_rig->port().renameDevices(QStringLiteral("simulated:USB"));
    m_rig->port().replug();
    // The newest event is still line_lost until the tool has reopened the port and got a reply.
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(before).last().key, QStringLiteral("line_back"), 15000);
    const EventEntry back = eventsSince(before).last();
    QCOMPARE(back.value, QStringLiteral("moved"));
    QCOMPARE(back.text, QStringLiteral("线路恢复：控制器有应答。适配器回来时的端口名是 %1（断线前是 %2）。")
                            .arg(m_rig->port().deviceName(n), was));
}

// A command's echo and its effect are separate here: each row gives the mode, the button and what
// the polls afterwards should find.
void TestRecords::switchCommandAndWhatThePollsSaw_data()
{
    // The rows write quint8(0) and quint8(1) because QFETCH needs exactly the column's type; a
    // plain 0 would be an int.
    QTest::addColumn<quint8>("manualMode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("close onto II in automatic mode: echoed, not done")
        << quint8(0) << "Shut_Button_1" << "close_source_2" << "no_change"
        << "II路合闸命令：之后 3 次轮询未见变化（控制器处于自动方式）";
    // The same button as in the row above: the mode alone decides whether the switch moves.
    QTest::newRow("close onto II in manual mode")
        << quint8(1) << "Shut_Button_1" << "close_source_2" << "changed" << "II路合闸命令：之后的轮询读到了相应的变化";
    QTest::newRow("manual mode from automatic")
        << quint8(0) << "auto_manu_1" << "manual" << "changed" << "手动方式命令：之后的轮询读到了相应的变化";
    // The controller is in the state asked for from the start, so there is no change to see, and
    // no_change does not mean a failure here.
    QTest::newRow("automatic mode when already automatic")
        << quint8(0) << "auto_manu_0" << "automatic" << "no_change"
        << "自动方式命令：之后 3 次轮询未见变化（控制器处于自动方式）";
    // clang-format on
}

void TestRecords::switchCommandAndWhatThePollsSaw()
{
    // An echo says the controller took the command; whether it acted only
    // the polls after it tell.
    QFETCH(quint8, manualMode);
    QFETCH(QString, button);
    QFETCH(QString, item);
    QFETCH(QString, result);
    QFETCH(QString, text);
    m_rig->model().setManualMode(manualMode);
    QVERIFY(waitForTicks(1));
    const int before = m_rig->form().service().records().events().count();
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(button)));
    // Finds the first event with this key since the command. An event with an empty key means
    // there is none, which the check right after the command relies on.
    const auto found = [&](const char *key) {
        for (const EventEntry &e : eventsSince(before)) {
            if (e.key == QLatin1String(key))
                return e;
        }
        return EventEntry();
    };
    const EventEntry command = found("switch_command");
    QCOMPARE(command.item, item);
    QCOMPARE(command.outcome, QStringLiteral("ok"));
    QVERIFY2(command.text.endsWith(QStringLiteral("：控制器已确认命令")), qPrintable(command.text));
    // The echo alone must not produce a result.
    QVERIFY(found("switch_result").key.isEmpty());
    // One tick more than the log allows itself for seeing the change, in case one was under way
    // when the command was echoed.
    QVERIFY(waitForTicks(EventLog::kStatusReadsToSeeCommand + 1));
    const EventEntry seen = found("switch_result");
    QCOMPARE(seen.item, item);
    QCOMPARE(seen.value, result);
    QCOMPARE(seen.text, text);
    // And the report's event list says the same.
    const QString html =
        ServiceReport::html(ServiceReport::collect(m_rig->form().service().records(), QStringLiteral("COM1")));
    QVERIFY(html.contains(command.text));
    QVERIFY(html.contains(text));
}

void TestRecords::settingsInCompareWords()
{
    // One decoding of a setting: the event of a parameter read and of a
    // write say it as Compare and the report's tables do.
    MainForm &form = m_rig->form();
    // Register value 3 is option 1 on the screen and in the report; the two numbers differ, so
    // mixing them up shows.
    m_rig->model().setRegister(datamap::kRegPriority, 3);
    menuEntry(form, "Menu_Set_Para")->trigger();
    const int before = form.service().records().events().count();
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Read_Command"))));
    const QList<EventEntry> read = eventsSince(before);
    QCOMPARE(read.size(), 1);
    const QString priority = ServiceRecord::valueText(configfile::PriorityOption, 1);
    QCOMPARE(priority, QStringLiteral("1（I路为主电源）"));
    QVERIFY2(read[0].text.contains(QStringLiteral("主电源优先 ") + priority), qPrintable(read[0].text));
    QVERIFY(read[0].value.contains(QStringLiteral("priority=3"))); // the register's value for machines
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
        QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Write_Command"))));
    }
    // Skips the single read event just checked, so the list starts with the write's events;
    // priority is the first register written.
    const QList<EventEntry> written = eventsSince(before + 1);
    QVERIFY(!written.isEmpty());
    QCOMPARE(written[0].item, QStringLiteral("priority"));
    QCOMPARE(written[0].text, QStringLiteral("写入主电源优先 = %1：成功").arg(priority));
    const QString html =
        ServiceReport::html(ServiceReport::collect(form.service().records(), QStringLiteral("COM1")));
    // The report escapes its texts for HTML, so the event's text has to be escaped the same way
    // before it is looked for.
    QVERIFY(html.contains(read[0].text.toHtmlEscaped()));
    // The raw register number must not stand beside the setting's name in the report.
    QVERIFY(!html.contains(QStringLiteral("主电源优先 3")));
}

// Three ways for recording to fail: at the start, in the middle of a write, and by losing the file
// while it is open.
void TestRecords::badFiles_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("folder cannot be made") << "folder";
    QTest::newRow("disk full") << "full";
    QTest::newRow("file removed") << "removed";
}

// Whatever breaks the recording, it has to stop once, say so once and leave the polling and the
// screen working.
void TestRecords::badFiles()
{
    QFETCH(QString, situation);
    MainForm &form = m_rig->form();
    SessionRecords &session = form.service().records().session();
    // Listening starts before anything is broken, so the count covers every stop.
    QSignalSpy stopped(&session, &SessionRecords::stopped);
    QString sessionCsv;
    if (situation == QLatin1String("folder")) {
        // A file where the folder should be: nothing can be made below it.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        session.setBaseFolder(m_dir->filePath(QStringLiteral("blocker/sessions")));
    } else {
        // Recording runs normally first, so there is a real file with rows to spoil.
        QVERIFY(waitForTicks(2));
        sessionCsv = QDir(session.currentSessionFolder()).filePath(QStringLiteral("session.csv"));
        QVERIFY(QFileInfo::exists(sessionCsv));
        if (situation == QLatin1String("full")) {
            // Files may grow a few rows more, no further.
#ifdef Q_OS_UNIX
            const rlimit small{rlim_t(QFileInfo(sessionCsv).size() + 300), RLIM_INFINITY};
            // The soft limit is the file's size plus 300 bytes: a file of 500 bytes may grow to
            // 800. It holds for each file the process writes, until cleanup() lifts it.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
#else
            QSKIP("a full disk is made with RLIMIT_FSIZE (Unix)");
#endif
        } else {
#ifdef Q_OS_WIN
            QSKIP("Windows removes no file a program holds open: the session's file cannot be taken away while it "
                  "is written");
#endif
            // On Unix an open file can still be written after its name is gone, so failing writes
            // alone would not reveal this; the session has to notice that the file is missing.
            QVERIFY(QFile::remove(sessionCsv));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 15000);

    // One notice, not modal; the poll and the screen go on.
    QMessageBox *notice = form.tools().recordsNotice();
    // Checked before use, since the pointer is empty as long as no notice was shown.
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->objectName(), QStringLiteral("RecordsNotice"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // A new value after the stop: if it reaches the label and the voltage record, the polling has
    // outlived the recording.
    m_rig->model().setVoltage(datamap::MeasurementBlock::Ua1, 199);
    QVERIFY(waitForTicks(3));
    QCOMPARE(m_rig->find<QLabel>(QStringLiteral("Us1_Label_0"))->text(), QStringLiteral("199"));
    // Three more ticks without a working file must not report the stop again.
    QCOMPARE(stopped.size(), 1);
    // The newest sample; index 2 of its volts is Ua1, the value set above.
    QCOMPARE(form.service().records().voltages().at(form.service().records().voltages().size() - 1).volts[2],
             qint16(199));
    QCOMPARE(form.service().records().events().entry(form.service().records().events().count() - 1).key.isEmpty(),
             false);
    // The whole log is searched because later events may follow the stop.
    bool stoppedEvent = false;
    for (const EventEntry &e : eventsSince(0))
        stoppedEvent = stoppedEvent || e.key == QLatin1String("records_stopped");
    QVERIFY(stoppedEvent);

    if (situation == QLatin1String("full")) {
        // Whole rows only: a crash or a full disk loses at most the last row.
        QFile f(sessionCsv);
        // The limit can fall in the middle of a row. A half-written row left in the file would
        // lack the final newline, or have too few commas.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(all.endsWith('\n'));
        for (const QByteArray &line : all.split('\n'))
            if (!line.isEmpty())
                QCOMPARE(line.count(','), SessionRecords::sessionHeader().count(QLatin1Char(',')));
    }
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
