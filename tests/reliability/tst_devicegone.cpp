// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "childprogram.h"
#include "clickandawait.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "servicesession.h"
#include "toolrig.h"

#include "controllerlink.h"
#include "lamp.h"
#include "language.h"
#include "livescreen.h"
#include "mainform.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "systemserialport.h"
#include "windowparts.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using Button = QMessageBox::StandardButton;

namespace {

const QStringList kParameterButtons{"Write_Command", "Read_Command", "Restore_Command", "Min_Command", "Max_Command"};
const QStringList kSwitchButtons{"Shut_Button_0", "Shut_Button_1", "auto_manu_0", "auto_manu_1"};

// The path the tool is waiting on when the device goes.
enum class Path { PollTick, SwitchCommand, ParameterRead, WriteSeries };
// How it goes: the simulator process is killed, or its line goes away on
// its own (--fault gone) once the request is in.
enum class How { Killed, GoneFault };

} // namespace

Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(How)

// The real serial port on a pseudo-terminal served by the ksw560m-sim
// program, reached through a symbolic link in a temporary folder, so that a
// restarted simulator (with a new pty) can be put back at the same path.
// The device goes away while an exchange waits: the tool must not crash or
// spin, must end that exchange as it ends any port failure, must say nothing
// on every poll tick afterwards, and must work again once the port is chosen
// again after the simulator is back.
class TestDeviceGone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void deviceGoneWhileWaiting_data();
    void deviceGoneWhileWaiting();

private:
    QString startSimulator(const QStringList &extra);
    void pointLinkAt(const QString &pty);
    template <typename T = QWidget> T *find(const QString &name)
    {
        T *w = m_form->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    bool allEnabled(const QStringList &names)
    {
        for (const QString &n : names) {
            if (!find<QPushButton>(n)->isEnabled())
                return false;
        }
        return true;
    }
    void reselectPort()
    {
        QComboBox *combo = m_form->parameterScreen().comCombo();
        combo->setCurrentIndex(0);
        emit combo->activated(0);
    }

    QTemporaryDir m_dir;
    QString m_link;
    ChildProgram m_sim;
    std::unique_ptr<MainForm> m_form;
    int m_endRequests = 0;
};

void TestDeviceGone::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_link = m_dir.filePath(QStringLiteral("ttyKSW560M"));
}

void TestDeviceGone::cleanup()
{
    m_form.reset();
    m_sim.stop();
    QFile::remove(m_link);
    QCOMPARE(m_endRequests, 0);
}

QString TestDeviceGone::startSimulator(const QStringList &extra)
{
    return m_sim.startSimulator(QStringList{QStringLiteral("--pty"), QStringLiteral("--frozen")} + extra);
}

void TestDeviceGone::pointLinkAt(const QString &pty)
{
    QFile::remove(m_link);
    QVERIFY(QFile::link(pty, m_link));
}

void TestDeviceGone::deviceGoneWhileWaiting_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<How>("how");
    QTest::addColumn<QString>("waitingOn"); // the request kind the exchange waits on
    QTest::addColumn<QStringList>("boxes");
    const QStringList none;
    const struct
    {
        const char *name;
        Path path;
        const char *kind;
        QStringList boxes;
    } paths[] = {
        {"poll tick", Path::PollTick, "block0", none},
        {"switch command", Path::SwitchCommand, "coil", {"MsgNoPort"}},
        {"parameter read", Path::ParameterRead, "block4", {"MsgNoPort"}},
        {"write series", Path::WriteSeries, "register", {"MsgConfirmWrite", "MsgNoPort"}},
    };
    for (const auto &p : paths) {
        QTest::newRow(qPrintable(QStringLiteral("%1, simulator killed").arg(QLatin1String(p.name))))
            << p.path << How::Killed << QString::fromLatin1(p.kind) << p.boxes;
        QTest::newRow(qPrintable(QStringLiteral("%1, line gone").arg(QLatin1String(p.name))))
            << p.path << How::GoneFault << QString::fromLatin1(p.kind) << p.boxes;
    }
}

