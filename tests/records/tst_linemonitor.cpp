#include "controllerlink.h"
#include "controllermodel.h"
#include "datamap.h"
#include "linemonitorwindow.h"
#include "linerecordmodel.h"
#include "requestframe.h"
#include "simulatedport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using V = frameverdict::Verdict;

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(frameverdict::Verdict)

// The line monitor's record of what went over the line, fed by a real link
// talking to the simulated controller.
class TestLineMonitor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void echoDiffersAtAnyByte_data();
    void echoDiffersAtAnyByte();
    void ringKeepsTheLastFrames_data();
    void ringKeepsTheLastFrames();
    void openMonitorShowsEachSecondsFrames();
    void pauseKeepsCountingAndResetClears();
    void savesWhatTheFilterShows();

private:
    std::unique_ptr<SimulatedPort> m_port;
    std::unique_ptr<ControllerLink> m_link;
    std::unique_ptr<LineRecordModel> m_model;
};

void TestLineMonitor::init()
{
    m_port = std::make_unique<SimulatedPort>();
    m_port->model().setFrozen(true);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    m_link = std::make_unique<ControllerLink>(*m_port);
    m_model = std::make_unique<LineRecordModel>();
    connect(m_link.get(), &ControllerLink::lineEvent, m_model.get(), &LineRecordModel::add);
}

void TestLineMonitor::cleanup()
{
    m_link.reset();
    m_port.reset();
    m_model.reset();
}

void TestLineMonitor::verdicts_data()
{
    QTest::addColumn<bool>("coil");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");    // length column of the answer's row
    QTest::addColumn<bool>("hasBytes"); // the answer's bytes are in its row

    QTest::newRow("block good") << false << Fault::None << V::Good << "良好" << 24 << true;
    QTest::newRow("block CRC wrong") << false << Fault::BadCrc << V::CrcWrong << "CRC 错误" << 24 << true;
    QTest::newRow("block CRC swapped") << false << Fault::SwappedCrc << V::CrcSwapped << "CRC 字节为标准 Modbus 顺序"
                                       << 24 << true;
    QTest::newRow("block short") << false << Fault::Short << V::WrongLength << "长度错误 23 / 24" << 23 << false;
    QTest::newRow("block long") << false << Fault::Long << V::WrongLength << "长度错误 25 / 24" << 25 << false;
    QTest::newRow("block silent") << false << Fault::Silent << V::Silent << "窗口内无数据" << 0 << false;
    QTest::newRow("echo confirmed") << true << Fault::None << V::EchoConfirmed << "已确认" << 8 << true;
    QTest::newRow("echo differs") << true << Fault::WrongEcho << V::EchoDiffers << "第 7 字节不同" << 8 << true;
    QTest::newRow("echo short") << true << Fault::Short << V::EchoWrongLength << "长度错误 7 / 8" << 7 << true;
    QTest::newRow("echo silent") << true << Fault::Silent << V::EchoSilent << "窗口内无数据" << 0 << false;
}

void TestLineMonitor::verdicts()
{
    QFETCH(bool, coil);
    QFETCH(Fault, fault);
    QFETCH(V, verdict);
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, hasBytes);
    if (fault != Fault::None)
        m_port->model().addFault(fault, coil ? Kind::Coil : Kind::Block0, 1);
    if (coil)
        m_link->sendCoil(datamap::kCoilCloseSource1);
    else
        m_link->readBlock(datamap::kMeasurementBlock);

    // The request, then the answer: nothing else for one exchange.
    QCOMPARE(m_model->rowCount(), 2);
    const LineRecordModel::Record &request = m_model->record(0);
    QCOMPARE(request.kind, LineRecordModel::Kind::Request);
    QCOMPARE(request.bytes, m_port->requests().last().bytes);
    QCOMPARE(m_model->data(m_model->index(0, LineRecordModel::VerdictColumn)).toString(),
             coil ? QStringLiteral("写线圈 2000") : QStringLiteral("读数据块 0"));

    const LineRecordModel::Record &answer = m_model->record(1);
    QCOMPARE(answer.kind, coil ? LineRecordModel::Kind::Echo : LineRecordModel::Kind::Reply);
    QCOMPARE(answer.verdict, verdict);
    QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::VerdictColumn)).toString(), text);
    QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::LengthColumn)).toString(), QString::number(length));
    if (hasBytes)
        QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::BytesColumn)).toString(),
                 LineRecordModel::hex(m_port->replies().last().bytes));
    QVERIFY(answer.sinceRequestMs >= 0);

    const LineRecordModel::Counters c = m_model->counters();
    QCOMPARE(c.requests, 1);
    QCOMPARE(c.good, frameverdict::isGood(verdict) ? 1 : 0);
    QCOMPARE(c.silent, frameverdict::isSilent(verdict) ? 1 : 0);
    QCOMPARE(c.bad, frameverdict::isBad(verdict) ? 1 : 0);
}

void TestLineMonitor::echoDiffersAtAnyByte_data()
{
    QTest::addColumn<int>("k");
    for (int k : {0, 3, 6})
        QTest::addRow("byte %d", k) << k;
}

void TestLineMonitor::echoDiffersAtAnyByte()
{
    // The simulator spoils only the last byte of an echo; the link reports
    // any other byte the same way.
    QFETCH(int, k);
    LineEvent e;
    e.type = LineEvent::Type::Echo;
    e.verdict = LineEvent::Verdict::EchoDiffers;
    e.expected = 8;
    e.received = 8;
    e.differsAt = k;
    e.bytes = RequestFrame::coilCommand(2000).encode();
    e.bytes[k] = char(e.bytes[k] ^ 0x40);
    m_model->add(e);
    QCOMPARE(m_model->data(m_model->index(0, LineRecordModel::VerdictColumn)).toString(),
             QStringLiteral("第 %1 字节不同").arg(k));
}

