// SPDX-License-Identifier: MIT
#include "childprogram.h"
#include "clickandawait.h"
#include "correctionwrites.h"
#include "modalanswerer.h"

#include "controllerlink.h"
#include "eventlog.h"
#include "lamp.h"
#include "language.h"
#include "linerecovery.h"
#include "linestatus.h"
#include "livescreen.h"
#include "mainform.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "portguard.h"
#include "records.h"
#include "servicesession.h"
#include "stalemarks.h"
#include "systemserialport.h"
#include "windowparts.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using Button = QMessageBox::StandardButton;

namespace {
enum class Operation { ParameterRead, SwitchCommand, ParameterWrite, CorrectionWrite };
enum class Holder { OpenedByAnother, LiveLockFile, StaleLockFile };
} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Holder)

// The real serial port on a pty of ksw560m-sim, opened through the
// simulator's stable link: the simulator drops its line (SIGUSR1, the
// device goes as when an adapter is pulled) and restores it (SIGUSR2, a new
// pty behind the same path). The tool must tell the loss once in its status
// strip, mark what it shows as old, refuse the user's exchanges with the
// no-port message, and take the port back by itself.
class TestLineRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void lostLineTakenBack_data();
    void lostLineTakenBack();
    void operationsOnMissingPort_data();
    void operationsOnMissingPort();
    void userChoiceWins();
    void otherControllerAtTheSamePath();
    void portHeldByAnother_data();
    void portHeldByAnother();

private:
    QString startSimulator();
    bool lineControl(int signal, const QByteArray &answer);
    void makeForm(bool serviceMode = false, quint8 language = language::kChinese);
    template <typename T = QWidget> T *find(const QString &name)
    {
        T *w = m_form->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLabel *strip() { return find<QLabel>(QStringLiteral("Hint_Label_0")); }

    QTemporaryDir m_dir;
    QString m_link;
    ChildProgram m_sim;
    std::unique_ptr<QProcess> m_holder;
    std::unique_ptr<MainForm> m_form;
};

void TestLineRecovery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_link = m_dir.filePath(QStringLiteral("ttyKSW560M"));
    // Lock files of this test live in its own folder.
    portguard::setLockDirectoriesForTest({m_dir.path()});
}

void TestLineRecovery::cleanup()
{
    m_form.reset();
    language::apply(language::kChinese);
    m_sim.stop();
    if (m_holder && m_holder->state() != QProcess::NotRunning) {
        // Only the process this test started, by its id.
        ::kill(pid_t(m_holder->processId()), SIGTERM);
        m_holder->waitForFinished(5000);
    }
    m_holder.reset();
    for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files | QDir::System))
        QFile::remove(m_dir.filePath(f));
}

QString TestLineRecovery::startSimulator()
{
    return m_sim.startSimulator(
        {QStringLiteral("--pty"), QStringLiteral("--frozen"), QStringLiteral("--link"), m_link});
}

// Sends the simulator a drop or restore signal and waits for its answer line,
// handling the tool's events meanwhile.
bool TestLineRecovery::lineControl(int signal, const QByteArray &answer)
{
    m_sim.signal(signal);
    const bool seen = m_sim.waitFor(answer, 5000);
    m_sim.forget();
    return seen;
}

void TestLineRecovery::makeForm(bool serviceMode, quint8 language)
{
    m_form = std::make_unique<MainForm>(std::make_unique<SystemSerialPort>(QStringList{m_link}),
                                        Session{language, serviceMode, [] {}});
    m_form->show();
}

void TestLineRecovery::lostLineTakenBack_data()
{
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("lostText");
    QTest::addColumn<QString>("lastGood"); // how the tool tip of an old value begins
    QTest::newRow("Chinese") << quint8(language::kChinese) << QStringLiteral("通信中断")
                             << QStringLiteral("最后有效回复: ");
    QTest::newRow("English") << quint8(language::kEnglish) << QStringLiteral("Line lost")
                             << QStringLiteral("Last good reply: ");
}

