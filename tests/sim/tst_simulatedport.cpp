// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "controllerlink.h"
#include "controllermodel.h"
#include "crc.h"
#include "datamap.h"
#include "portselection.h"
#include "registerseries.h"
#include "requestframe.h"
#include "simulatedport.h"

#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using std::chrono::milliseconds;

// The in-process port: the SerialPort contract, the line's pacing and
// framing, faults as the tool meets them, and the controller link on top.
class TestSimulatedPort : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function and each data row, so a
    // fault, an unplug or a log entry left by one case cannot reach the next.
    void init();
    void cleanup();

    void openPorts_data();
    void openPorts();
    void probeListsUsablePorts();
    void closedPortFails();
    void pacedReply();
    void requestsQueueBehindEachOther();
    void fastReply();
    void discardOutputDropsUnsentBytes();
    void discardInputDropsWaitingBytes();
    void fragmentThenRequest();
    void runTogetherRequestsGetSilence();
    void otherLineSettingsGetSilence();
    void unplugAndReplug();
    void unplugLosesReplyInFlight();
    void lateReply_data();
    void lateReply();
    void trickle();
    void goneFault();
    void linkReadsEveryBlock_data();
    void linkReadsEveryBlock();
    void linkSeesFaults_data();
    void linkSeesFaults();
    void linkWritesRegisterAndCoil();

private:
    // Returns what has arrived once `count` bytes wait, or whatever is there when the time is up.
    // The result can be shorter or longer than `count`, so callers compare its size.
    QByteArray waitForBytes(int count, int timeoutMs = 2000);

    // Owned by the fixture: made in init(), deleted in cleanup(), which also runs after a failed
    // check. Null between tests.
    SimulatedPort *m_port = nullptr;
};

// The read request for block 0, as used by most tests here: 01 03 00 00 00 00 CA 45, eight bytes
// with the CRC at the end. Its regular answer has 24 bytes.
static QByteArray read0()
{
    return RequestFrame::blockRead(0).encode();
}

void TestSimulatedPort::init()
{
    m_port = new SimulatedPort;
    m_port->model().setFrozen(true);
}

void TestSimulatedPort::cleanup()
{
    delete m_port;
    m_port = nullptr;
}

QByteArray TestSimulatedPort::waitForBytes(int count, int timeoutMs)
{
    // Blocks in the dispatcher like the link's waits; the ticks only bound the wait.
    QDeadlineTimer deadline(timeoutMs);
    // WaitForMoreEvents sleeps until something happens. With a silent controller no event would
    // come, the loop condition would not be tested again and the deadline would pass unnoticed;
    // the tick wakes it every 5 ms.
    QTimer tick;
    tick.start(5);
    while (m_port->BytesWaiting() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Takes the whole input buffer, not just `count` bytes, so surplus bytes make a caller's size
    // check fail too. On a closed port BytesWaiting() is -1, the loop runs to the deadline and the
    // result is empty.
    return m_port->ReadAll();
}

// The rows fit the ports set up in openPorts(): 1, 3 and 12 are present and 3 is in use. A row
// with another number stands for a port that is not there.
void TestSimulatedPort::openPorts_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("opens");
    QTest::newRow("COM1") << 1 << true;
    QTest::newRow("COM3, in use") << 3 << false;
    QTest::newRow("COM12") << 12 << true;
    QTest::newRow("COM2, missing") << 2 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("18") << 18 << false;
}

void TestSimulatedPort::openPorts()
{
    QFETCH(int, n);
    QFETCH(bool, opens);
    m_port->setPresentPorts({1, 3, 12});
    m_port->setPortsInUse({3});
    QCOMPARE(m_port->Open(n), opens);
    QCOMPARE(m_port->IsOpen(), opens);
    // openPort() gives 0 when nothing is open, and BytesWaiting() tells the two states apart as
    // well: 0 is an open port with an empty buffer, -1 a closed one.
    QCOMPARE(m_port->openPort(), opens ? n : 0);
    QCOMPARE(m_port->BytesWaiting(), opens ? 0 : -1);
    // Close() is called for the failed rows too: closing a port that never opened has to be
    // harmless.
    m_port->Close();
    QVERIFY(!m_port->IsOpen());
}

