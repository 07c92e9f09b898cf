// SPDX-License-Identifier: MIT
// Tools -> Network port...: the sixth menu entry, the dialog's answers, the
// entry it adds to the port list, and the entries remembered for the next
// start, on a simulated local port and servers on loopback.
#include "language.h"
#include "linerecovery.h"
#include "mainform.h"
#include "modalanswerer.h"
#include "networkportdialog.h"
#include "networkports.h"
#include "networkserialport.h"
#include "parameterscreen.h"
#include "portchoice.h"
#include "portselection.h"
#include "routedport.h"
#include "servicesession.h"
#include "simulatedport.h"
#include "toolsmenu.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Accepts connections on 127.0.0.1 and counts them; says nothing.
class QuietServer : public QTcpServer
{
public:
    // Every test that needs a reachable address uses this server. It takes the TCP connection but
    // never writes, so a raw TCP client counts as connected, while a client waiting for an RFC
    // 2217 reply gets none.
    QuietServer()
    {
        // No port is given, so the system picks a free one. Read it with serverPort(), and only
        // while the server listens, as it is 0 afterwards.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // emptied each time; otherwise the count could fall behind.
            while (QTcpSocket *s = nextPendingConnection()) {
                ++connections;
                s->setParent(this);
            }
        });
    }
    // It rises only while the event loop runs. Compare it with QTRY_COMPARE or after a wait;
    // straight after a click it may still hold the old number.
    int connections = 0;
};

// Gives a port number that refuses connections: the system assigns a free one to a listening
// server, and the server's destructor closes it again on return. Use the number soon, since the
// system may hand it to another program later.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// Copies the texts in list order, so one comparison covers the order, missing entries and repeated
// ones. The copy also serves as a snapshot to compare with after an action.
QStringList entries(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}
} // namespace

class TestNetworkPortDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void toolsMenuIsTheSixthEntry_data();
    void toolsMenuIsTheSixthEntry();
    void dialogAnswers_data();
    void dialogAnswers();
    void workingAddressJoinsThePortList();
    void rememberedPortsAtStart_data();
    void rememberedPortsAtStart();
    void dialogOpensWithTheLastAddress();
    void longAddressesFitTheList();
    void oneConnectionAtStart_data();
    void oneConnectionAtStart();

private:
    // The default language matters: tests that leave it out see Chinese texts, such as the tool
    // tip expected in longAddressesFitTheList().
    void makeForm(const QList<int> &localPorts, quint8 language = language::kChinese);
    // Returns null when the form has no such dialog, so callers check the pointer before using it.
    NetworkPortDialog *openDialog();
    // Looks the list up in the present form on each call. A pointer kept from it is dead once
    // m_form is reset or replaced.
    QComboBox *combo() { return m_form->parameterScreen().comCombo(); }

    // Holds the INI files of the whole run. It is declared before m_form, so the folder is removed
    // only after the form is gone.
    QTemporaryDir m_config;
    // Owns the main window, and through it the ports and the dialog. A test that builds a second
    // form must let go of its dialog pointers first.
    std::unique_ptr<MainForm> m_form;
};

