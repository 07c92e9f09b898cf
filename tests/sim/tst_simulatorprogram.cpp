// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "controllerlink.h"
#include "crc.h"
#include "datamap.h"
#include "lastrequest.h"
#include "registerseries.h"
#include "requestframe.h"
#include "systemserialport.h"

#include <QtTest>

#include <csignal>
#include <sys/types.h>

using std::chrono::milliseconds;

// ksw560m-sim as a separate process on a pty, talked to through the tool's
// own serial port and controller link.
class TestSimulatorProgram : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and data row, also when a check failed halfway, so that no simulator
    // process outlives its test.
    void cleanup();
    void options_data();
    void options();
    void servesPty();
    void goneFault();

private:
    void start(const QStringList &arguments);
    void stop();
    // Entry 0 is the PORT line; the traced frames follow from entry 1 on, which is why later
    // checks ask for an index above 0.
    QStringList lines() const { return QString::fromLatin1(m_out).split(u'\n', Qt::SkipEmptyParts); }
    // Finds the first line from `from` on that contains `frame`, or gives -1. The index counts in
    // lines(), so index + 1 is the next frame on the trace.
    int lineIndex(const QString &frame, int from = 0) const;

    QProcess *m_sim = nullptr;
    QByteArray m_out;
    QString m_path;
};

// Starts the simulator and takes the pty's path from its first line. A failed check returns from
// this method only, so callers have to ask QTest::currentTestFailed() before they use m_path.
void TestSimulatorProgram::start(const QStringList &arguments)
{
    m_out.clear();
    m_path.clear();
    m_sim = new QProcess(this);
    // Collects the output while the event loop runs; QTRY_VERIFY_WITH_TIMEOUT keeps it running.
    // Waiting for the newline makes sure that the PORT line is complete and the path is not cut
    // short.
    connect(m_sim, &QProcess::readyReadStandardOutput, this, [this] { m_out += m_sim->readAllStandardOutput(); });
    m_sim->start(QStringLiteral(KSW560M_SIM_PATH), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(m_out.contains('\n'), 10000);
    const QString first = lines().value(0);
    QVERIFY2(first.startsWith(QStringLiteral("PORT /")), qPrintable(first));
    // Skips "PORT " with its five characters: "PORT /dev/pts/3" gives "/dev/pts/3".
    m_path = first.mid(5);
}

// The orderly end, with checks: on SIGTERM the simulator has to finish by itself with code 0. A
// process that the signal simply killed would be reported as CrashExit.
void TestSimulatorProgram::stop()
{
    if (!m_sim)
        return;
    if (m_sim->state() != QProcess::NotRunning) {
        // Only the process this test started, by its id.
        ::kill(pid_t(m_sim->processId()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->state(), QProcess::NotRunning, 10000);
    }
    QCOMPARE(m_sim->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_sim->exitCode(), 0);
}

void TestSimulatorProgram::cleanup()
{
    if (m_sim && m_sim->state() != QProcess::NotRunning) {
        // Reached with a running process when a test returned early. It is killed without checks,
        // since the test has its result already.
        m_sim->kill();
        m_sim->waitForFinished(5000);
    }
    delete m_sim;
    m_sim = nullptr;
}

int TestSimulatorProgram::lineIndex(const QString &frame, int from) const
{
    const QStringList all = lines();
    for (int i = from; i < all.size(); ++i) {
        if (all.at(i).contains(frame))
            return i;
    }
    return -1;
}

// Code 2 stands for a wrong command line, 0 for the help. `mentions` lists words the output must
// contain; with an empty list the exit code is checked, along with the absence of a PORT line.
void TestSimulatorProgram::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("mentions");
    // clang-format off
    const QStringList everyOption{"--pty",   "--device", "--trace",       "--fast",     "--frozen",
                                  "--fault", "--fault-on", "--fault-count", "silent",   "bad-crc",
                                  "swapped-crc", "short", "long",          "wrong-echo", "late",
                                  "trickle", "gone",     "echo",          "wrong-speed", "noise",  "block0",        "block4",     "coil",
                                  "register", "any",     "RX|TX"};
    // clang-format on
    // clang-format off
    QTest::newRow("help") << QStringList{"--help"} << 0 << everyOption;
    QTest::newRow("no line") << QStringList{"--trace"} << 2 << QStringList{"--pty"};
    QTest::newRow("both lines") << QStringList{"--pty", "--device", "/dev/null"} << 2 << QStringList{};
    QTest::newRow("unknown fault") << QStringList{"--pty", "--fault", "noisy"} << 2 << QStringList{"noisy"};
    QTest::newRow("unknown request kind") << QStringList{"--pty", "--fault", "late", "--fault-on", "block5"} << 2
                                          << QStringList{"block5"};
    QTest::newRow("fault-on without fault") << QStringList{"--pty", "--fault-on", "coil"} << 2 << QStringList{};
    QTest::newRow("bad count") << QStringList{"--pty", "--fault", "late", "--fault-count", "0"} << 2
                               << QStringList{};
    // clang-format on
}

void TestSimulatorProgram::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, mentions);
    m_sim = new QProcess(this);
    m_sim->start(QStringLiteral(KSW560M_SIM_PATH), arguments);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->state(), QProcess::NotRunning, 10000);
    QCOMPARE(m_sim->exitCode(), exitCode);
    // Standard output comes first in the joined text. A PORT line printed before an error message
    // would therefore still be at the start and be caught by the last check.
    const QString output = QString::fromLocal8Bit(m_sim->readAllStandardOutput() + m_sim->readAllStandardError());
    for (const QString &word : mentions)
        QVERIFY2(output.contains(word), qPrintable(word));
    if (exitCode != 0)
        QVERIFY(!output.startsWith(QStringLiteral("PORT")));
}

