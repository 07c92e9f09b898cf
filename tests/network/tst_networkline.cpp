// SPDX-License-Identifier: MIT
// The whole tool on a controller behind a serial device server, on loopback:
// ksw560m-sim serving raw TCP itself, and ser2net speaking RFC 2217 in front
// of ksw560m-sim on a pty. What the tool sends is checked against what the
// simulator traced; faults of the connection end the exchanges as a failing
// serial port ends them.
#include "awaitlink.h"
#include "childprogram.h"
#include "clickandawait.h"
#include "controllerlink.h"
#include "correctionwrites.h"
#include "lamp.h"
#include "language.h"
#include "livescreen.h"
#include "mainform.h"
#include "modalanswerer.h"
#include "networkfixture.h"
#include "networkportdialog.h"
#include "networkserialport.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "portchoice.h"
#include "records.h"
#include "routedport.h"
#include "servicesession.h"
#include "simulatedport.h"
#include "stalemarks.h"
#include "toolsmenu.h"
#include "windowparts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using Button = QMessageBox::StandardButton;
using Kind = NetworkPortAddress::Kind;
Q_DECLARE_METATYPE(Kind)

using networkfixture::freeLoopbackPort;

namespace {
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
} // namespace

class TestNetworkLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void wholeToolOverTheNetwork_data();
    void wholeToolOverTheNetwork();
    void connectionDroppedMidWrite();
    void serverThatNeverAnswers();
    void replyTimesAsTraced();
    void lostNetworkPortIsALostLine_data();
    void lostNetworkPortIsALostLine();

private:
    // The simulator served as `kind` wants it; returns the tool's address.
    QString serve(Kind kind, const QStringList &simArgs, quint16 tcpPort = 0);
    void makeForm(const QString &url, quint8 language = language::kChinese, bool serviceMode = false);
    NetworkSerialPort *networkPort()
    {
        return static_cast<NetworkSerialPort *>(static_cast<RoutedPort &>(m_form->service().port()).backend(1));
    }
    template <typename T = QWidget> T *find(const QString &name)
    {
        T *w = m_form->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    // Every request the tool wrote since `from` is in the simulator's trace as
    // received, in order.
    void checkTraced(int from);

    QTemporaryDir m_dir;
    ChildProgram m_sim;
    ChildProgram m_ser2net;
    std::unique_ptr<MainForm> m_form;
    QList<QByteArray> m_requests;
};

void TestNetworkLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestNetworkLine::cleanup()
{
    m_form.reset();
    m_ser2net.stop();
    m_sim.stop();
    m_requests.clear();
    language::apply(language::kChinese);
}

QString TestNetworkLine::serve(Kind kind, const QStringList &simArgs, quint16 tcpPort)
{
    if (kind == Kind::RawTcp)
        return networkfixture::startTcpSimulator(m_sim, tcpPort, simArgs);
    const QString pty = m_sim.startSimulator(QStringList{QStringLiteral("--pty"), QStringLiteral("--trace-line"),
                                                         QStringLiteral("--frozen"), QStringLiteral("--trace")}
                                             + simArgs);
    if (pty.isEmpty())
        return {};
    // ser2net opens the pty with settings of its own, far from the
    // controller's; the tool must set 9600 8N2 through RFC 2217. (A Linux pty
    // keeps 8 data bits and no parity whatever it is told, so the pty shows
    // the baud rate and the stop bits; the bytes of all four settings are
    // checked against a server written for that in tst_networkport.)
    const quint16 port = freeLoopbackPort();
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QStringLiteral("%YAML 1.1\n---\n"
                              "connection: &ksw560m\n"
                              "    accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                              "    connector: serialdev,%2,1200e71,local\n"
                              "    options:\n"
                              "      kickolduser: true\n")
                   .arg(port)
                   .arg(pty)
                   .toUtf8());
    file.close();
    const QString ser2net =
        QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin", "/sbin"});
    if (ser2net.isEmpty() || !m_ser2net.start(ser2net, {"-n", "-c", config, "-P", m_dir.filePath("ser2net.pid")}))
        return {};
    // Ready once it accepts.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && m_ser2net.running()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
        }
        QTest::qWait(50);
    }
    return {};
}