void TestNetworkPortDialog::initTestCase()
{
    QVERIFY(m_config.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // The path must be set before the first INI QSettings object of the run is made. Without it
    // the tests would read and overwrite the settings of the user who runs them.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

// Runs after each data row, also after a failed one. All rows share one settings folder, so an
// address left behind would show up as an extra entry in the next row's port list.
void TestNetworkPortDialog::cleanup()
{
    // The form goes first, so that whatever it may store while closing is wiped by the lines
    // below.
    m_form.reset();
    NetworkPorts::remember({});
    // The last address has a key of its own beside the remembered list, and
    // dialogOpensWithTheLastAddress() relies on finding it empty at its first start.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KSW560M"), QStringLiteral("ksw560m"))
        .remove(QStringLiteral("networkPorts/last"));
    // The language is a setting of the whole process, not of one form, so a row run in English
    // must hand it back.
    language::apply(language::kChinese);
}

// Builds the chain from the inside out: the simulated port goes into the RoutedPort, which goes
// into the form. The form chooses its port while it starts, so the present ports and any
// remembered addresses must be set before this call.
void TestNetworkPortDialog::makeForm(const QList<int> &localPorts, quint8 language)
{
    auto local = std::make_unique<SimulatedPort>();
    local->setPresentPorts(localPorts);
    // The session's callback aborts the whole test program if the form ever asks to end it, so
    // such a request cannot pass unnoticed.
    m_form =
        std::make_unique<MainForm>(std::make_unique<RoutedPort>(std::move(local)),
                                   Session{language, false, [] { qFatal("the main window ended the program"); }});
    m_form->show();
}

// Goes through the menu action, as a user does, then finds the dialog by its object name among the
// form's children.
NetworkPortDialog *TestNetworkPortDialog::openDialog()
{
    m_form->tools().networkPortAction()->trigger();
    auto *dialog = m_form->findChild<NetworkPortDialog *>(QStringLiteral("Network_Port_Dialog"));
    if (dialog) {
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns a pointer. The lambda gives it a void function to leave; the failure is recorded
        // and openDialog() carries on.
        [&] { QVERIFY(dialog->isVisible()); }();
        [&] { QVERIFY(!dialog->isModal()); }();
    }
    return dialog;
}

void TestNetworkPortDialog::toolsMenuIsTheSixthEntry_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Chinese") << int(language::kChinese) << QStringLiteral("工具") << QStringLiteral("网络端口(&N)…");
    QTest::newRow("English") << int(language::kEnglish) << QStringLiteral("Tools(&O)")
                             << QStringLiteral("&Network port…");
}

// Compares object names for the order of the menus, as these do not change with the language, and
// texts only for the entry under test.
void TestNetworkPortDialog::toolsMenuIsTheSixthEntry()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, entry);
    makeForm({1}, quint8(language));
    const QList<QAction *> top = m_form->menuBar()->actions();
    QCOMPARE(top.size(), 6);
    QStringList names;
    for (QAction *a : top)
        names << a->objectName();
    QCOMPARE(names, (QStringList{"Menu_Graph_Test1", "Menu_Set_Para", "Menu_Adjust", "Menu_Password", "Menu_Exit",
                                 "Menu_Tools_action"}));
    QCOMPARE(top.last()->text(), title);
    QCOMPARE(m_form->tools().networkPortAction()->text(), entry);
    QCOMPARE(m_form->tools().networkPortAction()->objectName(), QStringLiteral("Menu_Network_Port"));

    NetworkPortDialog *dialog = openDialog();
    QVERIFY(dialog);
    // The names are plain C strings because QVERIFY2 takes its message as one; a failure then says
    // which widget is absent.
    for (const char *name : {"Host_Edit", "Port_Spin", "Kind_Raw_Option", "Kind_Rfc2217_Option", "Connect_Button",
                             "Close_Button", "Answer_Label", "Host_Label", "Port_Label", "Kind_Label"})
        QVERIFY2(dialog->findChild<QWidget *>(QString::fromLatin1(name)), name);
}

void TestNetworkPortDialog::dialogAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: a port where nothing listens; -1: the quiet server
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<QString>("answer");
    QTest::newRow("not an address") << "10.0.0.256" << 4001 << false
                                    << "Invalid host: enter an IP address or a host name.";
    QTest::newRow("empty host") << "" << 4001 << false << "Invalid host: enter an IP address or a host name.";
    QTest::newRow("refused") << "127.0.0.1" << 0 << false << "Connection refused: nothing listens on that port.";
    // The slowest row: the connection succeeds but no reply ever comes, so the answer can only
    // come from a time limit on the client's side.
    QTest::newRow("not an RFC 2217 server")
        << "127.0.0.1" << -1 << true << "Not an RFC 2217 server: the COM-PORT-OPTION was not accepted.";
}