void TestSimulatorProgram::servesPty()
{
    start({"--pty", "--trace"});
    if (QTest::currentTestFailed())
        return;

    // The list holds one path, so port number 1 is the simulator's pty.
    SystemSerialPort port({m_path});
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    QVERIFY(port.DiscardInput());
    ControllerLink link(port);

    const QByteArray block0 =
        awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock)).reply;
    QCOMPARE(block0.size(), 24);
    QVERIFY(crc::replyGood(block0));
    const auto m = datamap::decodeMeasurement(block0);
    QCOMPARE(m.decoded, int(datamap::MeasurementBlock::FieldCount));
    // Plausible values instead of exact ones: the simulator runs without --frozen here, so the
    // readings may move.
    for (int v : m.value)
        QVERIFY2(v > 200 && v < 260, qPrintable(QString::number(v)));

    // The same request with its CRC as a standard Modbus master sends it.
    QVERIFY(port.DiscardInput());
    QVERIFY(port.Write(QByteArray::fromHex("01030000000045CA")));
    // Nothing is sent in this step; the link just lets a full read window pass. Checking for 0
    // bytes at once would prove nothing, as a good answer takes tens of milliseconds as well.
    awaitlink::run(link, ControllerLink::Request::pause(datamap::kMeasurementBlock.window));
    QCOMPARE(port.BytesWaiting(), 0);

    RegisterSeries series(link);
    const LastRequest last(link);
    QCOMPARE(int(awaitlink::outcome([&](QObject *context, const RegisterSeries::Done &done) {
                 series.write(QStringLiteral("250"), datamap::kRegOverVoltage, {}, context, done);
             })),
             int(ControllerLink::Outcome::Good));
    const QByteArray written = RequestFrame::registerWrite(datamap::kRegOverVoltage, 250).encode();
    QCOMPARE(last.bytes(), written);

    // The echo ends the attempt long before its 500 ms window.
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(awaitlink::run(link, ControllerLink::Request::coilCommand(0x07D2)).outcome),
             int(ControllerLink::Outcome::Good));
    const qint64 elapsed = t.elapsed();
    QVERIFY(link.findChild<QTimer *>(QStringLiteral("Rxd_Timer"))->isActive());
    QVERIFY2(elapsed < 400, qPrintable(QString::number(elapsed)));

    // The tool closes the slave and opens it again: the simulator stays.
    port.Close();
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    const QByteArray block4 =
        awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kParameterBlock)).reply;
    QCOMPARE(block4.size(), 17);
    // The 250 written before the port was closed is still there, so the same controller goes on
    // behind the reopened pty. A field that was not decoded gives -1 and fails the check.
    QCOMPARE(datamap::decodeParameter(block4).OverVoltage.value_or(-1), 250);

    // Every frame traced, in order: "<ms> RX|TX <HEX HEX ...>".
    const QString coil = QStringLiteral("01 05 07 D2 00 01 47 AD");
    // The trace comes through the child's standard output, not through the pty, and may lag behind
    // the replies. The test waits for the coil's echo before it looks at the lines.
    QTRY_VERIFY(lineIndex(QStringLiteral("TX ") + coil) > 0);
    const QRegularExpression format(QStringLiteral("^\\d+ (RX|TX)( [0-9A-F]{2})+$"));
    const QStringList all = lines();
    for (int i = 1; i < all.size(); ++i)
        QVERIFY2(format.match(all.at(i)).hasMatch(), qPrintable(all.at(i)));

    const int rx0 = lineIndex(QStringLiteral("RX 01 03 00 00 00 00 CA 45"));
    QVERIFY(rx0 > 0);
    // The line right after the request must be its answer, with exactly the bytes the tool
    // received.
    QVERIFY(all.at(rx0 + 1).contains(QStringLiteral(" TX ") + block0.toHex(' ').toUpper()));
    const qint64 rxMs = all.at(rx0).section(u' ', 0, 0).toLongLong();
    const qint64 txMs = all.at(rx0 + 1).section(u' ', 0, 0).toLongLong();
    // Request line time, turnaround and 24 bytes at 9600 8N2: about 38 ms.
    QVERIFY2(txMs - rxMs >= 36 && txMs - rxMs < 200, qPrintable(QString::number(txMs - rxMs)));

    const int swapped = lineIndex(QStringLiteral("RX 01 03 00 00 00 00 45 CA"));
    QVERIFY(swapped > rx0);
    QVERIFY(all.at(swapped + 1).contains(QStringLiteral(" RX "))); // no answer
    const QString writeHex = QString::fromLatin1(written.toHex(' ').toUpper());
    const int rxWrite = lineIndex(QStringLiteral("RX ") + writeHex);
    QVERIFY(rxWrite > swapped);
    // A register write is answered by its own bytes, so the RX and TX lines differ in stamp and
    // direction alone.
    QVERIFY(all.at(rxWrite + 1).endsWith(QStringLiteral("TX ") + writeHex));
    QVERIFY(lineIndex(QStringLiteral("RX ") + coil) > rxWrite);
    QVERIFY(lineIndex(QStringLiteral("TX 01 03 09"), rxWrite) > 0);

    port.Close();
    stop();
}

void TestSimulatorProgram::goneFault()
{
    start({"--pty", "--fault", "gone", "--fault-on", "block1"});
    if (QTest::currentTestFailed())
        return;

    SystemSerialPort port({m_path});
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    QSignalSpy failed(&port, &SerialPort::failed);
    ControllerLink link(port);
    // A read of another block first: the fault is set for block 1, so this one must still be
    // answered in full with 11 bytes.
    QCOMPARE(awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kDelayBlock)).reply.size(), 11);
    QVERIFY(awaitlink::run(link, ControllerLink::Request::blockRead(datamap::kStatusBlock)).reply.isEmpty());

    // The device vanishes under the tool, which hears of it once, and the
    // simulator ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QVERIFY(!port.IsOpen());
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->state(), QProcess::NotRunning, 10000);
    QCOMPARE(m_sim->exitCode(), 0);
    // The path has to vanish with the process, as a pulled adapter's device would. Opening it
    // again then fails, and that failure must not be reported as a second loss.
    QVERIFY(!QFile::exists(m_path));
    QVERIFY(!port.Open(1));
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestSimulatorProgram)
#include "tst_simulatorprogram.moc"