void TestLineMonitor::ringKeepsTheLastFrames_data()
{
    QTest::addColumn<bool>("batched");
    QTest::addColumn<int>("seenBefore");
    QTest::newRow("each as it comes") << false << 0;
    QTest::newRow("in one batch") << true << 0;
    // The batch drops frames the view saw, then frames it never saw.
    QTest::newRow("batch drops seen and unseen") << true << 3;
}

void TestLineMonitor::ringKeepsTheLastFrames()
{
    QFETCH(bool, batched);
    QFETCH(int, seenBefore);
    // The tester checks the whole model at each change: only for the batches.
    std::unique_ptr<QAbstractItemModelTester> tester;
    if (batched)
        tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    LineEvent e;
    e.type = LineEvent::Type::RequestGoingOut;
    const int total = LineRecordModel::kCapacity + 5;
    int i = 0;
    for (; i < seenBefore; ++i) {
        e.bytes = QByteArray::number(i);
        m_model->add(e);
    }
    m_model->setBatched(batched);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counters(m_model.get(), &LineRecordModel::countersChanged);
    for (; i < total; ++i) {
        e.bytes = QByteArray::number(i);
        m_model->add(e);
    }
    if (batched) {
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(m_model->rowCount(), seenBefore);
        QTRY_COMPARE_WITH_TIMEOUT(inserted.size(), 1, 3000); // within a second, all at once
        QCOMPARE(counters.size(), 1);
    }
    QCOMPARE(m_model->rowCount(), LineRecordModel::kCapacity);
    QCOMPARE(m_model->record(0).bytes, QByteArray("5"));
    QCOMPARE(m_model->record(LineRecordModel::kCapacity - 1).bytes, QByteArray::number(total - 1));
    QCOMPARE(m_model->counters().requests, total);
}

// The open window takes the frames of a second in one batch: all of them
// appear, in order, with the counters of that moment.
void TestLineMonitor::openMonitorShowsEachSecondsFrames()
{
    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModelTester tester(window.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto *counters = window.findChild<QLabel *>(QStringLiteral("Monitor_Counters"));
    QVERIFY(counters);
    m_link->readBlock(datamap::kMeasurementBlock);
    m_port->model().addFault(Fault::Silent, Kind::Block2, 1);
    m_link->readBlock(datamap::kDelayBlock);
    m_link->sendCoil(datamap::kCoilManual);

    QAbstractItemModel *shown = window.table()->model();
    QTRY_COMPARE_WITH_TIMEOUT(shown->rowCount(), 6, 3000);
    const QStringList verdicts{QStringLiteral("读数据块 0"),
                               QStringLiteral("良好"),
                               QStringLiteral("读数据块 2"),
                               QStringLiteral("窗口内无数据"),
                               LineRecordModel::describeRequest(m_port->requests().last().bytes),
                               QStringLiteral("已确认")};
    for (int row = 0; row < verdicts.size(); ++row)
        QCOMPARE(shown->index(row, LineRecordModel::VerdictColumn).data().toString(), verdicts[row]);
    QCOMPARE(counters->text(), QStringLiteral("请求 3　良好 2　错误 0　无应答 1"));

    // Closed, the frames are announced as they come again.
    window.close();
    m_link->readBlock(datamap::kMeasurementBlock);
    QCOMPARE(m_model->rowCount(), 8);
}

void TestLineMonitor::pauseKeepsCountingAndResetClears()
{
    m_link->readBlock(datamap::kMeasurementBlock);
    QCOMPARE(m_model->rowCount(), 2);
    m_model->setPaused(true);
    m_link->readBlock(datamap::kMeasurementBlock);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->counters().requests, 2);
    QCOMPARE(m_model->counters().good, 2);
    m_model->setPaused(false);
    m_model->reset();
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->counters().requests, 0);
    QCOMPARE(m_model->counters().good, 0);
}

void TestLineMonitor::savesWhatTheFilterShows()
{
    m_link->readBlock(datamap::kMeasurementBlock);
    m_port->model().addFault(Fault::SwappedCrc, Kind::Block2, 1);
    m_link->readBlock(datamap::kDelayBlock);
    m_port->model().addFault(Fault::Silent, Kind::Coil, 1);
    m_link->sendCoil(datamap::kCoilManual);

    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("Monitor_Filter"));
    QVERIFY(filter);
    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.txt"));
    QVERIFY(window.saveTo(all));
    filter->setCurrentIndex(LineMonitorWindow::Problems);
    emit filter->activated(LineMonitorWindow::Problems);
    const QString problems = dir.filePath(QStringLiteral("problems.txt"));
    QVERIFY(window.saveTo(problems));

    const auto lines = [](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList allLines = lines(all);
    QCOMPARE(allLines.size(), 1 + 6);
    QCOMPARE(allLines.first(), LineRecordModel::headerText());
    QVERIFY(allLines[1].contains(QStringLiteral("\tout\t8\t读数据块 0\t01 03 00 00")));
    const QStringList problemLines = lines(problems);
    QCOMPARE(problemLines.size(), 1 + 2);
    QCOMPARE(problemLines[1].section(QLatin1Char('\t'), 4, 4), QStringLiteral("CRC 字节为标准 Modbus 顺序"));
    QCOMPARE(problemLines[2].section(QLatin1Char('\t'), 4, 4), QStringLiteral("窗口内无数据"));
    window.close();
}

QTEST_MAIN(TestLineMonitor)
#include "tst_linemonitor.moc"