void TestNetworkPortDialog::dialogAnswers()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, rfc2217);
    QFETCH(QString, answer);
    makeForm({1}, language::kEnglish);
    QuietServer quiet;
    NetworkPortDialog *dialog = openDialog();
    QVERIFY(dialog);
    dialog->hostEdit()->setText(host);
    // Turns the row's marker into a real port: 0 becomes a port that was just closed, -1 the quiet
    // server's port, and 4001 is used as it is.
    dialog->portSpin()->setValue(port == 0 ? closedPort() : port < 0 ? quiet.serverPort() : port);
    (rfc2217 ? dialog->rfc2217Option() : dialog->rawOption())->setChecked(true);
    // Taken before the click, to show afterwards that a failed attempt leaves the list untouched.
    const QStringList before = entries(combo());
    QElapsedTimer clock;
    // -1 stands for no answer yet. Zero would not do, since an answer within the first millisecond
    // is measured as 0.
    qint64 answeredMs = -1;
    connect(dialog, &NetworkPortDialog::answered, this, [&] { answeredMs = clock.elapsed(); });
    // Started before the click, because a bad host may be answered within the click itself, and
    // the slot reads this clock.
    clock.start();
    QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    // The window lives on while the dialog waits; the answer comes within 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(answeredMs >= 0, 5000);
    // 3 s plus 300 ms of slack for a slow machine. The wait above is longer, so an answer after 4
    // s, say, fails here with its measured time instead of as a bare timeout.
    QVERIFY2(answeredMs < 3300, qPrintable(QString::number(answeredMs)));
    QCOMPARE(dialog->answerLabel()->text(), answer);
    QVERIFY(!dialog->isTrying());
    QVERIFY(dialog->connectButton()->isEnabled());
    // From here on the checks show that a failure changes nothing: same list, nothing remembered,
    // and COM1 still chosen and open.
    QCOMPARE(entries(combo()), before);
    QVERIFY(NetworkPorts::remembered().isEmpty());
    QCOMPARE(m_form->service().portChoice().current(), 1);
    QVERIFY(m_form->service().port().IsOpen());
}

void TestNetworkPortDialog::workingAddressJoinsThePortList()
{
    makeForm({1, 3}, language::kEnglish);
    QuietServer server;
    NetworkPortDialog *dialog = openDialog();
    QVERIFY(dialog);
    dialog->hostEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog->portSpin()->setValue(server.serverPort());
    QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    // The list's field has no room for the host: the tool tip has it.
    const QString entry = QStringLiteral("TCP …:%1").arg(server.serverPort());
    // The trial is finished by the event loop, so the list is polled. The new entry must come
    // after the local ports, at index 2.
    QTRY_COMPARE_WITH_TIMEOUT(entries(combo()), (QStringList{"COM1", "COM3", entry}), 3000);
    QCOMPARE(dialog->answerLabel()->text(),
             QStringLiteral("Connected: 127.0.0.1:%1 is now in the port list.").arg(server.serverPort()));
    QCOMPARE(combo()->itemData(2, Qt::ToolTipRole).toString(),
             QStringLiteral("tcp://127.0.0.1:%1 (raw TCP)").arg(server.serverPort()));
    // It is the port in use now, as if chosen from the list.
    QCOMPARE(combo()->currentIndex(), 2);
    // Index and port number differ: index 2 in the list is the first added port, and added ports
    // are numbered from kFirstAddedNumber to keep them apart from the local COM numbers.
    QCOMPARE(int(m_form->service().portChoice().current()), RoutedPort::kFirstAddedNumber);
    QVERIFY(m_form->service().port().IsOpen());
    // The cast to RoutedPort holds because makeForm() gives the form one. qobject_cast then yields
    // null unless the port now in use is a network port.
    QVERIFY(qobject_cast<NetworkSerialPort *>(static_cast<RoutedPort &>(m_form->service().port()).active()));
    QTRY_COMPARE(server.connections, 2); // the trial, then the port itself
    QCOMPARE(NetworkPorts::remembered().size(), 1);
    QCOMPARE(NetworkPorts::remembered().first().url(), QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));

    // The same address again: no second entry.
    QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTrying(), 3000);
    // COM1, COM3 and the one network entry.
    QCOMPARE(combo()->count(), 3);
    QCOMPARE(NetworkPorts::remembered().size(), 1);

    // Choosing COM1 from the list closes the network port.
    emit combo()->activated(0);
    // activated() is emitted by hand above because QComboBox sends it for a user's choice only,
    // not for setCurrentIndex().
    QCOMPARE(m_form->service().portChoice().current(), 1);
    QVERIFY(qobject_cast<SimulatedPort *>(static_cast<RoutedPort &>(m_form->service().port()).active()));
}

