// SPDX-License-Identifier: MIT
#include "controllerlink.h"
#include "controllermodel.h"
#include "crc.h"
#include "datamap.h"
#include "requestframe.h"
#include "simulatedport.h"

#include <QElapsedTimer>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using namespace std::chrono_literals;

using Outcome = ControllerLink::Outcome;

// The reply timer, found by its name.
static QTimer *replyTimer(ControllerLink &link)
{
    return link.findChild<QTimer *>(QStringLiteral("Rxd_Timer"));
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
    void echoEndsAttemptEarly();
    void echoOutcomes_data();
    void echoOutcomes();
    void writeRegisterValue_data();
    void writeRegisterValue();
    void writeRegisterRetriesThenPrompts();
    void writeRegisterOutOfRangeSendsNothing();
    void noPortNeverHangs();
    void portGoneDuringWrite();
    void noExchangeStartsInsideSendPass();
    void coilCommandSendsOnce();
    void admissionTable_data();
    void admissionTable();
    void abortEndsEveryWait();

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
    const ControllerLink::Read read = m_link->readBlock(datamap::kMeasurementBlock);
    QCOMPARE(int(read.outcome), int(Outcome::Good));
    QCOMPARE(read.reply.size(), 24);
    QVERIFY(crc::replyGood(read.reply));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
    QVERIFY(!replyTimer(*m_link)->isActive());
    QCOMPARE(m_link->state(), ControllerLink::State::Idle);
}

void TestLink::readBlockFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reply"); // ControllerLink::Outcome
    QTest::newRow("silent") << Fault::Silent << int(Outcome::NoReply);
    QTest::newRow("23 bytes") << Fault::Short << int(Outcome::NoReply);
    QTest::newRow("25 bytes") << Fault::Long << int(Outcome::NoReply);
    QTest::newRow("bad CRC") << Fault::BadCrc << int(Outcome::BadCrc);
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << int(Outcome::BadCrc);
    QTest::newRow("data changed") << Fault::WrongEcho << int(Outcome::BadCrc);
    QTest::newRow("after the window") << Fault::Late << int(Outcome::NoReply);
    QTest::newRow("trickling past the window") << Fault::Trickle << int(Outcome::NoReply);
}

void TestLink::readBlockFaults()
{
    QFETCH(Fault, fault);
    QFETCH(int, reply);
    m_port->model().addFault(fault, Kind::Block0, 1);
    const ControllerLink::Read read = m_link->readBlock(datamap::kMeasurementBlock);
    QCOMPARE(int(read.outcome), reply);
    QVERIFY(read.reply.isEmpty());

    // Whatever was left over is dropped and the next read works again, once
    // the line is quiet (a trickling reply goes on past its window).
    QTest::qWait(fault == Fault::Trickle ? 900 : 200);
    QCOMPARE(m_link->readBlock(datamap::kMeasurementBlock).reply.size(), 24);
}

void TestLink::readExaminedOnlyAfterWindow()
{
    for (const auto &block : {datamap::kMeasurementBlock, datamap::kStatusBlock}) {
        QElapsedTimer t;
        t.start();
        const QByteArray reply = m_link->readBlock(block).reply;
        const qint64 ms = t.elapsed();
        QCOMPARE(reply.size(), block.replyLength);
        // The reply is in after ~40 ms, yet the whole window is waited out.
        QVERIFY2(ms >= block.window.count() - 5, qPrintable(QString::number(ms)));
        QVERIFY2(ms < block.window.count() + 150, qPrintable(QString::number(ms)));
    }
}

void TestLink::echoEndsAttemptEarly()
{
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(m_link->sendCoil(datamap::kCoilAutomatic)), int(Outcome::Good));
    const qint64 ms = t.elapsed();
    // About 20 ms on the line; the point is that it ends before its window
    // would, with room for a loaded machine.
    QVERIFY2(ms < ControllerLink::kEchoWindow.count() - 150, qPrintable(QString::number(ms)));
    // The echo window still runs and ticks about 500 ms after it opened.
    QVERIFY(replyTimer(*m_link)->isActive());
    QCOMPARE(int(m_link->finishEchoWindow()), int(Outcome::Good));
    QVERIFY2(t.elapsed() >= 490 && t.elapsed() < 700, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D2000147AD")});
}