void TestDeviceGone::deviceGoneWhileWaiting()
{
    QFETCH(Path, path);
    QFETCH(How, how);
    QFETCH(QString, waitingOn);
    QFETCH(QStringList, boxes);

    QStringList faultArgs;
    if (how == How::GoneFault)
        faultArgs = QStringList{"--fault", "gone", "--fault-on", waitingOn};
    const QString pty = startSimulator(faultArgs);
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");
    pointLinkAt(pty);

    m_form = std::make_unique<MainForm>(std::make_unique<SystemSerialPort>(QStringList{m_link}),
                                        Session{language::kChinese, false, [this] { ++m_endRequests; }});
    m_form->show();
    QVERIFY(m_form->service().port().IsOpen());
    ControllerLink &link = m_form->service().link();
    PollCycle &poll = m_form->service().poll();
    ParameterScreen &parameters = m_form->parameterScreen();

    int written = 0;
    QProcess *first = m_sim.process();
    const auto counter = connect(&link, &ControllerLink::requestWritten, this, [&, first](const QByteArray &bytes) {
        ++written;
        if (how == How::Killed && frameKind(bytes) == waitingOn && first->state() != QProcess::NotRunning)
            ::kill(pid_t(first->processId()), SIGKILL); // the device is gone while the tool waits
    });
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);

    const QString versionBefore = find<QLabel>(QStringLiteral("Label68"))->text();
    int writtenAtFailure = 0;
    switch (path) {
    case Path::PollTick:
        poll.stop();
        awaitlink::tick(poll);
        writtenAtFailure = written;
        // The failure ended the tick where it happened: nothing after block 0.
        QCOMPARE(written, 1);
        QCOMPARE(find<QLabel>(QStringLiteral("Label68"))->text(), versionBefore);
        break;
    case Path::SwitchCommand:
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("auto_manu_0"))));
        writtenAtFailure = written;
        QVERIFY(allEnabled(kSwitchButtons));
        QVERIFY(poll.Graph_Sample_Timer().isActive());
        break;
    case Path::ParameterRead: {
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        const QString over = parameters.overVolt()->text();
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Read_Command"))));
        writtenAtFailure = written;
        QCOMPARE(written, 1);
        QCOMPARE(parameters.overVolt()->text(), over);
        QVERIFY(allEnabled(kParameterButtons));
        break;
    }
    case Path::WriteSeries:
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
        writtenAtFailure = written;
        QCOMPARE(written, 1); // ends like Cancel: nothing more is sent
        QVERIFY(allEnabled(kParameterButtons));
        QVERIFY(parameters.progressBar1()->isHidden());
        break;
    }
    QCOMPARE(answerer.ids(), boxes);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.running(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->service().port().IsOpen(), 2000);
    // The device node goes with the device (a pty number is soon used again
    // by someone else).
    QVERIFY(QFile::remove(m_link));

    // Back on the test screen the poll runs on the missing port: quiet, no
    // message per tick, and no loop that spins.
    menuEntry(m_form.get(), "Menu_Graph_Test1")->trigger();
    QVERIFY(poll.Graph_Sample_Timer().isActive());
    const qint64 cpuBefore = processCpuMs();
    QTest::qWait(3000);
    const qint64 cpuMs = processCpuMs() - cpuBefore;
    qInfo("%lld ms of CPU in the 3 s after the device went", cpuMs);
    QVERIFY2(cpuMs < 500, qPrintable(QStringLiteral("%1 ms of CPU in 3 s").arg(cpuMs)));
    QCOMPARE(answerer.ids(), boxes);
    QCOMPARE(written, writtenAtFailure);
    disconnect(counter);

    // Choosing the port while the device is still away: the no-port message.
    reselectPort();
    QCOMPARE(answerer.ids(), boxes + QStringList{"MsgNoPort"});
    QVERIFY(!m_form->service().port().IsOpen());

    // The simulator comes back at the same path; choosing the port recovers.
    const QString again = startSimulator({});
    QVERIFY2(!again.isEmpty(), "the simulator did not start again");
    pointLinkAt(again);
    answerer.clearSeen();
    reselectPort();
    QVERIFY(answerer.ids().isEmpty());
    QVERIFY(m_form->service().port().IsOpen());

    switch (path) {
    case Path::PollTick:
        poll.stop();
        awaitlink::tick(poll);
        QCOMPARE(find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.2"));
        QVERIFY(answerer.ids().isEmpty());
        break;
    case Path::SwitchCommand:
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("auto_manu_0"))));
        QVERIFY(answerer.ids().isEmpty());
        break;
    case Path::ParameterRead:
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        m_form->liveScreen().RXD_Lamp()->setColor(Qt::white);
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Read_Command"))));
        QVERIFY(answerer.ids().isEmpty());
        QCOMPARE(m_form->liveScreen().RXD_Lamp()->color(), QColor(0, 255, 0));
        break;
    case Path::WriteSeries:
        menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
        QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
        QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
        break;
    }
}

QTEST_MAIN(TestDeviceGone)
#include "tst_devicegone.moc"