void TestNetworkPortDialog::rememberedPortsAtStart_data()
{
    QTest::addColumn<QList<int>>("localPorts");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("boxes");
    // clang-format off
    QTest::newRow("a local port: it is opened") << QList<int>{2} << true << QStringList{};
    QTest::newRow("no local port: the network port is opened") << QList<int>{} << true << QStringList{};
    QTest::newRow("no local port, server away: no-port message")
        << QList<int>{} << false << QStringList{"MsgNoPort"};
    // clang-format on
}

void TestNetworkPortDialog::rememberedPortsAtStart()
{
    QFETCH(QList<int>, localPorts);
    QFETCH(bool, reachable);
    QFETCH(QStringList, boxes);
    QuietServer server;
    // Both cases use a real port number on loopback, so "away" means a quick refusal and not a
    // host that never replies.
    const quint16 port = reachable ? server.serverPort() : closedPort();
    // Broken and repeated entries in the settings are passed over.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KSW560M"), QStringLiteral("ksw560m"))
        .setValue(QStringLiteral("networkPorts/addresses"),
                  QStringList{QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("tcp://10.0.0.256:1"),
                              QStringLiteral("rfc2217://127.0.0.1:%1").arg(port), QStringLiteral("garbage"),
                              QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("ssh://x:22")});
    // Must exist before the form, since the no-port message can open while the form starts.
    ModalAnswerer answerer;
    makeForm(localPorts);
    QStringList expected;
    for (int n : localPorts)
        expected << QStringLiteral("COM%1").arg(n);
    expected << QStringLiteral("TCP …:%1").arg(port) << QStringLiteral("RFC2217 …:%1").arg(port);
    QCOMPARE(entries(combo()), expected);
    QCOMPARE(combo()->currentIndex(), 0);
    // Expected in all three rows, also with the server away. IsOpen() therefore does not say that
    // a connection stands.
    QVERIFY(m_form->service().port().IsOpen());
    if (!localPorts.isEmpty()) {
        QCOMPARE(int(m_form->service().portChoice().current()), localPorts.first());
        // Gives a connection time to arrive; without the wait a count of 0 would prove nothing.
        QTest::qWait(200);
        QCOMPARE(server.connections, 0); // remembered, not connected
    } else {
        QCOMPARE(int(m_form->service().portChoice().current()), RoutedPort::kFirstAddedNumber);
        if (reachable)
            QTRY_COMPARE(server.connections, 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(answerer.ids(), boxes, 3500);
    // A further wait for a box too many. In the rows that expect none, the line above passes at
    // once, so this second look is the one that counts.
    QTest::qWait(100);
    QCOMPARE(answerer.ids(), boxes);
}

void TestNetworkPortDialog::dialogOpensWithTheLastAddress()
{
    // Empty the first time; then with the address it last connected to, in
    // the next run of the tool too.
    makeForm({1});
    NetworkPortDialog *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->hostEdit()->text().isEmpty());
    QuietServer server;
    dialog->hostEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog->portSpin()->setValue(server.serverPort());
    dialog->rfc2217Option()->setChecked(false);
    QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTrying(), 3000);
    // The old form is destroyed before the next is built. Assigning in makeForm() alone would
    // build the new one while the old still lives, which is no true restart. The dialog dies with
    // its form, so the pointer is fetched anew below.
    m_form.reset();
    makeForm({1});
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->hostEdit()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog->portSpin()->value(), int(server.serverPort()));
    QVERIFY(dialog->rawOption()->isChecked());
}