void TestLink::echoOutcomes_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    QTest::addColumn<bool>("together"); // all bytes arrive at once rather than paced
    QTest::addColumn<int>("outcome");
    // A wrong last byte fails as soon as eight bytes are in; nine bytes are
    // never exactly eight, so they fail when the window ends.
    QTest::newRow("wrong last byte") << Fault::WrongEcho << 0 << 200 << false << int(Outcome::WrongEcho);
    QTest::newRow("nine bytes together") << Fault::Long << 490 << 750 << true << int(Outcome::NoReply);
    QTest::newRow("seven bytes") << Fault::Short << 490 << 750 << false << int(Outcome::NoReply);
    QTest::newRow("silent") << Fault::Silent << 490 << 750 << false << int(Outcome::NoReply);
    QTest::newRow("late") << Fault::Late << 490 << 750 << false << int(Outcome::NoReply);
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << 0 << 200 << false << int(Outcome::WrongEcho);
}

void TestLink::echoOutcomes()
{
    QFETCH(Fault, fault);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFETCH(bool, together);
    QFETCH(int, outcome);
    m_port->setFast(together);
    m_port->model().addFault(fault, Kind::Register, 1);
    // The first attempt meets the fault; the prompt after three gives up.
    QList<qint64> sentAt;
    connect(m_port.get(), &SimulatedPort::requestReceived, this,
            [&](const QByteArray &, qint64 ms) { sentAt << ms; });
    QList<int> outcomes;
    connect(m_link.get(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        if (e.type == LineEvent::Type::Echo)
            outcomes << int(e.verdict);
    });
    QElapsedTimer t;
    t.start();
    qint64 firstAttemptMs = -1;
    connect(m_link.get(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        if (e.type == LineEvent::Type::Echo && firstAttemptMs < 0)
            firstAttemptMs = t.elapsed();
    });
    QCOMPARE(int(m_link->writeRegister(QStringLiteral("220"), 1000)), int(Outcome::Good));
    QVERIFY2(firstAttemptMs >= minMs && firstAttemptMs <= maxMs, qPrintable(QString::number(firstAttemptMs)));
    const int verdict =
        outcome == int(Outcome::WrongEcho) ? int(LineEvent::Verdict::EchoDiffers) : int(LineEvent::Verdict::NoEcho);
    // The first attempt fails as the fault says; the next one is confirmed
    // (a late echo of the first may come in first: it is the same bytes).
    QVERIFY(outcomes.size() >= 2);
    QCOMPARE(outcomes.first(), verdict);
    QCOMPARE(outcomes.last(), int(LineEvent::Verdict::Good));
    for (const QByteArray &r : requestsSeen())
        QCOMPARE(r, QByteArray::fromHex("000603E800DCF209"));
}

void TestLink::writeRegisterValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("220 to register 1000") << "220" << QByteArray::fromHex("000603E800DCF209");
    QTest::newRow("3 to register 1012") << "3" << QByteArray::fromHex("000603F40003AC89");
}

void TestLink::writeRegisterValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    const quint16 reg = quint16(quint8(frame[2]) << 8 | quint8(frame[3]));
    QCOMPARE(int(m_link->writeRegister(text, reg)), int(Outcome::Good));
    QCOMPARE(requestsSeen(), QList<QByteArray>{frame});
    QCOMPARE(int(m_port->model().registerValue(reg)), text.toInt());
}

void TestLink::writeRegisterRetriesThenPrompts()
{
    m_port->model().addFault(Fault::Silent, Kind::Register);
    QList<qint64> sentAt;
    connect(m_port.get(), &SimulatedPort::requestReceived, this,
            [&](const QByteArray &, qint64 ms) { sentAt << ms; });
    int prompts = 0;
    m_link->setWriteFailPrompt([&] {
        ++prompts;
        if (prompts == 1) {
            [&] { QCOMPARE(sentAt.size(), 3); }();
            [&] { QCOMPARE(m_link->state(), ControllerLink::State::Prompting); }();
            return true; // Retry: three more
        }
        return false; // Cancel
    });
    QCOMPARE(int(m_link->writeRegister(QStringLiteral("220"), 1000)), int(Outcome::Cancelled));
    QCOMPARE(prompts, 2);
    QCOMPARE(sentAt.size(), 6);
    for (const QByteArray &r : requestsSeen())
        QCOMPARE(r, QByteArray::fromHex("000603E800DCF209"));
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = sentAt[i] - sentAt[i - 1];
        QVERIFY2(gap >= 480 && gap <= 650, qPrintable(QString::number(gap)));
    }
}