void TestSimulatedPort::probeListsUsablePorts()
{
    m_port->setPresentPorts({1, 3, 12, 17});
    m_port->setPortsInUse({17});
    // Port 17 is present but in use, so the probe leaves it out. The probe tries ports on this
    // same object, hence the check that it leaves the port closed afterwards.
    QCOMPARE(portselection::probe(*m_port), (QList<int>{1, 3, 12}));
    QVERIFY(!m_port->IsOpen());
    QVERIFY(portselection::openWithLineSettings(*m_port, 3));
    QCOMPARE(m_port->openPort(), 3);
    QCOMPARE(m_port->settings(), QStringLiteral("9600,n,8,2"));
}

// A closed port refuses each operation by its return value. Configure() gets valid settings at
// first, so that only the closed state can be the reason; after Open() the bad parity letter x is
// the only reason left.
void TestSimulatedPort::closedPortFails()
{
    QVERIFY(!m_port->Write(read0()));
    QCOMPARE(m_port->BytesWaiting(), qint64(-1));
    QVERIFY(m_port->ReadAll().isEmpty());
    QVERIFY(!m_port->DiscardInput());
    QVERIFY(!m_port->DiscardOutput());
    QVERIFY(!m_port->Configure(QStringLiteral("9600,n,8,2")));

    QVERIFY(m_port->Open(1));
    QVERIFY(!m_port->Configure(QStringLiteral("9600,x,8,2")));
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
}

void TestSimulatedPort::pacedReply()
{
    QVERIFY(m_port->Open(1));
    QSignalSpy received(m_port, &SimulatedPort::requestReceived);
    QSignalSpy sent(m_port, &SimulatedPort::replySent);
    QElapsedTimer sinceWrite;
    // Two clocks are in use. clockMs() is on the scale of the port's own log and gives the line
    // times; sinceWrite measures when this test really had the bytes, which includes delays of the
    // event loop.
    const qint64 writtenAt = m_port->clockMs();
    sinceWrite.start();
    QVERIFY(m_port->Write(read0()));
    QCOMPARE(m_port->BytesWaiting(), 0); // nothing comes back at once

    const QByteArray reply = waitForBytes(24);
    const qint64 complete = sinceWrite.elapsed();
    // One byte at 9600,n,8,2 takes 11 bits (start, eight data, two stop), that is 11 / 9600 s or
    // about 1.146 ms. 9.2 + 1 + 27.5 gives 37.7 ms, and 37 is the lower limit because elapsed()
    // counts whole milliseconds.
    QCOMPARE(reply.size(), 24);
    QVERIFY(crc::replyGood(reply));
    // 8 bytes out (9.2 ms), 1 ms turnaround, 24 bytes back (27.5 ms). Bytes
    // never come early; a loaded machine may deliver them late.
    QVERIFY2(complete >= 37, qPrintable(QString::number(complete)));
    QVERIFY2(complete < 37 + 200, qPrintable(QString::number(complete)));

    // The log keeps the line times themselves.
    QCOMPARE(m_port->requests().size(), 1);
    QCOMPARE(m_port->requests().at(0).bytes, read0());
    const qint64 in = m_port->requests().at(0).ms;
    // Request entries are stamped when their last byte is through: 8 x 1.146 = 9.2 ms after the
    // write. The limits leave one millisecond or so for rounding at both ends.
    QVERIFY2(in - writtenAt >= 8 && in - writtenAt <= 10, qPrintable(QString::number(in - writtenAt)));
    QCOMPARE(m_port->replies().size(), 1);
    const SimulatedPort::Frame out = m_port->replies().at(0);
    QCOMPARE(out.bytes, reply);
    QVERIFY2(out.startMs - in >= 1 && out.startMs - in <= 3, qPrintable(QString::number(out.startMs - in)));
    // A reply has two stamps, startMs for the start and ms for the end of the frame. Turnaround
    // plus 24 bytes is 1 + 27.5 = 28.5 ms after the request.
    QVERIFY2(out.ms - in >= 27 && out.ms - in <= 30, qPrintable(QString::number(out.ms - in)));

    // The signals must carry the same bytes and times as the log, so that a listener can trace the
    // line without reading the lists.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), read0());
    QCOMPARE(received.at(0).at(1).toLongLong(), in);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), reply);
    QCOMPARE(sent.at(0).at(1).toLongLong(), out.ms);
}