void TestNetworkLine::makeForm(const QString &url, quint8 language, bool serviceMode)
{
    m_form = networkfixture::toolOn(url, language, serviceMode);
    m_form->show();
    connect(&m_form->service().link(), &ControllerLink::requestWritten, this,
            [this](const QByteArray &bytes) { m_requests << bytes; });
    QVERIFY(m_form->service().port().IsOpen()); // at once: the connection is made in the background
    QCOMPARE(m_form->service().portChoice().current(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(networkPort()->isReady(), 3000);
}

void TestNetworkLine::checkTraced(int from)
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.lines().isEmpty(), 2000); // a line after the PORT line
    const QStringList trace = m_sim.lines();
    int at = 0;
    for (int i = from; i < m_requests.size(); ++i) {
        const QString rx = QStringLiteral(" RX ") + hexOf(m_requests.at(i));
        while (at < trace.size() && !trace.at(at).endsWith(rx))
            ++at;
        QVERIFY2(at < trace.size(), qPrintable(QStringLiteral("not traced:%1").arg(rx)));
        ++at;
    }
}

void TestNetworkLine::wholeToolOverTheNetwork_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("raw TCP, ksw560m-sim --tcp") << Kind::RawTcp;
    QTest::newRow("RFC 2217, ser2net and ksw560m-sim --pty") << Kind::Rfc2217;
}

void TestNetworkLine::wholeToolOverTheNetwork()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Rfc2217
        && QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin"}).isEmpty())
        QSKIP("ser2net is not installed (scripts/ensure-deps.sh installs it)");
    const QString url = serve(kind, {});
    QVERIFY2(!url.isEmpty(), "the server did not start");
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    makeForm(url, language::kEnglish, true);
    PollCycle &poll = m_form->service().poll();
    ControllerLink &link = m_form->service().link();
    // The echoes of the writes since the last look, as the link reports them.
    QList<LineEvent> echoes;
    connect(&link, &ControllerLink::lineEvent, this, [&echoes](const LineEvent &e) {
        if (e.type == LineEvent::Type::Echo)
            echoes << e;
    });
    const auto allConfirmed = [&echoes] {
        const bool confirmed = !echoes.isEmpty() && std::all_of(echoes.begin(), echoes.end(), [](const LineEvent &e) {
            return e.verdict == LineEvent::Verdict::Good;
        });
        echoes.clear();
        return confirmed;
    };

    // The poll: every block read and answered.
    poll.stop();
    awaitlink::tick(poll);
    QCOMPARE(find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.2"));
    QCOMPARE(m_requests.size(), 4);
    checkTraced(0);

    // A switch command: its echo confirmed.
    int from = m_requests.size();
    echoes.clear();
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("auto_manu_0"))));
    QVERIFY(allConfirmed());
    QVERIFY(hexOf(m_requests.at(from)).startsWith(QStringLiteral("01 05 07 D")));
    checkTraced(from);

    // Corrections: 206 has the CRC FF 89, 255 the value byte FF. Both go
    // over the wire (doubled under RFC 2217) and come back in the echo.
    poll.stop();
    from = m_requests.size();
    m_form->liveScreen().correctionBox(0)->setText(QStringLiteral("206"));
    m_form->liveScreen().correctionBox(1)->setText(QStringLiteral("255"));
    QVERIFY(clickAndAwait(m_form->liveScreen().write_correct()));
    QVERIFY(allConfirmed());
    QCOMPARE(hexOf(m_requests.at(from)), QStringLiteral("00 06 03 E8 00 CE FF 89"));
    QVERIFY(hexOf(m_requests.at(from + 1)).startsWith(QStringLiteral("00 06 03 E9 00 FF")));
    checkTraced(from);
    QCOMPARE(m_requests.size(), from + 6); // each confirmed at the first attempt

    // The parameters: read, then written back.
    menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
    from = m_requests.size();
    m_form->liveScreen().RXD_Lamp()->setColor(Qt::white);
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Read_Command"))));
    QCOMPARE(m_form->liveScreen().RXD_Lamp()->color(), QColor(0, 255, 0));
    QVERIFY(hexOf(m_requests.at(from)).startsWith(QStringLiteral("01 03 00 04 00 00")));
    from = m_requests.size();
    echoes.clear();
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
    QVERIFY(allConfirmed());
    QCOMPARE(m_requests.size(), from + 7);
    checkTraced(from);
    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgConfirmWrite"}));

    if (kind == Kind::Rfc2217) {
        // The line the server set for the tool, as the pty saw it: from
        // 1200 baud and 1 stop bit to the controller's line.
        QStringList settings;
        for (const QString &line : m_sim.lines()) {
            if (line.contains(QStringLiteral(" LINE ")))
                settings << line.section(u' ', 2);
        }
        QCOMPARE(settings, QStringList{QStringLiteral("9600,n,8,2")});
    }
}