void TestLink::writeRegisterOutOfRangeSendsNothing()
{
    for (const QString &text : {QStringLiteral("-1"), QStringLiteral("40000")})
        QCOMPARE(int(m_link->writeRegister(text, 1007)), int(Outcome::OutOfRange));
    QVERIFY(requestsSeen().isEmpty());
}

void TestLink::noPortNeverHangs()
{
    m_port->Close();
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_link->state(), ControllerLink::State::Closed);
    QCOMPARE(int(m_link->readBlock(datamap::kMeasurementBlock).outcome), int(Outcome::NotOpen));
    QCOMPARE(int(m_link->sendCoil(2000)), int(Outcome::NotOpen));
    bool prompted = false;
    m_link->setWriteFailPrompt([&] {
        prompted = true;
        return false;
    });
    QCOMPARE(int(m_link->writeRegister(QStringLiteral("5"), 1006)), int(Outcome::NotOpen));
    QVERIFY(!prompted);
    QCOMPARE(int(m_link->finishEchoWindow()), int(Outcome::Good)); // nothing armed: returns at once
    // Nothing waited even one reply window, loaded machine or not.
    QVERIFY2(t.elapsed() < datamap::kMeasurementBlock.window.count(), qPrintable(QString::number(t.elapsed())));
}

void TestLink::portGoneDuringWrite()
{
    m_port->model().addFault(Fault::Gone, Kind::Register, 1);
    bool prompted = false;
    m_link->setWriteFailPrompt([&] {
        prompted = true;
        return true;
    });
    QElapsedTimer t;
    t.start();
    const Outcome outcome = m_link->writeRegister(QStringLiteral("5"), 1006);
    QVERIFY(outcome == Outcome::NotOpen || outcome == Outcome::PortFailed);
    QVERIFY(!prompted);
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!m_port->IsOpen());
}

void TestLink::noExchangeStartsInsideSendPass()
{
    // A timer that falls due in the event pass before a request is written
    // tries to start exchanges of its own: they are refused, and the line
    // carries only the read.
    Outcome read = Outcome::Good;
    Outcome coil = Outcome::Good;
    Outcome write = Outcome::Good;
    ControllerLink::State state = ControllerLink::State::Idle;
    QTimer::singleShot(0, this, [&] {
        state = m_link->state();
        read = m_link->readBlock(datamap::kDelayBlock).outcome;
        coil = m_link->sendCoil(2001);
        write = m_link->writeRegister(QStringLiteral("1"), 1011);
    });
    const QByteArray reply = m_link->readBlock(datamap::kMeasurementBlock).reply;
    QCOMPARE(state, ControllerLink::State::SendPass);
    QCOMPARE(int(read), int(Outcome::Busy));
    QCOMPARE(int(coil), int(Outcome::Busy));
    QCOMPARE(int(write), int(Outcome::Busy));
    QCOMPARE(reply.size(), 24);
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
}

void TestLink::coilCommandSendsOnce()
{
    m_port->model().addFault(Fault::Silent, Kind::Coil);
    QCOMPARE(int(m_link->sendCoil(2001)), int(Outcome::NoReply));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D10001475D")});
}