void TestLineRecovery::lostLineTakenBack()
{
    QFETCH(quint8, language);
    QFETCH(QString, lostText);
    QFETCH(QString, lastGood);
    QVERIFY2(!startSimulator().isEmpty(), "the simulator did not start");
    makeForm(false, language);
    QVERIFY(m_form->service().port().IsOpen());
    ModalAnswerer answerer;
    LiveScreen &screen = m_form->liveScreen();
    StaleMarks &marks = *onlyChild<StaleMarks>(m_form.get(), QStringLiteral("StaleMarks"));
    QLabel *voltage = screen.voltageLabel(0);
    Lamp *lamp = screen.statusLamps().first();
    const QString settingsText = strip()->text();
    const QColor settingsColour = strip()->palette().color(QPalette::WindowText);
    const QColor voltageColour = voltage->palette().color(QPalette::WindowText);
    const QColor delayColour = screen.Normal1_Delay()->palette().color(QPalette::Text);

    // Live: values come, nothing is marked, however long it runs.
    QTRY_COMPARE_WITH_TIMEOUT(screen.Label68()->text(), QStringLiteral("1.2"), 5000);
    QTest::qWait(4500);
    for (auto g : {StaleMarks::Measurement, StaleMarks::Delays, StaleMarks::Status})
        QVERIFY(!marks.stale(g));
    QCOMPARE(voltage->palette().color(QPalette::WindowText), voltageColour);
    QVERIFY(voltage->toolTip().isEmpty());
    QVERIFY(!lamp->muted());

    // The line goes: the strip says so, in red, once and without a box.
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    QVERIFY(lineControl(SIGUSR1, "DROPPED"));
    QTRY_COMPARE_WITH_TIMEOUT(strip()->text(), lostText, 5000);
    QCOMPARE(strip()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(m_form->service().lineRecovery().lost());
    QVERIFY(!m_form->service().port().IsOpen());

    // About four seconds on, what is shown is old: muted, with the time of
    // its last good reply.
    QTRY_VERIFY_WITH_TIMEOUT(marks.stale(StaleMarks::Measurement), 8000);
    qInfo("values marked old %lld ms after the line was dropped", sinceDrop.elapsed());
    // Each group by its own block's last reply: a tick's later blocks a
    // little later.
    QTRY_VERIFY_WITH_TIMEOUT(marks.stale(StaleMarks::Delays), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(marks.stale(StaleMarks::Status), 3000);
    QCOMPARE(voltage->palette().color(QPalette::WindowText), StaleMarks::mutedText());
    QCOMPARE(screen.Normal1_Delay()->palette().color(QPalette::Text), StaleMarks::mutedText());
    QCOMPARE(screen.Label68()->palette().color(QPalette::WindowText), StaleMarks::mutedText());
    QVERIFY2(voltage->toolTip().startsWith(lastGood), qPrintable(voltage->toolTip()));
    QVERIFY(screen.Normal1_Delay()->toolTip().startsWith(lastGood));
    QVERIFY(lamp->muted());
    QVERIFY(lamp->toolTip().startsWith(lastGood));
    QCOMPARE(screen.Label68()->text(), QStringLiteral("1.2")); // the same digits
    QCOMPARE(strip()->text(), lostText);
    QVERIFY(answerer.ids().isEmpty());

    // The adapter comes back at the same path: taken back and polled with
    // no user action; the strip and the values get their own look back.
    int requests = 0;
    connect(&m_form->service().link(), &ControllerLink::requestWritten, this, [&requests] { ++requests; });
    QVERIFY(lineControl(SIGUSR2, "RESTORED"));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->service().port().IsOpen(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(requests > 0, 2000);
    QCOMPARE(strip()->text(), settingsText);
    QCOMPARE(strip()->palette().color(QPalette::WindowText), settingsColour);
    QTRY_VERIFY_WITH_TIMEOUT(!marks.stale(StaleMarks::Status), 5000);
    QVERIFY(!marks.stale(StaleMarks::Measurement));
    QVERIFY(!marks.stale(StaleMarks::Delays));
    QCOMPARE(voltage->palette().color(QPalette::WindowText), voltageColour);
    QCOMPARE(screen.Normal1_Delay()->palette().color(QPalette::Text), delayColour);
    QVERIFY(voltage->toolTip().isEmpty());
    QVERIFY(!lamp->muted());
    QVERIFY(answerer.ids().isEmpty());

    // A second loss is told again.
    QVERIFY(lineControl(SIGUSR1, "DROPPED"));
    QTRY_COMPARE_WITH_TIMEOUT(strip()->text(), lostText, 5000);
}

void TestLineRecovery::operationsOnMissingPort_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("afterLoss"); // else the port was never there
    QTest::addColumn<QStringList>("boxes");
    const struct
    {
        const char *name;
        Operation op;
        QStringList boxes;
    } ops[] = {
        {"parameter read", Operation::ParameterRead, {"MsgNoPort"}},
        {"switch command", Operation::SwitchCommand, {"MsgNoPort"}},
        {"parameter write", Operation::ParameterWrite, {"MsgConfirmWrite", "MsgNoPort"}},
        {"correction write", Operation::CorrectionWrite, {"MsgConfirmWrite", "MsgNoPort"}},
    };
    for (const auto &o : ops) {
        QTest::newRow(qPrintable(QStringLiteral("%1 after a loss").arg(QLatin1String(o.name))))
            << o.op << true << o.boxes;
        QTest::newRow(qPrintable(QStringLiteral("%1, port never there").arg(QLatin1String(o.name))))
            << o.op << false << o.boxes;
    }
}

void TestLineRecovery::operationsOnMissingPort()
{
    QFETCH(Operation, operation);
    QFETCH(bool, afterLoss);
    QFETCH(QStringList, boxes);

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    if (afterLoss) {
        QVERIFY2(!startSimulator().isEmpty(), "the simulator did not start");
        makeForm(true);
        QVERIFY(m_form->service().port().IsOpen());
        QVERIFY(lineControl(SIGUSR1, "DROPPED"));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->service().lineRecovery().lost(), 5000);
    } else {
        makeForm(true); // no device at the path: the start-up tells it once
        QCOMPARE(answerer.ids(), QStringList{"MsgNoPort"});
    }
    answerer.clearSeen();
    QVERIFY(!m_form->service().port().IsOpen());

    switch (operation) {
    case Operation::ParameterRead:
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Read_Command"))));
        break;
    case Operation::SwitchCommand:
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Shut_Button_0"))));
        QVERIFY(find<QPushButton>(QStringLiteral("Shut_Button_0"))->isEnabled());
        break;
    case Operation::ParameterWrite:
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
        break;
    case Operation::CorrectionWrite:
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("write_correct_1A")),
                              &m_form->service().correctionWrites(), &CorrectionWrites::writeFinished));
        break;
    }
    QCOMPARE(answerer.ids(), boxes);
}