void TestNetworkLine::connectionDroppedMidWrite()
{
    const quint16 port = freeLoopbackPort();
    const QString url = serve(Kind::RawTcp, {"--fault", "gone", "--fault-on", "register"}, port);
    QVERIFY2(!url.isEmpty(), "the simulator did not start");
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    makeForm(url);
    menuEntry(m_form.get(), "Menu_Set_Para")->trigger();
    const int from = m_requests.size();
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
    // The connection went while the first register write waited: the write
    // ends as on a failing serial port, nothing more is sent.
    QCOMPARE(m_requests.size(), from + 1);
    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgNoPort"}));
    QVERIFY(!m_form->service().port().IsOpen());
    QCOMPARE(networkPort()->failure(), NetworkSerialPort::Failure::Dropped);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.running(), 5000);

    // The server is back: choosing the port again works.
    m_sim.stop();
    QCOMPARE(serve(Kind::RawTcp, {}, port), url);
    answerer.clearSeen();
    QComboBox *combo = m_form->parameterScreen().comCombo();
    emit combo->activated(0);
    QVERIFY(answerer.ids().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(networkPort()->isReady(), 3000);
    QList<LineEvent> echoes;
    connect(&m_form->service().link(), &ControllerLink::lineEvent, this, [&echoes](const LineEvent &e) {
        if (e.type == LineEvent::Type::Echo)
            echoes << e;
    });
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("Write_Command"))));
    QCOMPARE(echoes.size(), 7); // each register confirmed at its first attempt
    for (const LineEvent &e : echoes)
        QCOMPARE(e.verdict, LineEvent::Verdict::Good);
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
}

void TestNetworkLine::serverThatNeverAnswers()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *s = server.nextPendingConnection())
            connect(s, &QTcpSocket::readyRead, this, [&received, s] { received += s->readAll(); });
    });
    ModalAnswerer answerer;
    makeForm(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    PollCycle &poll = m_form->service().poll();
    poll.stop();
    const QString version = find<QLabel>(QStringLiteral("Label68"))->text();
    awaitlink::tick(poll);
    QCOMPARE(find<QLabel>(QStringLiteral("Label68"))->text(), version);
    QVERIFY(answerer.ids().isEmpty()); // the poll fails quietly
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("auto_manu_0"))));
    QCOMPARE(answerer.ids(), QStringList{"MsgNoReply"});
    QVERIFY(m_form->service().port().IsOpen());
    // Every request did reach the server.
    QByteArray sent;
    for (const QByteArray &r : std::as_const(m_requests))
        sent += r;
    QTRY_COMPARE(received.toHex(' '), sent.toHex(' '));
}