void TestLink::admissionTable_data()
{
    using State = ControllerLink::State;
    using Ex = ControllerLink::Exchange;
    using Adm = ControllerLink::Admission;
    QTest::addColumn<QList<int>>("running"); // pairs of exchange and state, outermost first
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("admission");
    const auto run = [](std::initializer_list<std::pair<Ex, State>> list) {
        QList<int> out;
        for (const auto &[e, s] : list)
            out << int(e) << int(s);
        return out;
    };
    const QList<int> idle;
    // Idle: everything starts; a closed port refuses what uses the line.
    for (Ex e : {Ex::BlockRead, Ex::CoilCommand, Ex::RegisterWrite, Ex::Pause, Ex::EchoRest, Ex::DiscardOutput})
        QTest::addRow("idle, %d", int(e)) << idle << true << int(e) << int(Adm::Start);
    // clang-format off
    QTest::newRow("closed, read") << idle << false << int(Ex::BlockRead) << int(Adm::Refuse);
    QTest::newRow("closed, coil") << idle << false << int(Ex::CoilCommand) << int(Adm::Refuse);
    QTest::newRow("closed, write") << idle << false << int(Ex::RegisterWrite) << int(Adm::Refuse);
    QTest::newRow("closed, discard") << idle << false << int(Ex::DiscardOutput) << int(Adm::Refuse);
    QTest::newRow("closed, pause") << idle << false << int(Ex::Pause) << int(Adm::Start);
    // Nothing starts in the pass before a request goes out.
    for (Ex e : {Ex::BlockRead, Ex::CoilCommand, Ex::RegisterWrite, Ex::Pause, Ex::DiscardOutput})
        QTest::addRow("send pass, %d", int(e))
            << run({{Ex::BlockRead, State::SendPass}}) << true << int(e) << int(Adm::Refuse);
    // Waits take nested exchanges.
    QTest::newRow("read window, write") << run({{Ex::BlockRead, State::AwaitingReply}}) << true
                                        << int(Ex::RegisterWrite) << int(Adm::Nest);
    QTest::newRow("read window, coil") << run({{Ex::BlockRead, State::AwaitingReply}}) << true
                                       << int(Ex::CoilCommand) << int(Adm::Nest);
    QTest::newRow("pause, read") << run({{Ex::Pause, State::Pausing}}) << true << int(Ex::BlockRead)
                                 << int(Adm::Nest);
    QTest::newRow("coil echo, discard") << run({{Ex::CoilCommand, State::AwaitingEcho}}) << true
                                        << int(Ex::DiscardOutput) << int(Adm::Nest);
    // One register write at a time, however deep the second would come.
    QTest::newRow("write echo, write") << run({{Ex::RegisterWrite, State::AwaitingEcho}}) << true
                                       << int(Ex::RegisterWrite) << int(Adm::Refuse);
    QTest::newRow("write prompt, write") << run({{Ex::RegisterWrite, State::Prompting}}) << true
                                         << int(Ex::RegisterWrite) << int(Adm::Refuse);
    QTest::newRow("write prompt, read") << run({{Ex::RegisterWrite, State::Prompting}}) << true
                                        << int(Ex::BlockRead) << int(Adm::Nest);
    QTest::newRow("write, coil pause, write")
        << run({{Ex::RegisterWrite, State::AwaitingEcho}, {Ex::Pause, State::Pausing}}) << true
        << int(Ex::RegisterWrite) << int(Adm::Refuse);
    QTest::newRow("write echo, coil") << run({{Ex::RegisterWrite, State::AwaitingEcho}}) << true
                                      << int(Ex::CoilCommand) << int(Adm::Nest);
    // clang-format on
}

void TestLink::admissionTable()
{
    QFETCH(QList<int>, running);
    QFETCH(bool, portOpen);
    QFETCH(int, next);
    QFETCH(int, admission);
    std::vector<ControllerLink::Running> list;
    for (int i = 0; i + 1 < running.size(); i += 2)
        list.push_back({ControllerLink::Exchange(running[i]), ControllerLink::State(running[i + 1])});
    QCOMPARE(int(ControllerLink::admission(list, portOpen, ControllerLink::Exchange(next))), admission);
}

void TestLink::abortEndsEveryWait()
{
    // A pause nested in a read's window, both waiting: abort returns both
    // at once and refuses whatever comes after.
    Outcome inner = Outcome::Good;
    QTimer::singleShot(50, this, [&] {
        QTimer::singleShot(50, this, [&] { m_link->abort(); });
        inner = m_link->pause(std::chrono::milliseconds{5000});
    });
    QElapsedTimer t;
    t.start();
    const Outcome outer = m_link->readBlock(datamap::kMeasurementBlock).outcome;
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(int(inner), int(Outcome::Cancelled));
    QCOMPARE(int(outer), int(Outcome::Cancelled));
    QCOMPARE(int(m_link->writeRegister(QStringLiteral("1"), 1000)), int(Outcome::Cancelled));
    QCOMPARE(int(m_link->pause(std::chrono::milliseconds{100})), int(Outcome::Cancelled));
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
