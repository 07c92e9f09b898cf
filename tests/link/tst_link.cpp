// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "controllerlink.h"
#include "controllermodel.h"
#include "crc.h"
#include "datamap.h"
#include "registerseries.h"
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
    // The search goes by object name, so the string has to match the name the link gives its child
    // timer; with no match findChild returns null.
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
    void echoEndsAttemptEarly_data();
    void echoEndsAttemptEarly();
    void echoOutcomes_data();
    void echoOutcomes();
    void writeRegisterValue_data();
    void writeRegisterValue();
    void writeRegisterRetriesThenPrompts();
    void writeRegisterOutOfRangeSendsNothing();
    void noPortNeverHangs();
    void portGoneDuringWrite();
    void exchangesAskedMeanwhileAreQueued();
    void coilCommandSendsOnce();
    void queuedAfterTheOneUnderWay_data();
    void queuedAfterTheOneUnderWay();
    void pauseFromQueuedKeepsItsEnd();
    void withdrawTakesOnlyTheOwnersQueued();
    void cancelEndsRunningAndQueued();

private:
    QList<QByteArray> requestsSeen() const;
    // A register write as the screens run it: the text, its series of attempts, the retry question.
    Outcome writeRegister(const QString &text, quint16 reg, const RegisterSeries::RetryPrompt &prompt = {})
    {
        RegisterSeries series(*m_link);
        return awaitlink::outcome([&](QObject *context, const RegisterSeries::Done &done) {
            series.write(text, reg, prompt, context, done);
        });
    }
    std::unique_ptr<SimulatedPort> m_port;
    std::unique_ptr<ControllerLink> m_link;
};

void TestLink::init()
{
    // Qt Test runs this before each test function and again before each data row, which is why
    // tests can compare the complete request list without clearing it.
    m_port = std::make_unique<SimulatedPort>();
    m_port->model().setFrozen(true);
    QVERIFY(m_port->Open(1));
    // Eight data bits, no parity and two stop bits make 11 bits per byte with the start bit, about
    // 1.15 ms at 9600 baud. The timing limits below rest on this: an eight-byte request and its
    // 24-byte reply take about 37 ms, a request and its eight-byte echo about 18 ms.
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    m_link = std::make_unique<ControllerLink>(*m_port);
}

void TestLink::cleanup()
{
    // The link goes first, while the port it refers to still exists.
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
    const ControllerLink::Read read =
        awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QCOMPARE(int(read.outcome), int(Outcome::Good));
    QCOMPARE(read.reply.size(), 24);
    QVERIFY(crc::replyGood(read.reply));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
    QVERIFY(!replyTimer(*m_link)->isActive());
    QVERIFY(!m_link->busy());
}

void TestLink::readBlockFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reply"); // ControllerLink::Outcome
    // Length is judged before content: 23 or 25 bytes count as no reply at all, and BadCrc is
    // reported where the full 24 bytes arrived but the checksum does not fit.
    QTest::newRow("silent") << Fault::Silent << int(Outcome::NoReply);
    QTest::newRow("23 bytes") << Fault::Short << int(Outcome::NoReply);
    QTest::newRow("25 bytes") << Fault::Long << int(Outcome::NoReply);
    QTest::newRow("bad CRC") << Fault::BadCrc << int(Outcome::BadCrc);
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << int(Outcome::BadCrc);
    // The same fault that makes an echo differ from its request shows up in a read as a checksum
    // error, since a read reply has no request bytes to be compared with.
    QTest::newRow("data changed") << Fault::WrongEcho << int(Outcome::BadCrc);
    QTest::newRow("after the window") << Fault::Late << int(Outcome::NoReply);
    QTest::newRow("trickling past the window") << Fault::Trickle << int(Outcome::NoReply);
}

void TestLink::readBlockFaults()
{
    QFETCH(Fault, fault);
    QFETCH(int, reply);
    m_port->model().addFault(fault, Kind::Block0, 1);
    const ControllerLink::Read read =
        awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QCOMPARE(int(read.outcome), reply);
    QVERIFY(read.reply.isEmpty());

    // Whatever was left over is dropped and the next read works again, once
    // the line is quiet (a trickling reply goes on past its window).
    QTest::qWait(fault == Fault::Trickle ? 900 : 200);
    QCOMPARE(awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock)).reply.size(),
             24);
}

void TestLink::readExaminedOnlyAfterWindow()
{
    for (const auto &block : {datamap::kMeasurementBlock, datamap::kStatusBlock}) {
        QElapsedTimer t;
        t.start();
        const QByteArray reply = awaitlink::run(*m_link, ControllerLink::Request::blockRead(block)).reply;
        const qint64 ms = t.elapsed();
        QCOMPARE(reply.size(), block.replyLength);
        // The reply is in after ~40 ms, yet the whole window is waited out.
        QVERIFY2(ms >= block.window.count() - 5, qPrintable(QString::number(ms)));
        QVERIFY2(ms < block.window.count() + 150, qPrintable(QString::number(ms)));
    }
}