void TestNetworkLine::replyTimesAsTraced()
{
    // "ms since request" is when the answer's last byte came: for each
    // exchange the simulator's trace says when the request was in (RX) and
    // when the answer's last byte was out (TX); on loopback the tool's
    // number is that difference, give or take the machine's load.
    const QString url = serve(Kind::RawTcp, {});
    QVERIFY2(!url.isEmpty(), "the simulator did not start");
    ModalAnswerer answerer;
    makeForm(url);
    QList<LineEvent> answers;
    connect(&m_form->service().link(), &ControllerLink::lineEvent, this, [&answers](const LineEvent &e) {
        if (e.type == LineEvent::Type::Reply || e.type == LineEvent::Type::Echo)
            answers << e;
    });
    PollCycle &poll = m_form->service().poll();
    poll.stop();
    const int from = m_requests.size();
    awaitlink::tick(poll);
    QVERIFY(clickAndAwait(find<QPushButton>(QStringLiteral("auto_manu_0"))));
    QCOMPARE(answers.size(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.lines().size() >= 2 * (from + 5), 2000);

    // The trace's request/answer pairs from the first request of the tick on.
    const QStringList trace = m_sim.lines();
    int at = 0;
    for (int i = 0; i < answers.size(); ++i) {
        const QString rx = QStringLiteral(" RX ") + hexOf(m_requests.at(from + i));
        while (at < trace.size() && !trace.at(at).endsWith(rx))
            ++at;
        QVERIFY2(at + 1 < trace.size(), qPrintable(rx));
        QVERIFY(trace.at(at + 1).contains(QStringLiteral(" TX ")));
        const qint64 traced =
            trace.at(at + 1).section(u' ', 0, 0).toLongLong() - trace.at(at).section(u' ', 0, 0).toLongLong();
        const LineEvent &e = answers.at(i);
        QVERIFY(LineEvent::Verdict::Good == e.verdict);
        QVERIFY2(e.sinceRequestMs >= traced - 2 && e.sinceRequestMs <= traced + 30,
                 qPrintable(QStringLiteral("%1: tool %2 ms, trace %3 ms").arg(rx).arg(e.sinceRequestMs).arg(traced)));
        at += 2;
    }
    QVERIFY(answerer.ids().isEmpty());
}

void TestNetworkLine::lostNetworkPortIsALostLine_data()
{
    QTest::addColumn<bool>("fromDialog");
    QTest::addColumn<int>("awayMs"); // how long the server stays away
    QTest::newRow("chosen in the Network port dialog") << true << 20000;
    QTest::newRow("given as --port tcp://") << false << 8000;
}

void TestNetworkLine::lostNetworkPortIsALostLine()
{
    // The server goes away while the tool polls, and comes back at the same
    // address some seconds later: as for an unplugged adapter, the loss is told once
    // in the strip, no box comes, the old values are marked, the port is
    // tried again by itself, and the event log has one "lost" and one
    // "back" event, however the port was chosen.
    QFETCH(bool, fromDialog);
    QFETCH(int, awayMs);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    const quint16 port = freeLoopbackPort();
    const QString url = serve(Kind::RawTcp, {}, port);
    QVERIFY2(!url.isEmpty(), "the simulator did not start");
    ModalAnswerer answerer;
    if (fromDialog) {
        auto local = std::make_unique<SimulatedPort>();
        local->setPresentPorts({1});
        m_form =
            std::make_unique<MainForm>(std::make_unique<RoutedPort>(std::move(local)),
                                       Session{language::kChinese, false, [] { QFAIL("the program asked to end"); }});
        m_form->show();
        m_form->tools().networkPortAction()->trigger();
        auto *dialog = m_form->findChild<NetworkPortDialog *>(QStringLiteral("Network_Port_Dialog"));
        QVERIFY(dialog);
        dialog->hostEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog->portSpin()->setValue(port);
        QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_form->service().portChoice().current()), int(RoutedPort::kFirstAddedNumber),
                                  3000);
        dialog->close();
    } else {
        makeForm(url);
    }
    auto *routed = static_cast<RoutedPort *>(&m_form->service().port());
    QTRY_VERIFY_WITH_TIMEOUT(routed->active() && !routed->connecting(), 3000);
    const EventLog &events = m_form->service().records().events();
    const auto count = [&events](const char *key) {
        int n = 0;
        for (int i = 0; i < events.count(); ++i)
            n += events.entry(i).key == QLatin1String(key);
        return n;
    };
    QLabel *strip = find<QLabel>(QStringLiteral("Hint_Label_0"));
    const QString settingsText = strip->text();
    QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(QStringLiteral("Label68"))->text() == QStringLiteral("1.2"), 5000);

    m_sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(strip->text(), QStringLiteral("通信中断"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(
        onlyChild<StaleMarks>(m_form.get(), QStringLiteral("StaleMarks"))->stale(StaleMarks::Status), 8000);
    QElapsedTimer away;
    away.start();
    while (away.elapsed() < awayMs - 3000 && answerer.ids().isEmpty())
        QTest::qWait(100);
    QVERIFY2(answerer.ids().isEmpty(), qPrintable(answerer.ids().join(u',')));
    QCOMPARE(count("line_lost"), 1);
    QCOMPARE(strip->text(), QStringLiteral("通信中断"));

    QCOMPARE(serve(Kind::RawTcp, {}, port), url);
    QTRY_COMPARE_WITH_TIMEOUT(count("line_back"), 1, 6000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !onlyChild<StaleMarks>(m_form.get(), QStringLiteral("StaleMarks"))->stale(StaleMarks::Status), 5000);
    QCOMPARE(strip->text(), settingsText);
    QCOMPARE(count("line_lost"), 1);
    QVERIFY2(answerer.ids().isEmpty(), qPrintable(answerer.ids().join(u',')));
}

QTEST_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
