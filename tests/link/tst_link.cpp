#include "controllerlink.h"
#include "crc.h"
#include "controllermodel.h"
#include "datamap.h"
#include "simulatedport.h"

#include <QElapsedTimer>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using namespace std::chrono_literals;

// Puts a request into the link's shared fields, as a caller of Send_Sub does.
static void setFields(ControllerLink &link, const RequestFrame &f)
{
    link.Address = f.Address;
    link.Function = f.Function;
    link.NumberHigh = f.NumberHigh;
    link.NumberLow = f.NumberLow;
    link.ValueHigh = f.ValueHigh;
    link.ValueLow = f.ValueLow;
}

// The three exchanges against the simulated controller at the real line rate.
class TestLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readBlockGoodReply();
    void readBlockFaults_data();
    void readBlockFaults();
    void readExaminedOnlyAfterWindow();
    void sendSubEchoEndsEarly();
    void sendSubOutcomes_data();
    void sendSubOutcomes();
    void sendComStringValue_data();
    void sendComStringValue();
    void sendComStringRetriesThenPrompts();
    void sendComStringOutOfRangeSendsNothing();
    void noPortNeverHangs();
    void portGoneDuringWrite();
    void noExchangeStartsInsideSendPass();
    void coilCommandLoopSendsOnce();

private:
    QList<QByteArray> requestsSeen() const;
    std::unique_ptr<SimulatedPort> m_port;
    std::unique_ptr<ControllerLink> m_link;
};

void TestLink::init()
{
    m_port = std::make_unique<SimulatedPort>();
    m_port->model().setFrozen(true);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    m_link = std::make_unique<ControllerLink>(*m_port);
}

void TestLink::cleanup()
{
    m_link.reset();
    m_port.reset();
}

QList<QByteArray> TestLink::requestsSeen() const
{
    QList<QByteArray> out;
    for (const auto &f : m_port->requests())
        out << f.bytes;
    return out;
}

void TestLink::readBlockGoodReply()
{
    const QByteArray reply = m_link->ReadBlock(datamap::kMeasurementBlock);
    QCOMPARE(reply.size(), 24);
    QVERIFY(crc::replyGood(reply));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
    QVERIFY(m_link->TimeoutElapsed);
}

void TestLink::readBlockFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reply"); // ControllerLink::Reply
    QTest::newRow("silent") << Fault::Silent << int(ControllerLink::Reply::None);
    QTest::newRow("23 bytes") << Fault::Short << int(ControllerLink::Reply::None);
    QTest::newRow("25 bytes") << Fault::Long << int(ControllerLink::Reply::None);
    QTest::newRow("bad CRC") << Fault::BadCrc << int(ControllerLink::Reply::BadCrc);
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << int(ControllerLink::Reply::BadCrc);
    QTest::newRow("data changed") << Fault::WrongEcho << int(ControllerLink::Reply::BadCrc);
    QTest::newRow("after the window") << Fault::Late << int(ControllerLink::Reply::None);
    QTest::newRow("trickling past the window") << Fault::Trickle << int(ControllerLink::Reply::None);
}

void TestLink::readBlockFaults()
{
    QFETCH(Fault, fault);
    QFETCH(int, reply);
    m_port->model().addFault(fault, Kind::Block0, 1);
    QVERIFY(m_link->sendBlockRead(0));
    m_link->startWindow(datamap::kMeasurementBlock.window);
    m_link->waitWindow();
    QByteArray bytes;
    QCOMPARE(int(m_link->takeReply(24, bytes)), reply);
    if (reply == int(ControllerLink::Reply::None))
        QVERIFY(bytes.isEmpty());

    // Whatever was left over is dropped and the next read works again, once
    // the line is quiet (a trickling reply goes on past its window).
    QTest::qWait(fault == Fault::Trickle ? 900 : 200);
    QCOMPARE(m_link->ReadBlock(datamap::kMeasurementBlock).size(), 24);
}