void TestSimulatedPort::requestsQueueBehindEachOther()
{
    QVERIFY(m_port->Open(1));
    const QByteArray read1 = RequestFrame::blockRead(1).encode();
    QVERIFY(m_port->Write(read0()));
    // Written with no pause after the first request, so 16 bytes leave in one run. Since the first
    // eight form a whole request, the controller still splits them correctly; compare
    // runTogetherRequestsGetSilence(), where the count is off.
    QVERIFY(m_port->Write(read1));
    // 24 bytes for block 0 and 16 for block 1, cut at 24 below to check each CRC by itself.
    const QByteArray both = waitForBytes(40);
    QCOMPARE(both.size(), 40);
    QVERIFY(crc::replyGood(both.left(24)));
    QVERIFY(crc::replyGood(both.mid(24)));

    const auto requests = m_port->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).bytes, read1);
    const qint64 gap = requests.at(1).ms - requests.at(0).ms;
    QVERIFY2(gap >= 8 && gap <= 10, qPrintable(QString::number(gap))); // one request's line time
    const auto replies = m_port->replies();
    QCOMPARE(replies.size(), 2);
    // The second answer waits for the first to be through.
    QVERIFY(replies.at(1).startMs >= replies.at(0).ms);
    const qint64 second = replies.at(1).ms - replies.at(0).ms;
    // The 16 bytes of the second answer take 18.3 ms, with 1 ms turnaround about 19.3 ms after the
    // end of the first.
    QVERIFY2(second >= 17 && second <= 20, qPrintable(QString::number(second)));
}

// Fast mode drops the line times but not the order of events: Write() still returns before an
// answer exists, so code that expects replies from the event loop behaves the same. The log shows
// at most 1 ms where a paced reply needs about 28.
void TestSimulatedPort::fastReply()
{
    m_port->setFast(true);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(read0()));
    QCOMPARE(m_port->BytesWaiting(), 0); // still delivered from the event loop
    QCOMPARE(waitForBytes(24).size(), 24);
    const qint64 span = m_port->replies().at(0).ms - m_port->requests().at(0).ms;
    QVERIFY2(span <= 1, qPrintable(QString::number(span)));
}

void TestSimulatedPort::discardOutputDropsUnsentBytes()
{
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(read0()));
    // No event has run since Write(), so the request is still waiting to go out and can be dropped
    // whole. The 11 bytes that follow answer block 2; had block 0 gone out as well, the request
    // log would show two entries.
    QVERIFY(m_port->DiscardOutput());
    const QByteArray read2 = RequestFrame::blockRead(2).encode();
    QVERIFY(m_port->Write(read2));
    QCOMPARE(waitForBytes(11).size(), 11);
    QCOMPARE(m_port->requests().size(), 1);
    QCOMPARE(m_port->requests().at(0).bytes, read2);
}

void TestSimulatedPort::discardInputDropsWaitingBytes()
{
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(read0()));
    // Waits for the complete answer first. Discarding while bytes are still on the line would let
    // the rest arrive afterwards and spoil the check for zero.
    QTRY_COMPARE(m_port->BytesWaiting(), 24);
    QVERIFY(m_port->DiscardInput());
    QCOMPARE(m_port->BytesWaiting(), 0);
    QVERIFY(m_port->ReadAll().isEmpty());
}