namespace {
// A port that tells of arriving bytes once and not again until what it holds
// was taken (as a serial port that reads only one byte ahead of the tool).
class OnceTellingPort : public SerialPort
{
public:
    explicit OnceTellingPort(SerialPort &inner)
        : m_inner(inner)
    {
        connect(&m_inner, &SerialPort::bytesArrived, this, [this] {
            if (m_tell) {
                m_tell = false;
                emit bytesArrived();
            }
        });
        connect(&m_inner, &SerialPort::failed, this, &SerialPort::failed);
    }
    bool Open(int n) override { return m_inner.Open(n); }
    void Close() override { m_inner.Close(); }
    bool IsOpen() const override { return m_inner.IsOpen(); }
    bool Configure(const QString &settings) override { return m_inner.Configure(settings); }
    bool Write(const QByteArray &bytes) override { return m_inner.Write(bytes); }
    qint64 BytesWaiting() override { return m_inner.BytesWaiting(); }
    QByteArray ReadAll() override
    {
        m_tell = true;
        return m_inner.ReadAll();
    }
    bool DiscardInput() override
    {
        m_tell = true;
        return m_inner.DiscardInput();
    }
    bool DiscardOutput() override { return m_inner.DiscardOutput(); }
    qint64 outputPending() override { return m_inner.outputPending(); }

private:
    SerialPort &m_inner;
    bool m_tell = true;
};
} // namespace

void TestLink::echoEndsAttemptEarly_data()
{
    QTest::addColumn<bool>("tellsOnce");
    QTest::newRow("port tells every byte") << false;
    QTest::newRow("port tells once per look") << true;
}

void TestLink::echoEndsAttemptEarly()
{
    QFETCH(bool, tellsOnce);
    OnceTellingPort once(*m_port);
    if (tellsOnce) // the echo is looked at again when its rest should be in
        m_link = std::make_unique<ControllerLink>(once);
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::coilCommand(datamap::kCoilAutomatic)).outcome),
             int(Outcome::Good));
    const qint64 ms = t.elapsed();
    // About 20 ms on the line; the point is that it ends before its window
    // would, with room for a loaded machine.
    QVERIFY2(ms < ControllerLink::kEchoWindow.count() - 150, qPrintable(QString::number(ms)));
    // The echo window still runs and ticks about 500 ms after it opened.
    QVERIFY(replyTimer(*m_link)->isActive());
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::echoRest()).outcome), int(Outcome::Good));
    QVERIFY2(t.elapsed() >= 490 && t.elapsed() < 700, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D2000147AD")});
    m_link.reset(); // before the port it may stand on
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
    // The bytes must arrive together here: paced at line rate, the link could look when exactly
    // eight are in and judge those, ending the attempt early.
    QTest::newRow("nine bytes together") << Fault::Long << 490 << 750 << true << int(Outcome::NoReply);
    QTest::newRow("seven bytes") << Fault::Short << 490 << 750 << false << int(Outcome::NoReply);
    QTest::newRow("silent") << Fault::Silent << 490 << 750 << false << int(Outcome::NoReply);
    QTest::newRow("late") << Fault::Late << 490 << 750 << false << int(Outcome::NoReply);
    // Swapping the CRC bytes keeps the length at eight, so the comparison with the request fails
    // at once instead of at the end of the window.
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
    QCOMPARE(int(writeRegister(QStringLiteral("220"), 1000)), int(Outcome::Good));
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
    QCOMPARE(int(writeRegister(text, reg)), int(Outcome::Good));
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
    const RegisterSeries::RetryPrompt prompt = [&] {
        ++prompts;
        if (prompts == 1) {
            [&] { QCOMPARE(sentAt.size(), 3); }();
            // The link is free while the user is asked.
            [&] { QVERIFY(!m_link->busy()); }();
            return true; // Retry: three more
        }
        return false; // Cancel
    };
    QCOMPARE(int(writeRegister(QStringLiteral("220"), 1000, prompt)), int(Outcome::Cancelled));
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
        QCOMPARE(int(writeRegister(text, 1007)), int(Outcome::OutOfRange));
    QVERIFY(requestsSeen().isEmpty());
}

void TestLink::noPortNeverHangs()
{
    m_port->Close();
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock)).outcome),
             int(Outcome::NotOpen));
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::coilCommand(2000)).outcome), int(Outcome::NotOpen));
    bool prompted = false;
    const RegisterSeries::RetryPrompt prompt = [&] {
        prompted = true;
        return false;
    };
    QCOMPARE(int(writeRegister(QStringLiteral("5"), 1006, prompt)), int(Outcome::NotOpen));
    QVERIFY(!prompted);
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::echoRest()).outcome),
             int(Outcome::Good)); // nothing armed: returns at once
    // Nothing waited even one reply window, loaded machine or not.
    QVERIFY2(t.elapsed() < datamap::kMeasurementBlock.window.count(), qPrintable(QString::number(t.elapsed())));
}