void TestLink::readExaminedOnlyAfterWindow()
{
    for (const auto &block : {datamap::kMeasurementBlock, datamap::kStatusBlock}) {
        QElapsedTimer t;
        t.start();
        const QByteArray reply = m_link->ReadBlock(block);
        const qint64 ms = t.elapsed();
        QCOMPARE(reply.size(), block.replyLength);
        // The reply is in after ~40 ms, yet the whole window is waited out.
        QVERIFY2(ms >= block.window.count() - 5, qPrintable(QString::number(ms)));
        QVERIFY2(ms < block.window.count() + 150, qPrintable(QString::number(ms)));
    }
}

void TestLink::sendSubEchoEndsEarly()
{
    const RequestFrame f = RequestFrame::coilCommand(datamap::kCoilAutomatic);
    setFields(*m_link, f);
    m_link->ExchangeConfirmed = false;
    QElapsedTimer t;
    t.start();
    QVERIFY(m_link->Send_Sub());
    const qint64 ms = t.elapsed();
    QVERIFY(m_link->ExchangeConfirmed);
    QVERIFY2(ms < 200, qPrintable(QString::number(ms))); // about 20 ms on the line
    // The echo window still runs and ticks about 500 ms after it opened.
    QVERIFY(!m_link->TimeoutElapsed);
    QVERIFY(m_link->Rxd_Timer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(m_link->TimeoutElapsed, 1000);
    QVERIFY2(t.elapsed() >= 490, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D2000147AD")});
}

void TestLink::sendSubOutcomes_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    QTest::addColumn<bool>("together"); // all bytes arrive at once rather than paced
    // A wrong last byte fails as soon as eight bytes are in; nine bytes are
    // never exactly eight, so they fail when the window ends.
    QTest::newRow("wrong last byte") << Fault::WrongEcho << 0 << 200 << false;
    QTest::newRow("nine bytes together") << Fault::Long << 490 << 750 << true;
    QTest::newRow("seven bytes") << Fault::Short << 490 << 750 << false;
    QTest::newRow("silent") << Fault::Silent << 490 << 750 << false;
    QTest::newRow("late") << Fault::Late << 490 << 750 << false;
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << 0 << 200 << false;
}

void TestLink::sendSubOutcomes()
{
    QFETCH(Fault, fault);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFETCH(bool, together);
    m_port->setFast(together);
    m_port->model().addFault(fault, Kind::Register, 1);
    const RequestFrame f = RequestFrame::registerWrite(1000, 220);
    setFields(*m_link, f);
    m_link->ExchangeConfirmed = false;
    QElapsedTimer t;
    t.start();
    QVERIFY(m_link->Send_Sub());
    const qint64 ms = t.elapsed();
    QVERIFY(!m_link->ExchangeConfirmed);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("000603E800DCF209")});
}

void TestLink::sendComStringValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("220 to register 1000") << "220" << QByteArray::fromHex("000603E800DCF209");
    QTest::newRow("3 to register 1012") << "3" << QByteArray::fromHex("000603F40003AC89");
}

void TestLink::sendComStringValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    const quint16 reg = quint16(quint8(frame[2]) << 8 | quint8(frame[3]));
    QVERIFY(m_link->Send_Com_String(text, reg));
    QCOMPARE(requestsSeen(), QList<QByteArray>{frame});
    QCOMPARE(int(m_port->model().registerValue(reg)), text.toInt());
}