// A pause ends a frame. The five bytes are logged as a fragment, not as a request, and the next
// write starts afresh; without that the first eight bytes would mix the piece with read0() and the
// request would get no answer.
void TestSimulatedPort::fragmentThenRequest()
{
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(QByteArray::fromHex("0103000000")));
    // After a pause of more than 5 ms the controller drops the piece.
    QTRY_COMPARE(m_port->fragments().size(), 1);
    QCOMPARE(m_port->fragments().at(0).bytes, QByteArray::fromHex("0103000000"));
    QVERIFY(m_port->Write(read0()));
    QCOMPARE(waitForBytes(24).size(), 24);
    QCOMPARE(m_port->requests().size(), 1);
}

void TestSimulatedPort::runTogetherRequestsGetSilence()
{
    QVERIFY(m_port->Open(1));
    // Three stray bytes straight in front of a request: the first eight bytes
    // on the line mix both and fail their CRC, the rest is a fragment.
    QVERIFY(m_port->Write(QByteArray::fromHex("AABBCC")));
    QVERIFY(m_port->Write(read0()));
    QTRY_COMPARE(m_port->fragments().size(), 1);
    // The log of requests takes each group of eight bytes, also one with a bad CRC. Here 3 + 8 =
    // 11 bytes give AA BB CC 01 03 00 00 00 as a request and leave 00 CA 45.
    QCOMPARE(m_port->requests().size(), 1);
    QCOMPARE(m_port->requests().at(0).bytes, QByteArray::fromHex("AABBCC0103000000"));
    QCOMPARE(m_port->fragments().at(0).bytes, QByteArray::fromHex("00CA45"));
    QVERIFY(m_port->replies().isEmpty());
    QCOMPARE(m_port->BytesWaiting(), 0);
}

void TestSimulatedPort::otherLineSettingsGetSilence()
{
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QStringLiteral("4800,n,8,2")));
    QVERIFY(m_port->Write(read0()));
    // Switched back at once, before the bytes could leave. The first request is still lost, so the
    // settings at the time of Write() count, not those at the time of sending.
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    const QByteArray read1 = RequestFrame::blockRead(1).encode();
    QVERIFY(m_port->Write(read1));
    QCOMPARE(waitForBytes(16).size(), 16);
    QCOMPARE(m_port->requests().size(), 1);
    QCOMPARE(m_port->requests().at(0).bytes, read1);
}

void TestSimulatedPort::unplugAndReplug()
{
    QVERIFY(m_port->Open(1));
    QSignalSpy failed(m_port, &SerialPort::failed);
    m_port->unplug();
    QCOMPARE(failed.size(), 1);
    QVERIFY(m_port->isUnplugged());
    QVERIFY(!m_port->IsOpen());
    QCOMPARE(m_port->BytesWaiting(), qint64(-1));
    QVERIFY(!m_port->Write(read0()));
    QVERIFY(!m_port->Open(1));
    // A second unplug() of an absent port must stay quiet; listeners would otherwise handle the
    // same loss twice.
    m_port->unplug();
    QCOMPARE(failed.size(), 1); // reported once

    m_port->replug();
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(read0()));
    QCOMPARE(waitForBytes(24).size(), 24);
    QCOMPARE(failed.size(), 1);
}

void TestSimulatedPort::unplugLosesReplyInFlight()
{
    QVERIFY(m_port->Open(1));
    QSignalSpy sent(m_port, &SimulatedPort::replySent);
    // Sender and receiver are the same object in one thread, so unplug() runs directly inside the
    // signal: after the request has arrived and before its answer is through.
    connect(m_port, &SimulatedPort::requestReceived, m_port, &SimulatedPort::unplug);
    QVERIFY(m_port->Write(read0()));
    // The controller answers into a line nobody is on.
    QVERIFY(sent.wait(1000));
    QVERIFY(!m_port->IsOpen());
    m_port->replug();
    QVERIFY(m_port->Open(1));
    // The answer was sent while the port was gone. Opening again must start with an empty buffer,
    // or the old reply could be taken for the answer to a new request.
    QCOMPARE(m_port->BytesWaiting(), 0);
}