void TestLineRecovery::userChoiceWins()
{
    // The user picks the port while the line is lost and its device away:
    // the no-port message, and the watch ends, so nothing opens behind the
    // user's back when the device returns.
    QVERIFY2(!startSimulator().isEmpty(), "the simulator did not start");
    makeForm();
    ModalAnswerer answerer;
    QVERIFY(lineControl(SIGUSR1, "DROPPED"));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->service().lineRecovery().lost(), 5000);
    QComboBox *combo = m_form->parameterScreen().comCombo();
    emit combo->activated(0);
    QCOMPARE(answerer.ids(), QStringList{"MsgNoPort"});
    QVERIFY(!m_form->service().lineRecovery().lost());
    QCOMPARE(strip()->text(), QStringLiteral("通信参数:9600,8,N,2"));
    QVERIFY(lineControl(SIGUSR2, "RESTORED"));
    QTest::qWait(2500);
    QVERIFY(!m_form->service().port().IsOpen());
    // Choosing it again opens it.
    answerer.clearSeen();
    emit combo->activated(0);
    QVERIFY(answerer.ids().isEmpty());
    QVERIFY(m_form->service().port().IsOpen());
}

void TestLineRecovery::otherControllerAtTheSamePath()
{
    // A pty has nothing but its path to be known by: when the line comes
    // back there, the "back" event says so, and a controller that reports
    // another software version than the one before the loss is told in the
    // event log and the strip.
    QVERIFY2(!startSimulator().isEmpty(), "the simulator did not start");
    makeForm();
    ModalAnswerer answerer;
    LiveScreen &screen = m_form->liveScreen();
    QTRY_COMPARE_WITH_TIMEOUT(screen.Label68()->text(), QStringLiteral("1.2"), 5000);
    const EventLog &events = m_form->service().records().events();
    const int before = events.count();
    QVERIFY(lineControl(SIGUSR1, "DROPPED"));
    QTRY_COMPARE_WITH_TIMEOUT(strip()->text(), QStringLiteral("通信中断"), 5000);
    m_sim.stop();
    QVERIFY(!m_sim
                 .startSimulator({QStringLiteral("--pty"), QStringLiteral("--frozen"), QStringLiteral("--link"),
                                  m_link, QStringLiteral("--software-version"), QStringLiteral("13")})
                 .isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(screen.Label68()->text(), QStringLiteral("1.3"), 6000);

    QStringList keys;
    for (int i = before; i < events.count(); ++i)
        keys << events.entry(i).key;
    QCOMPARE(keys, (QStringList{"line_lost", "line_back", "controller_changed"}));
    const EventEntry &back = events.entry(before + 1);
    QCOMPARE(back.value, QStringLiteral("device_path"));
    QCOMPARE(back.text, QStringLiteral("线路恢复：控制器有应答。端口 %1 只凭设备路径认回（没有序列号可核对），"
                                       "接上的不一定是原来的适配器和控制器。")
                            .arg(m_link));
    const auto version = [](double v) { return QLocale::system().toString(v, 'g', QLocale::FloatingPointShortest); };
    const QString changed = QStringLiteral("控制器软件版本与断线前不同：%1 → %2。接上的可能是另一台控制器。")
                                .arg(version(1.2), version(1.3));
    QCOMPARE(events.entry(before + 2).text, changed);
    QCOMPARE(strip()->text(), changed);
    QCOMPARE(strip()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(answerer.ids().isEmpty());

    // The engineer's choice of a port takes the notice away.
    emit m_form->parameterScreen().comCombo()->activated(0);
    QVERIFY(strip()->text() != changed);
}

void TestLineRecovery::portHeldByAnother_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<bool>("usable");
    QTest::newRow("open in another process, no lock") << Holder::OpenedByAnother << false;
    QTest::newRow("lock file of a live process") << Holder::LiveLockFile << false;
    QTest::newRow("lock file of a dead process") << Holder::StaleLockFile << true;
}

void TestLineRecovery::portHeldByAnother()
{
    QFETCH(Holder, holder);
    QFETCH(bool, usable);

    const QString pty = startSimulator();
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");
    // LCK..pts_N, as lock files of devices below /dev/pts are named.
    const QString lockFile = m_dir.filePath(QStringLiteral("LCK..") + pty.mid(5).replace(u'/', u'_'));
    const auto writeLock = [&lockFile](qint64 pid) {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n'); // the UUCP form
    };

    m_holder = std::make_unique<QProcess>();
    switch (holder) {
    case Holder::OpenedByAnother:
        // A plain open(), as a terminal program does: no lock of any kind.
        m_holder->setStandardInputFile(pty);
        m_holder->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(m_holder->waitForStarted());
        break;
    case Holder::LiveLockFile:
        m_holder->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(m_holder->waitForStarted());
        writeLock(m_holder->processId());
        break;
    case Holder::StaleLockFile: {
        m_holder->start(QStringLiteral("true"), {});
        QVERIFY(m_holder->waitForStarted());
        const qint64 pid = m_holder->processId();
        QVERIFY(m_holder->waitForFinished());
        writeLock(pid);
        break;
    }
    }

    ModalAnswerer answerer;
    makeForm();
    QComboBox *combo = m_form->parameterScreen().comCombo();
    QCOMPARE(m_form->service().port().IsOpen(), usable);
    if (usable) {
        QCOMPARE(answerer.ids(), QStringList());
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("COM1"));
        QVERIFY(combo->itemData(0, Qt::ToolTipRole).toString().contains(m_link));
        QVERIFY(!QFile::exists(lockFile)); // the stale lock is gone
    } else {
        QCOMPARE(answerer.ids(), QStringList{"MsgNoPort"});
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("无效"));
        // Nor does it open when asked for directly.
        QVERIFY(!m_form->service().port().Open(1));
        QVERIFY(!m_form->service().port().IsOpen());
    }
}

QTEST_MAIN(TestLineRecovery)
#include "tst_linerecovery.moc"