void TestLink::sendComStringRetriesThenPrompts()
{
    m_port->model().addFault(Fault::Silent, Kind::Register);
    QList<qint64> sentAt;
    connect(m_port.get(), &SimulatedPort::requestReceived, this,
            [&](const QByteArray &, qint64 ms) { sentAt << ms; });
    int prompts = 0;
    m_link->writeFailPrompt = [&] {
        ++prompts;
        if (prompts == 1) {
            [&] { QCOMPARE(sentAt.size(), 3); }();
            return true; // Retry: three more
        }
        return false; // Cancel
    };
    QVERIFY(!m_link->Send_Com_String(QStringLiteral("220"), 1000));
    QCOMPARE(prompts, 2);
    QCOMPARE(int(m_link->lastWriteFailure()), int(ControllerLink::WriteFailure::Cancelled));
    QCOMPARE(sentAt.size(), 6);
    for (const QByteArray &r : requestsSeen())
        QCOMPARE(r, QByteArray::fromHex("000603E800DCF209"));
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = sentAt[i] - sentAt[i - 1];
        QVERIFY2(gap >= 480 && gap <= 650, qPrintable(QString::number(gap)));
    }
}

void TestLink::sendComStringOutOfRangeSendsNothing()
{
    for (const QString &text : {QStringLiteral("-1"), QStringLiteral("40000")}) {
        QVERIFY(!m_link->Send_Com_String(text, 1007));
        QCOMPARE(int(m_link->lastWriteFailure()), int(ControllerLink::WriteFailure::ValueOutOfRange));
    }
    QVERIFY(requestsSeen().isEmpty());
}

void TestLink::noPortNeverHangs()
{
    m_port->Close();
    QElapsedTimer t;
    t.start();
    QVERIFY(m_link->ReadBlock(datamap::kMeasurementBlock).isEmpty());
    m_link->ExchangeConfirmed = false;
    QVERIFY(m_link->Send_Sub());
    QVERIFY(!m_link->ExchangeConfirmed);
    bool prompted = false;
    m_link->writeFailPrompt = [&] { prompted = true; return false; };
    QVERIFY(!m_link->Send_Com_String(QStringLiteral("5"), 1006));
    QCOMPARE(int(m_link->lastWriteFailure()), int(ControllerLink::WriteFailure::PortNotOpen));
    QVERIFY(!prompted);
    m_link->waitWindow(); // nothing armed: must return at once
    QVERIFY(t.elapsed() < 200);
}

void TestLink::portGoneDuringWrite()
{
    m_port->model().addFault(Fault::Gone, Kind::Register, 1);
    bool prompted = false;
    m_link->writeFailPrompt = [&] { prompted = true; return true; };
    QElapsedTimer t;
    t.start();
    QVERIFY(!m_link->Send_Com_String(QStringLiteral("5"), 1006));
    QCOMPARE(int(m_link->lastWriteFailure()), int(ControllerLink::WriteFailure::PortNotOpen));
    QVERIFY(!prompted);
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!m_port->IsOpen());
}

void TestLink::noExchangeStartsInsideSendPass()
{
    // A timer that falls due in the event pass before a request is written
    // tries to start exchanges of its own: they are refused, and the line
    // carries only the read.
    bool subConfirmed = true;
    bool readStarted = true;
    bool writeOk = true;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(m_link->inSendPass());
        readStarted = m_link->sendBlockRead(2);
        m_link->ExchangeConfirmed = false;
        m_link->Send_Sub();
        subConfirmed = m_link->ExchangeConfirmed;
        writeOk = m_link->Send_Com_String(QStringLiteral("1"), 1011);
    });
    const QByteArray reply = m_link->ReadBlock(datamap::kMeasurementBlock);
    QVERIFY(!readStarted);
    QVERIFY(!subConfirmed);
    QVERIFY(!writeOk);
    QCOMPARE(reply.size(), 24);
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
}

void TestLink::coilCommandLoopSendsOnce()
{
    m_port->model().addFault(Fault::Silent, Kind::Coil);
    const RequestFrame f = RequestFrame::coilCommand(2001);
    setFields(*m_link, f);
    m_link->ExchangeConfirmed = false;
    int calls = 0;
    while (!m_link->Send_Sub())
        ++calls;
    QCOMPARE(calls, 0);
    QVERIFY(!m_link->ExchangeConfirmed);
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D10001475D")});
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