void TestSimulatedPort::lateReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("delay");
    QTest::newRow("read") << read0() << 450;
    QTest::newRow("register write") << RequestFrame::registerWrite(1006, 9).encode() << 550;
}

void TestSimulatedPort::lateReply()
{
    QFETCH(QByteArray, request);
    QFETCH(int, delay);
    m_port->model().addFault(Fault::Late);
    QVERIFY(m_port->Open(1));
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    QVERIFY(m_port->Write(request));
    // Byte 1 is the function code. A read (3) is answered by the 24 bytes of block 0; the register
    // write is answered by its 8-byte echo.
    const int length = request.at(1) == 3 ? 24 : 8;
    QCOMPARE(waitForBytes(length, 3000).size(), length);
    QVERIFY(sinceWrite.elapsed() >= delay);
    // Measured in the log from the end of the request to the start of the reply, which keeps
    // machine load out of it and allows the narrow limit of 2 ms.
    const qint64 start = m_port->replies().at(0).startMs - m_port->requests().at(0).ms;
    QVERIFY2(start >= delay && start <= delay + 2, qPrintable(QString::number(start)));
}

void TestSimulatedPort::trickle()
{
    m_port->model().addFault(Fault::Trickle, Kind::Block0, 1);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Write(read0()));
    QTRY_VERIFY(m_port->BytesWaiting() > 0);
    // Some bytes but not all of them: the frame comes in pieces. A delayed answer sent in one go
    // would not show this state for long.
    QVERIFY(m_port->BytesWaiting() < 24);
    QCOMPARE(waitForBytes(24, 3000).size(), 24);
    const SimulatedPort::Frame out = m_port->replies().at(0);
    const qint64 span = out.ms - m_port->requests().at(0).ms;
    QVERIFY2(span > 400, qPrintable(QString::number(span))); // outlasts the read window
}

void TestSimulatedPort::goneFault()
{
    // The fault is bound to coil commands, so the read before it is served as usual and proves
    // that the port worked until then.
    m_port->model().addFault(Fault::Gone, Kind::Coil);
    QVERIFY(m_port->Open(1));
    QSignalSpy failed(m_port, &SerialPort::failed);
    QVERIFY(m_port->Write(read0()));
    QCOMPARE(waitForBytes(24).size(), 24);
    QVERIFY(m_port->Write(RequestFrame::coilCommand(2003).encode()));
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!m_port->IsOpen());
    QVERIFY(!m_port->Open(1));
    // The command reached the controller before the line went.
    QCOMPARE(m_port->model().coilActions(), (QList<quint16>{2003}));
    // The one reply is that of the read; the coil command, though carried out, gets no echo.
    QVERIFY(m_port->replies().size() == 1);
}

void TestSimulatedPort::linkReadsEveryBlock_data()
{
    QTest::addColumn<int>("block");
    // The block number serves as the index into kBlocks in the test itself, so the table has to
    // stay in order of number. The comparison of the request bytes at the end shows it if it does
    // not.
    for (const auto &b : datamap::kBlocks)
        QTest::newRow(qPrintable(QStringLiteral("block %1").arg(b.number))) << int(b.number);
}

void TestSimulatedPort::linkReadsEveryBlock()
{
    QFETCH(int, block);
    m_port->model().setFrozen(false);
    QVERIFY(portselection::openWithLineSettings(*m_port, 1));
    ControllerLink link(*m_port);
    const datamap::BlockInfo info = datamap::kBlocks[block];
    QElapsedTimer t;
    t.start();
    const QByteArray reply = awaitlink::run(link, ControllerLink::Request::blockRead(info)).reply;
    QCOMPARE(reply.size(), info.replyLength);
    QVERIFY(crc::replyGood(reply));
    // The reply is looked at when the window closes, however early it came.
    QVERIFY(t.elapsed() >= info.window.count());
    QCOMPARE(m_port->requests().size(), 1);
    QCOMPARE(m_port->requests().at(0).bytes, RequestFrame::blockRead(quint8(block)).encode());
}