void TestLink::portGoneDuringWrite()
{
    m_port->model().addFault(Fault::Gone, Kind::Register, 1);
    bool prompted = false;
    const RegisterSeries::RetryPrompt prompt = [&] {
        prompted = true;
        return true;
    };
    QElapsedTimer t;
    t.start();
    const Outcome outcome = writeRegister(QStringLiteral("5"), 1006, prompt);
    QVERIFY(outcome == Outcome::NotOpen || outcome == Outcome::PortFailed);
    QVERIFY(!prompted);
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(!m_port->IsOpen());
}

void TestLink::exchangesAskedMeanwhileAreQueued()
{
    // Exchanges asked for while a read runs (here in the first event turn,
    // before its request is out) wait their turn: the read is not spoiled,
    // and each goes out after the one before has ended, in the order asked.
    Outcome read = Outcome::NoReply;
    Outcome coil = Outcome::NoReply;
    Outcome write = Outcome::NoReply;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(m_link->busy());
        read = awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kDelayBlock)).outcome;
        coil = awaitlink::run(*m_link, ControllerLink::Request::coilCommand(2001)).outcome;
        write = writeRegister(QStringLiteral("1"), 1011);
    });
    const QByteArray reply =
        awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock)).reply;
    QCOMPARE(reply.size(), 24);
    QTRY_VERIFY(!m_link->busy());
    QTRY_COMPARE(int(write), int(Outcome::Good));
    QCOMPARE(int(read), int(Outcome::Good));
    QCOMPARE(int(coil), int(Outcome::Good));
    QCOMPARE(requestsSeen(), (QList<QByteArray>{QByteArray::fromHex("010300000000CA45"),
                                                RequestFrame::blockRead(quint8(datamap::kDelayBlock.number)).encode(),
                                                QByteArray::fromHex("010507D10001475D"),
                                                RequestFrame::registerWrite(1011, 1).encode()}));
}

void TestLink::coilCommandSendsOnce()
{
    m_port->model().addFault(Fault::Silent, Kind::Coil);
    QCOMPARE(int(awaitlink::run(*m_link, ControllerLink::Request::coilCommand(2001)).outcome), int(Outcome::NoReply));
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010507D10001475D")});
}

void TestLink::queuedAfterTheOneUnderWay_data()
{
    // What runs (read window, echo window, pause) and what is asked for
    // 10 ms into it.
    using R = ControllerLink::Request;
    QTest::addColumn<int>("first"); // R::Kind
    QTest::addColumn<int>("second");
    const QList<R::Kind> kinds{R::Kind::BlockRead, R::Kind::CoilCommand, R::Kind::RegisterWrite, R::Kind::Pause};
    for (R::Kind a : kinds) {
        for (R::Kind b : kinds)
            QTest::addRow("%d then %d", int(a), int(b)) << int(a) << int(b);
    }
}

void TestLink::queuedAfterTheOneUnderWay()
{
    using R = ControllerLink::Request;
    QFETCH(int, first);
    QFETCH(int, second);
    const auto make = [](int kind) {
        switch (R::Kind(kind)) {
        case R::Kind::BlockRead:
            return R::blockRead(datamap::kMeasurementBlock);
        case R::Kind::CoilCommand:
            return R::coilCommand(2003);
        case R::Kind::RegisterWrite:
            return R::registerWrite(1000, 220);
        default:
            return R::pause(150ms);
        }
    };
    QList<int> told; // 1, 2 in the order the answers came
    QList<Outcome> outcomes;
    QElapsedTimer t;
    t.start();
    qint64 firstEnd = -1;
    qint64 secondStart = -1;
    R a = make(first);
    a.answer = [&](const ControllerLink::Read &r) {
        told << 1;
        outcomes << r.outcome;
        firstEnd = t.elapsed();
    };
    R b = make(second);
    b.answer = [&](const ControllerLink::Read &r) {
        told << 2;
        outcomes << r.outcome;
    };
    connect(m_link.get(), &ControllerLink::lineEvent, this, [&](const LineEvent &e) {
        if (told.size() == 1 && secondStart < 0 && e.type == LineEvent::Type::RequestGoingOut)
            secondStart = t.elapsed();
    });
    m_link->submit(std::move(a));
    QTimer::singleShot(10, this, [&] { m_link->submit(std::move(b)); });
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 3000);
    QCOMPARE(told, (QList<int>{1, 2}));
    // Neither spoiled the other.
    QCOMPARE(int(outcomes[0]), int(Outcome::Good));
    QCOMPARE(int(outcomes[1]), int(Outcome::Good));
    // The first ran its whole window (or up to its echo) before the second began.
    if (R::Kind(first) == R::Kind::BlockRead || R::Kind(first) == R::Kind::Pause)
        QVERIFY2(firstEnd >= 140, qPrintable(QString::number(firstEnd)));
    if (secondStart >= 0)
        QVERIFY2(secondStart >= firstEnd, qPrintable(QStringLiteral("%1 %2").arg(secondStart).arg(firstEnd)));
    QVERIFY(!m_link->busy());
}