void TestNetworkPortDialog::longAddressesFitTheList()
{
    // A name too long for the list's field is left out of the entry; the
    // tool tip keeps the whole address. A short one stays as it is.
    const QString longName = QStringLiteral("device-server-in-the-plant-room.site.example.com");
    NetworkPorts::remember({*NetworkPortAddress::make(NetworkPortAddress::Kind::RawTcp, longName, 4001),
                            *NetworkPortAddress::make(NetworkPortAddress::Kind::Rfc2217, longName, 4002),
                            *NetworkPortAddress::make(NetworkPortAddress::Kind::RawTcp, QStringLiteral("srv"), 1)});
    makeForm({1});
    // Only the host gives way to the dots. Protocol and port stay, so the two long entries can
    // still be told apart as 4001 and 4002.
    QCOMPARE(entries(combo()), (QStringList{"COM1", "TCP …:4001", "RFC2217 …:4002", "TCP srv:1"}));
    QCOMPARE(combo()->itemData(1, Qt::ToolTipRole).toString(),
             QStringLiteral("tcp://%1:4001（原始 TCP）").arg(longName));
    // Measured in the list's own font, so the check follows the font of the machine that runs it.
    const QFontMetrics metrics = combo()->fontMetrics();
    for (int i = 0; i < combo()->count(); ++i)
        QVERIFY2(metrics.horizontalAdvance(combo()->itemText(i)) < combo()->width(),
                 qPrintable(combo()->itemText(i)));
}

void TestNetworkPortDialog::oneConnectionAtStart_data()
{
    QTest::addColumn<QList<int>>("localPorts");
    QTest::addColumn<int>("networkNumber");
    QTest::addColumn<int>("connections");
    // With no local port, the network port on number 1 is the first one found and becomes the port
    // in use. In the next row the local COM1 comes first, so number 2 must not be dialled.
    QTest::newRow("the network port is COM1: connected once, and kept") << QList<int>{} << 1 << 1;
    QTest::newRow("a local COM1 before it: not connected at all") << QList<int>{1} << 2 << 0;
}

void TestNetworkPortDialog::oneConnectionAtStart()
{
    // A device server that takes one client and then no more (as one that
    // serves a client at a time does while it frees its port): the start-up
    // probe must not spend that one connection.
    QFETCH(QList<int>, localPorts);
    QFETCH(int, networkNumber);
    QFETCH(int, connections);
    QuietServer server;
    // Slots run in the order they were connected, so the server's own slot counts the client
    // before this one stops listening. Closing the server leaves the accepted connection open.
    connect(&server, &QTcpServer::newConnection, &server, [&server] { server.close(); });
    // Read now, because serverPort() gives 0 once the server has closed.
    const quint16 port = server.serverPort();
    auto local = std::make_unique<SimulatedPort>();
    local->setPresentPorts(localPorts);
    auto routed = std::make_unique<RoutedPort>(std::move(local));
    // The route is set before the form exists and on a low number, so the form's search at start
    // comes across it as it would a local port. makeForm() has no place for this, hence the form
    // is built by hand.
    routed->setRoute(networkNumber, std::make_unique<NetworkSerialPort>(*NetworkPortAddress::make(
                                        NetworkPortAddress::Kind::RawTcp, QStringLiteral("127.0.0.1"), port)));
    ModalAnswerer answerer;
    m_form = std::make_unique<MainForm>(std::move(routed),
                                        Session{language::kChinese, false, [] { qFatal("the program ended"); }});
    m_form->show();
    QCOMPARE(int(m_form->service().portChoice().current()),
             localPorts.isEmpty() ? networkNumber : localPorts.first());
    // Time for a second attempt or a lost line to show itself.
    QTest::qWait(500);
    QCOMPARE(server.connections, connections);
    auto &r = static_cast<RoutedPort &>(m_form->service().port());
    QVERIFY(r.IsOpen());
    // A second attempt would be refused and so not counted; that the first connection is still
    // ready is what shows it was kept. The test is guarded because with a local COM1 the active
    // port is a simulated one and the cast would give null.
    if (connections == 1)
        QVERIFY(qobject_cast<NetworkSerialPort *>(r.active())->isReady());
    QVERIFY(answerer.ids().isEmpty());
    QVERIFY(!m_form->service().lineRecovery().lost());
}

QTEST_MAIN(TestNetworkPortDialog)
#include "tst_networkportdialog.moc"