void TestSimulatedPort::linkSeesFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("silent") << int(Fault::Silent);
    QTest::newRow("bad crc") << int(Fault::BadCrc);
    QTest::newRow("swapped crc") << int(Fault::SwappedCrc);
    QTest::newRow("short") << int(Fault::Short);
    QTest::newRow("long") << int(Fault::Long);
    QTest::newRow("wrong data byte") << int(Fault::WrongEcho);
    QTest::newRow("late") << int(Fault::Late);
    QTest::newRow("trickle") << int(Fault::Trickle);
}

void TestSimulatedPort::linkSeesFaults()
{
    // Every fault on a read is no reply for the tool; the next read is fine.
    QFETCH(int, fault);
    QVERIFY(portselection::openWithLineSettings(*m_port, 1));
    // The count of 1 uses the fault up on the first read; the second read of the same block must
    // then succeed.
    m_port->model().addFault(Fault(fault), Kind::Block1, 1);
    ControllerLink link(*m_port);
    QVERIFY(awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kStatusBlock)).reply.isEmpty());
    // Let a late or trickling answer finish before the next read.
    QTRY_COMPARE_WITH_TIMEOUT(m_port->replies().size(), fault == int(Fault::Silent) ? 0 : 1, 3000);
    const QByteArray reply = awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kStatusBlock)).reply;
    QCOMPARE(reply.size(), 16);
    QCOMPARE(datamap::decodeStatus(reply).SoftwareVersion, quint8(12));
}

void TestSimulatedPort::linkWritesRegisterAndCoil()
{
    QVERIFY(portselection::openWithLineSettings(*m_port, 1));
    ControllerLink link(*m_port);
    RegisterSeries series(link);
    QCOMPARE(int(awaitlink::outcome([&](QObject *context, const RegisterSeries::Done &done) {
                 series.write(QStringLiteral("250"), datamap::kRegOverVoltage, {}, context, done);
             })),
             int(ControllerLink::Outcome::Good));
    QCOMPARE(m_port->model().registerValue(datamap::kRegOverVoltage), quint16(250));

    QElapsedTimer t;
    t.start();
    QCOMPARE(int(awaitlink::run(link, ControllerLink::Request::coilCommand(0x07D3)).outcome),
             int(ControllerLink::Outcome::Good));
    // Ends on the echo, with the 500 ms window still open.
    QVERIFY(link.findChild<QTimer *>(QStringLiteral("Rxd_Timer"))->isActive());
    QVERIFY2(t.elapsed() < 450, qPrintable(QString::number(t.elapsed())));
    // Coil 0x07D3 is 2003, the command that switches the model to manual mode. The echo alone
    // would not show that it was carried out.
    QCOMPARE(m_port->model().status().ManualMode, quint8(1));

    // An echo with a wrong last byte, three times: the write gives up.
    m_port->model().addFault(Fault::WrongEcho, Kind::Register);
    QCOMPARE(int(awaitlink::outcome([&](QObject *context, const RegisterSeries::Done &done) {
                 series.write(QStringLiteral("240"), datamap::kRegOverVoltage, {}, context, done);
             })),
             int(ControllerLink::Outcome::Cancelled));
    // One write of 250 and three attempts at 240. The model logs the attempts although their
    // echoes were bad: the fault spoils the answer, not the request.
    QCOMPARE(m_port->model().registerWrites().size(), 4);
}

QTEST_GUILESS_MAIN(TestSimulatedPort)
#include "tst_simulatedport.moc"