void TestLink::pauseFromQueuedKeepsItsEnd()
{
    // A pause counted from the moment it was queued ends then, however long
    // the read before it took (as a switch command's wait from the click).
    QElapsedTimer t;
    t.start();
    qint64 readEnd = -1;
    qint64 pauseEnd = -1;
    auto read = ControllerLink::Request::blockRead(datamap::kMeasurementBlock);
    read.answer = [&](const ControllerLink::Read &) { readEnd = t.elapsed(); };
    auto pause = ControllerLink::Request::pause(400ms, true);
    pause.answer = [&](const ControllerLink::Read &r) {
        QCOMPARE(int(r.outcome), int(Outcome::Good));
        pauseEnd = t.elapsed();
    };
    m_link->submit(std::move(read));
    m_link->submit(std::move(pause));
    QTRY_VERIFY_WITH_TIMEOUT(pauseEnd >= 0, 2000);
    QVERIFY2(readEnd >= datamap::kMeasurementBlock.window.count() - 5, qPrintable(QString::number(readEnd)));
    QVERIFY2(pauseEnd >= 395 && pauseEnd < 400 + 80, qPrintable(QString::number(pauseEnd)));
}

void TestLink::withdrawTakesOnlyTheOwnersQueued()
{
    int mine = 0;
    int theirs = 0;
    QList<Outcome> mineOutcomes;
    const int owner = 0;
    for (int i = 0; i < 3; ++i) {
        auto r = ControllerLink::Request::blockRead(datamap::kDelayBlock);
        r.owner = &owner;
        r.answer = [&](const ControllerLink::Read &read) {
            ++mine;
            mineOutcomes << read.outcome;
        };
        m_link->submit(std::move(r));
    }
    auto other = ControllerLink::Request::blockRead(datamap::kStatusBlock);
    other.answer = [&](const ControllerLink::Read &read) {
        ++theirs;
        QCOMPARE(int(read.outcome), int(Outcome::Good));
    };
    m_link->submit(std::move(other));
    // Once the first of them is under way the rest go.
    QTRY_VERIFY(!m_port->requests().isEmpty());
    m_link->withdraw(&owner);
    QTRY_COMPARE_WITH_TIMEOUT(theirs, 1, 2000);
    QCOMPARE(mine, 3);
    // The one under way ran to its end; the two queued were told at once.
    QCOMPARE(mineOutcomes.count(Outcome::Good), 1);
    QCOMPARE(mineOutcomes.count(Outcome::Cancelled), 2);
    QCOMPARE(requestsSeen(),
             (QList<QByteArray>{RequestFrame::blockRead(quint8(datamap::kDelayBlock.number)).encode(),
                                RequestFrame::blockRead(quint8(datamap::kStatusBlock.number)).encode()}));
}

void TestLink::cancelEndsRunningAndQueued()
{
    // A read waiting in its window and a long pause queued after it: a
    // cancel answers both at once, sends nothing more, and the link takes
    // exchanges again afterwards.
    QList<Outcome> outcomes;
    auto read = ControllerLink::Request::blockRead(datamap::kMeasurementBlock);
    read.answer = [&](const ControllerLink::Read &r) { outcomes << r.outcome; };
    auto pause = ControllerLink::Request::pause(5000ms);
    pause.answer = [&](const ControllerLink::Read &r) { outcomes << r.outcome; };
    auto write = ControllerLink::Request::registerWrite(1000, 1);
    write.answer = [&](const ControllerLink::Read &r) { outcomes << r.outcome; };
    m_link->submit(std::move(read));
    m_link->submit(std::move(pause));
    m_link->submit(std::move(write));
    QTimer::singleShot(50, this, [&] { m_link->cancel(); });
    QElapsedTimer t;
    t.start();
    QTRY_COMPARE(outcomes.size(), 3);
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    for (Outcome o : outcomes)
        QCOMPARE(int(o), int(Outcome::Cancelled));
    QVERIFY(!m_link->busy());
    QTest::qWait(300);
    QCOMPARE(requestsSeen(), QList<QByteArray>{QByteArray::fromHex("010300000000CA45")});
    QCOMPARE(awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock)).reply.size(),
             24);
}

// Supplies a main with a QCoreApplication and no GUI, which is enough for the timers and event
// handling the link needs.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
