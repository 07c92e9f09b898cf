// SPDX-License-Identifier: MIT
// The port choice: the entries the port list shows as its model (text, tool
// tip, the number a network entry carries), the current entry and the one
// port in use, as a choice of each kind of entry leaves them.
#include "portchoice.h"
#include "portselection.h"
#include "simulatedport.h"

#include <QComboBox>
#include <QtTest>

class TestPortChoice : public QObject
{
    Q_OBJECT
private slots:
    void listShowsEntries();
    void choose_data();
    void choose();
};

void TestPortChoice::listShowsEntries()
{
    SimulatedPort port;
    PortChoice choice(port);
    QComboBox combo;
    combo.setModel(&choice);
    choice.add(QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0 (FTDI 1234)"));
    choice.add(QStringLiteral("COM3"));
    const int network = choice.add(QStringLiteral("TCP 10.0.0.5:4001"), QStringLiteral("tcp://10.0.0.5:4001"), 18);

    QCOMPARE(combo.count(), 3);
    // The first entry is the current one, as in a list filled by addItem.
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(choice.currentRow(), 0);
    QCOMPARE(combo.itemText(1), QStringLiteral("COM3"));
    QCOMPARE(combo.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyUSB0 (FTDI 1234)"));
    QVERIFY(!combo.itemData(1, Qt::ToolTipRole).isValid());
    // Only a network entry names its port by number.
    QVERIFY(!combo.itemData(0, portselection::kPortNumberRole).isValid());
    QCOMPARE(combo.itemData(network, portselection::kPortNumberRole).toInt(), 18);
    QCOMPARE(combo.findData(18, portselection::kPortNumberRole), network);
    QCOMPARE(choice.rowOfNumber(18), network);
    QCOMPARE(choice.rowOfNumber(0), -1);

    choice.setToolTip(network, QStringLiteral("tcp://10.0.0.5:4001 (raw)"));
    QCOMPARE(combo.itemData(network, Qt::ToolTipRole).toString(), QStringLiteral("tcp://10.0.0.5:4001 (raw)"));
    choice.clear();
    QCOMPARE(combo.count(), 0);
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(choice.currentRow(), -1);
    QCOMPARE(choice.currentText(), QString());
}

void TestPortChoice::choose_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("current");

    // Rows: COM1 (present), COM2 (absent), the placeholder, a network entry
    // whose number 19 has no port. COM1 is open and in use before each choice.
    QTest::newRow("a present port") << 0 << true << 1;
    QTest::newRow("a port that does not open keeps its number") << 1 << false << 2;
    QTest::newRow("the placeholder names no port") << 2 << false << 1;
    QTest::newRow("no entry at all") << -1 << false << 1;
    QTest::newRow("a numbered entry opens by its number") << 3 << false << 19;
}

void TestPortChoice::choose()
{
    QFETCH(int, row);
    QFETCH(bool, opened);
    QFETCH(int, current);

    SimulatedPort port;
    port.setPresentPorts({1});
    PortChoice choice(port);
    choice.add(QStringLiteral("COM1"));
    choice.add(QStringLiteral("COM2"));
    choice.add(QStringLiteral("无效"));
    choice.add(QStringLiteral("TCP 10.0.0.5:4001"), QString(), 19);
    QVERIFY(choice.openFirst(0));
    QCOMPARE(int(choice.current()), 1);
    QCOMPARE(choice.currentText(), QStringLiteral("COM1"));

    QCOMPARE(choice.choose(row), opened);
    QCOMPARE(int(choice.current()), current);
    // The entry chosen is the current one, whether or not its port opened.
    QCOMPARE(choice.currentRow(), row);
    // Whatever was chosen, the port open before is closed first.
    QCOMPARE(port.IsOpen(), opened);
    QCOMPARE(port.openPort(), opened ? current : 0);
    if (opened)
        QCOMPARE(port.settings(), QString::fromLatin1(kControllerSettings));
}

QTEST_MAIN(TestPortChoice)
#include "tst_portchoice.moc"
