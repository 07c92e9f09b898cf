// SPDX-License-Identifier: MIT
#include "childprogram.h"
#include "configfile.h"
#include "datamap.h"
#include "requestframe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// ksw560m-cli as a script runs it: its output, its exit code and the frames
// the simulated controller saw, on a pty (and once over TCP).
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for each data row
    // too, so no row sees the settings, register values or frames another one left behind.
    void init();
    void cleanup();
    // Qt Test pairs a slot with its table by name: commands_data() fills the rows and commands()
    // runs once for each of them. Renaming one without the other leaves QFETCH with no data.
    void commands_data();
    void commands();
    void language_data();
    void language();
    void readOnceOverTcp();
    void writeParams_data();
    void writeParams();
    void corrections_data();
    void corrections();
    void faults_data();
    void faults();
    void usage_data();
    void usage();
    void noPort();
    void ctrlCEndsBetweenExchanges_data();
    void ctrlCEndsBetweenExchanges();
    void linksNoGui();
    void completion_data();
    void completion();

private:
    // What one finished run left. The defaults stand for a run that did not start, crashed or
    // hung: code -1 matches none of the exit codes the tests expect, so such a run fails at the
    // first comparison of the code.
    struct Run
    {
        int code = -1;
        QByteArray out;
        QByteArray err;
        qint64 ms = 0;
        // A line that is not a JSON object gives an empty object instead of being dropped, so a
        // caller can tell it from a good one. The piece after the last newline is empty and
        // skipped: two lines of output give two objects.
        QList<QJsonObject> objects() const
        {
            QList<QJsonObject> list;
            for (const QByteArray &line : out.split('\n')) {
                if (!line.isEmpty())
                    list << QJsonDocument::fromJson(line).object();
            }
            return list;
        }
    };
    // Runs the program to its end with input as its whole standard input. Entries of env have the
    // form NAME=value and override what environment() sets.
    Run cli(const QStringList &args, const QByteArray &input = {}, const QStringList &env = {});
    // The requests the simulator took since the last forget(), as hex.
    QStringList requests();
    static QString block(int n) { return hex(RequestFrame::blockRead(quint8(n)).encode()); }
    static QString reg(quint16 r, quint16 v) { return hex(RequestFrame::registerWrite(r, v).encode()); }
    static QString coil(quint16 c) { return hex(RequestFrame::coilCommand(c).encode()); }
    // Upper case without separators. The frames are compared as text with what the simulator
    // reports, so both sides need this one form.
    static QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); }
    QProcessEnvironment environment(const QStringList &extra) const;

    ChildProgram m_sim;
    // Where the running simulator listens. It must be set again after each startSimulator(), as
    // faults() and ctrlCEndsBetweenExchanges() do when they restart the simulator with a fault.
    QString m_port;
    // Held by pointer so that init() can make a new folder for each row; destroying the object
    // removes the folder with the settings and parameter files in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCli::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_port = m_sim.startSimulator({QStringLiteral("--pty"), QStringLiteral("--trace")});
    QVERIFY(!m_port.isEmpty());
}

void TestCli::cleanup()
{
    // This also runs when a failed check left the test function early, so a simulator restarted by
    // the test itself is stopped here as well.
    m_sim.stop();
    m_home.reset();
}

QProcessEnvironment TestCli::environment(const QStringList &extra) const
{
    // The access code's settings in a folder of the test's own; English unless told.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    // LC_ALL outranks LANG, and LANGUAGE outranks it for translations. Both have to go, or the
    // developer's own locale would decide the language and the rows of language() would test
    // nothing.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LANGUAGE"));
    // A code exported in the developer's shell would otherwise let the "no code" row of
    // corrections() write.
    env.remove(QStringLiteral("KSW560M_ACCESS_CODE"));
    // Applied last so that a test's entry wins over the lines above. Only the first equals sign
    // separates: "A=b=c" sets A to "b=c".
    for (const QString &e : extra)
        env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    return env;
}

TestCli::Run TestCli::cli(const QStringList &args, const QByteArray &input, const QStringList &env)
{
    QProcess p;
    p.setProcessEnvironment(environment(env));
    QElapsedTimer t;
    // Started before the process, so ms includes the program's start-up; faults() allows for that
    // in its limits.
    t.start();
    p.start(QStringLiteral(KSW560M_CLI_PATH), args);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    p.write(input);
    // Gives the program an end of file after the input. Without it a question or a code read from
    // standard input could wait for more until the time limit below. With empty input the end
    // comes at once, which is the "no answer" row of writeParams().
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        // The second wait collects the killed process before the QProcess goes out of scope. The
        // result keeps code -1.
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.ms = t.elapsed();
    // After a crash exitCode() means nothing, so the run is reported as -1 like one that never
    // started.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Takes the list and empties it, so a second call in the same test returns just the frames sent in
// between. writeParams() relies on this for its second run.
QStringList TestCli::requests()
{
    // qWait() runs the event loop, so output of the simulator that is still on its way can be read
    // before the list is taken.
    QTest::qWait(50); // the simulator's last trace line
    const QStringList rx = m_sim.received();
    m_sim.forget();
    return rx;
}

// Each command's output, exit code and frames on the line.
void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("output"); // texts the output holds
    QTest::addColumn<QStringList>("frames"); // the requests, in order
    using namespace datamap;
    // One poll of the controller as the read command does it: block 0, then 2, then 1. The order
    // matters, since the frames are compared as a list.
    const QStringList tick{block(0), block(2), block(1)};
    // clang-format off
    QTest::newRow("read") << QStringList{"read"}
        << QStringList{"Source I voltage A/B/C: ", "switch I closed: yes", "automatic: yes", "Software version: 1.2"} << tick;
    QTest::newRow("read --json") << QStringList{"read", "--json"}
        << QStringList{"\"ua_1\":", "\"source_1_normal\":true", "\"switch_2_closed\":false", "\"version\":1.2"} << tick;
    // Two samples are two full ticks on the line. The texts pin both ends of the header: time
    // comes first, and the newline after version shows that no column follows it.
    QTest::newRow("read --csv --count 2") << QStringList{"read", "--csv", "--count", "2"}
        << QStringList{"time,close_voltage_1,close_voltage_2,ua_1,", ",generator_start,version\n"} << tick + tick;
    QTest::newRow("params") << QStringList{"params"}
        << QStringList{"Source I abnormal delay: 5 s", "Over-voltage limit: 264 V", "AC system: 3 phase,4 wire",
                       "Priority: 1# main", "Corrections: 1A 220"} << QStringList{block(4), block(3)};
    QTest::newRow("params --json") << QStringList{"params", "--json"}
        << QStringList{"\"abnormal_1_delay\":5", "\"under_voltage\":172", "\"priority\":3", "\"correction_2c\":220"}
        << QStringList{block(4), block(3)};
    QTest::newRow("corrections") << QStringList{"corrections", "--json"}
        << QStringList{"\"correction_1a\":220"} << QStringList{block(3)};
    // The coil command goes out once and the first poll already shows the change, so one tick
    // follows it.
    QTest::newRow("switch manual") << QStringList{"switch", "manual"}
        << QStringList{"echoed the command (coil 2003)", "Poll 1 saw the change"} << QStringList{coil(kCoilManual)} + tick;
    // The simulator starts in automatic mode, where it echoes the command but does not move the
    // switch. The program polls three times for a change, gives up and exits with 1: one coil
    // frame and three ticks.
    QTest::newRow("switch 2 --json, automatic") << QStringList{"switch", "2", "--json"}
        << QStringList{"\"echo\":true", "\"seen\":false", "\"polls\":3"}
        << QStringList{coil(kCoilCloseSource2)} + tick + tick + tick;
    // Three rounds of block 4 and block 1, six exchanges in all, which is the count of good
    // replies the JSON row below expects.
    QTest::newRow("diagnose") << QStringList{"diagnose"}
        << QStringList{"Controller found, software version 1.2."} << QStringList{block(4), block(1), block(4), block(1), block(4), block(1)};
    QTest::newRow("diagnose --json") << QStringList{"diagnose", "--json"}
        << QStringList{"\"cause\":\"found\"", "\"good\":6", "\"version\":1.2"} << QStringList{block(4), block(1), block(4), block(1), block(4), block(1)};
    // commands() puts the simulator's port in front, so this run has two ports to try. The one
    // that does not open must not hide the controller on the other, and it adds no frames.
    QTest::newRow("find") << QStringList{"find", "--port", "/dev/ksw560m-none"}
        << QStringList{"Controller, software version 1.2", "does not open", "The controller is on "} << QStringList{block(4), block(1)};
    // Listing the ports opens them but sends nothing, hence the empty frame list.
    QTest::newRow("ports --json") << QStringList{"ports", "--json"}
        << QStringList{"\"opens\":true", "\"problem\":\"\""} << QStringList{};
    // The monitor's tick also reads block 3, between blocks 2 and 1, unlike that of read. One
    // second has room for one tick only, so the frames appear once.
    QTest::newRow("monitor --json") << QStringList{"monitor", "--seconds", "1", "--json"}
        << QStringList{"\"direction\":\"tx\"", "\"verdict\":\"request\"", "\"bytes\":\"01 03 00 03 00 00 CA B5\"",
                       "\"direction\":\"rx\",\"length\":20", "\"since_request_ms\":", "\"verdict\":\"good\""}
        << QStringList{block(0), block(2), block(3), block(1)};
    QTest::newRow("monitor text") << QStringList{"monitor", "--seconds", "1"}
        << QStringList{"  out   8  read block 0  01 03 00 00 00 00 CA 45", "  in  24  good  01 03 10 "}
        << QStringList{block(0), block(2), block(3), block(1)};
    // clang-format on
}

void TestCli::commands()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, output);
    QFETCH(QStringList, frames);
    // currentDataTag() is a plain char pointer; the QByteArray makes this a comparison of the text
    // and not of addresses. The tag has to stay the same as the row's name in commands_data().
    const bool automatic = QTest::currentDataTag() == QByteArray("switch 2 --json, automatic");
    const Run r = cli(QStringList{"--port", m_port} + args);
    QCOMPARE(r.code, automatic ? 1 : 0); // in automatic mode the controller keeps its switch
    for (const QString &text : output)
        QVERIFY2(r.out.contains(text.toUtf8()), r.out.constData());
    if (args.contains(QStringLiteral("--json"))) {
        for (const QJsonObject &o : r.objects())
            QVERIFY2(!o.isEmpty(), r.out.constData()); // every line one JSON object
    }
    // Compares the whole list, so a repeated, missing or reordered request fails even when the
    // output looks right.
    QCOMPARE(requests(), frames);
}

// Human output in the language of the locale; the machine output the same in both.
void TestCli::language_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "en_GB.UTF-8"
                             << "Software version: 1.2";
    QTest::newRow("C") << "C.UTF-8"
                       << "Software version: 1.2";
    QTest::newRow("Chinese") << "zh_CN.UTF-8"
                             << "软件版本：1.2";
}

void TestCli::language()
{
    QFETCH(QString, lang);
    QFETCH(QString, text);
    // Replaces the C.UTF-8 that environment() sets by default.
    const QStringList env{QStringLiteral("LANG=") + lang};
    const Run human = cli({"--port", m_port, "read"}, {}, env);
    QCOMPARE(human.code, 0);
    QVERIFY2(human.out.contains(text.toUtf8()), human.out.constData());
    const Run machine = cli({"--port", m_port, "params", "--csv"}, {}, env);
    QCOMPARE(machine.code, 0);
    QVERIFY2(machine.out.startsWith("abnormal_1_delay,abnormal_2_delay,stop_delay,over_voltage,under_voltage,"
                                    "ac_system,priority,correction_1a,"),
             machine.out.constData());
    // The leading newline ties the match to the start of the data line. Against the header it
    // reads: both abnormal delays 5, stop delay 90, limits 264 and 172, AC system 1, priority 3,
    // then the first correction, 220.
    QVERIFY2(machine.out.contains("\n5,5,90,264,172,1,3,220,"), machine.out.constData());
}

void TestCli::readOnceOverTcp()
{
    ChildProgram tcp;
    // The port number given is 0, so the test relies on no fixed port and connects to the address
    // startSimulator() returns.
    const QString address =
        tcp.startSimulator({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--trace")},
                           QStringLiteral("tcp://127.0.0.1:"));
    QVERIFY(!address.isEmpty());
    const Run r = cli({"--port", address, "read", "--json"});
    QCOMPARE(r.code, 0);
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(r.objects().size(), 1);
    QCOMPARE(r.objects().first().value(QStringLiteral("version")).toDouble(), 1.2);
    // requests() looks at m_sim only, so its wait is repeated here for the second simulator.
    QTest::qWait(50);
    QCOMPARE(tcp.received(), (QStringList{block(0), block(2), block(1)}));
}

// The differences first; nothing written without a y; with one, the file's
// registers in the parameter screen's order and the read-back.
void TestCli::writeParams_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("writes");
    QTest::newRow("no answer") << QStringList{} << QByteArray() << false;
    QTest::newRow("n") << QStringList{} << QByteArray("n\n") << false;
    // Only a plain y is consent; anything else, even a full yes, counts as a refusal.
    QTest::newRow("yes, spelt out") << QStringList{} << QByteArray("yes\n") << false;
    QTest::newRow("y") << QStringList{} << QByteArray("y\n") << true;
    QTest::newRow("--yes") << QStringList{"--yes"} << QByteArray() << true;
    QTest::newRow("--yes --json") << QStringList{"--yes", "--json"} << QByteArray() << true;
}

void TestCli::writeParams()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, answer);
    QFETCH(bool, writes);
    using namespace datamap;
    // Abnormal delays 7 and 3, stop 60, limits 250 / 180, single phase, source Ⅱ main (option 2).
    configfile::Fields f{220, 220, 220, 220, 220, 220, 7, 3, 60, 250, 180, 0, 2};
    // In the test's own folder, so it goes away with it in cleanup().
    const QString path = m_home->filePath(QStringLiteral("bench.Qcf"));
    QVERIFY(configfile::writeLine(path, configfile::buildLine(f)));

    const Run r = cli(QStringList{"--port", m_port, "write-params", path} + options, answer);
    // A refusal is not a success: the program exits with 1 so that a script can tell nothing was
    // written.
    QCOMPARE(r.code, writes ? 0 : 1);
    if (options.contains(QStringLiteral("--json"))) {
        // One object for the comparison, one for the result of the write. The count is checked
        // first because the lines below index the list.
        const QList<QJsonObject> objects = r.objects();
        QCOMPARE(objects.size(), 2);
        // The simulator starts with 5, 5, 90, 264, 172, 1 and 3; the file has 7, 3, 60, 250, 180,
        // 0 and 2, so all seven parameters differ. The six corrections in the file are not among
        // them.
        QCOMPARE(objects[0].value(QStringLiteral("differences")).toArray().size(), 7);
        QCOMPARE(objects[1].value(QStringLiteral("holds_file")).toBool(), true);
        QCOMPARE(objects[1].value(QStringLiteral("written")).toInt(), 7);
    } else {
        QVERIFY2(r.out.contains("Source I abnormal delay: controller 5 s, file 7 s"), r.out.constData());
        QVERIFY2(r.out.contains("Priority: controller 1# main, file 2# main"), r.out.constData());
        // Checks both directions: the sentence must be there after a write and must be absent
        // after a refusal.
        QVERIFY2(r.out.contains("Read back: the controller holds the file's values") == writes, r.out.constData());
    }
    // The controller's values are read before the question is asked, so a refused run has this one
    // request too. Block 3 is never asked for, as the command leaves the corrections alone.
    QStringList expected{block(4)};
    if (writes)
        expected << reg(kRegPriority, 2) << reg(kRegAcSystem, 0) << reg(kRegAbnormal1Delay, 7)
                 << reg(kRegAbnormal2Delay, 3) << reg(kRegStopDelay, 60) << reg(kRegOverVoltage, 250)
                 << reg(kRegUnderVoltage, 180) << block(4);
    QCOMPARE(requests(), expected);

    // Written once, the same file leaves nothing to write.
    if (writes) {
        // No --yes and no input this time: the run can end with 0 only because there is nothing to
        // confirm. It needs the same simulator still running with the values just written.
        const Run again = cli({"--port", m_port, "write-params", path});
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains("already holds the file's values"), again.out.constData());
        QCOMPARE(requests(), QStringList{block(4)});
    }
}

// A correction write needs the access code, from wherever it comes; a wrong
// one writes nothing, and the code never shows.
void TestCli::corrections_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("code");
    const QStringList none;
    QTest::newRow("environment") << QStringList{} << QByteArray() << QStringList{"KSW560M_ACCESS_CODE=KOBAL"} << 0;
    QTest::newRow("standard input") << QStringList{"--code-file", "-"} << QByteArray("KOBAL\n") << none << 0;
    // The line end, here a carriage return and a newline, is not part of the code. A blank is, as
    // the "code with a blank" row shows.
    QTest::newRow("descriptor 0") << QStringList{"--code-fd", "0"} << QByteArray("KOBAL\r\n") << none << 0;
    QTest::newRow("command line") << QStringList{"--code", "KOBAL"} << QByteArray() << none << 0;
    // Upper and lower case differ. A wrong code exits with 1, while a missing or unreadable one is
    // a usage error and exits with 2.
    QTest::newRow("wrong code") << QStringList{} << QByteArray() << QStringList{"KSW560M_ACCESS_CODE=kobal"} << 1;
    QTest::newRow("code with a blank") << QStringList{"--code-file", "-"} << QByteArray("KOBAL \n") << none << 1;
    QTest::newRow("no code") << QStringList{} << QByteArray() << none << 2;
    QTest::newRow("missing code file") << QStringList{"--code-file", "/nonexistent/code"} << QByteArray() << none
                                       << 2;
}

void TestCli::corrections()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, env);
    QFETCH(int, code);
    using namespace datamap;
    // Mixed case in the names is deliberate: 1a and 2C must both be accepted. The options come
    // last, so each row adds its own way of giving the code.
    const Run r = cli(QStringList{"--port", m_port, "corrections", "--write", "1a=231,2C=219.5", "--json"} + options,
                      input, env);
    QCOMPARE(r.code, code);
    QVERIFY(!r.out.contains("KOBAL") && !r.err.contains("KOBAL"));
    if (code == 0) {
        QCOMPARE(r.objects().size(), 1);
        const QJsonObject o = r.objects().first();
        QCOMPARE(o.value(QStringLiteral("correction_1a")).toInt(), 231);
        QCOMPARE(o.value(QStringLiteral("correction_1b")).toInt(), 220);
        QCOMPARE(o.value(QStringLiteral("correction_2c")).toInt(), 220); // 219.5: the even neighbour
        QCOMPARE(o.value(QStringLiteral("holds_written")).toBool(), true);
        // The two writes in the order given, then one read of block 3 to check them. The
        // corrections not named, such as 1B, are not written and keep 220.
        QCOMPARE(requests(), (QStringList{reg(kRegCorr1A, 231), reg(kRegCorr2C, 220), block(3)}));
    } else {
        QCOMPARE(requests(), QStringList()); // nothing on the line at all
    }
}

// A controller that misbehaves: the exit code and how soon it comes.
void TestCli::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("withinMs"); // the reply windows, and a start on a loaded machine
    // clang-format off
    QTest::newRow("silent: read") << "silent" << QStringList{"read"} << 4 << "did not answer within its reply windows" << 1000 + 1500;
    QTest::newRow("silent: params") << "silent" << QStringList{"params"} << 4 << "did not answer" << 400 + 1500;
    QTest::newRow("silent: diagnose") << "silent" << QStringList{"diagnose"} << 4 << "No answer:" << 600 + 1500;
    QTest::newRow("silent: switch") << "silent" << QStringList{"switch", "auto"} << 4 << "did not echo the command" << 2000 + 1500;
    QTest::newRow("silent: find") << "silent" << QStringList{"find"} << 4 << "No controller found" << 600 + 1500;
    QTest::newRow("swapped CRC: read") << "swapped-crc" << QStringList{"read"} << 5 << "was not the controller's answer" << 1000 + 1500;
    // Standard Modbus RTU sends the low CRC byte first and this controller the high one. A reply
    // that is right except for that order therefore points to another kind of device, and diagnose
    // says so instead of blaming the line.
    QTest::newRow("swapped CRC: diagnose") << "swapped-crc" << QStringList{"diagnose"} << 5
        << "a standard Modbus device is on this line, not this controller" << 600 + 1500;
    QTest::newRow("swapped CRC: find") << "swapped-crc" << QStringList{"find", "--json"} << 5 << "\"cause\":\"modbus_device\"" << 600 + 1500;
    QTest::newRow("bad CRC: params") << "bad-crc" << QStringList{"params"} << 5 << "was not the controller's answer" << 400 + 1500;
    QTest::newRow("wrong echo: switch") << "wrong-echo" << QStringList{"switch", "manual", "--json"} << 5 << "\"echo\":false" << 2000 + 1500;
    QTest::newRow("short reply: read --json") << "short" << QStringList{"read", "--json"} << 5 << "\"error\":\"line_garbled\"" << 1000 + 1500;
    // clang-format on
}

void TestCli::faults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, withinMs);
    // init() has started a simulator without a fault; it is replaced, and the port with it.
    m_sim.stop();
    m_port =
        m_sim.startSimulator({QStringLiteral("--pty"), QStringLiteral("--trace"), QStringLiteral("--fault"), fault});
    QVERIFY(!m_port.isEmpty());
    // For find a missing port goes first, to show that it neither ends the search nor changes the
    // exit code the second port leads to.
    const QStringList ports = args.first() == QLatin1String("find")
                                  ? QStringList{"--port", "/dev/ksw560m-none", "--port", m_port}
                                  : QStringList{"--port", m_port};
    const Run r = cli(ports + args);
    QCOMPARE(r.code, code);
    // Both streams are searched together, so the rows do not fix which of the two carries the
    // message.
    QVERIFY2((r.out + r.err).contains(text.toUtf8()), (r.out + r.err).constData());
    // A run that cli() had to kill has ms 0 and would pass here, but its code of -1 has already
    // failed above.
    QVERIFY2(r.ms < withinMs, QByteArray::number(r.ms).constData());
}

void TestCli::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"reed"};
    QTest::newRow("option of another command") << QStringList{"read", "--save", "x.Qcf"};
    QTest::newRow("unknown option") << QStringList{"read", "--fast"};
    QTest::newRow("switch 3") << QStringList{"switch", "3"};
    QTest::newRow("switch without target") << QStringList{"switch"};
    QTest::newRow("write-params without file") << QStringList{"write-params"};
    // The file is looked at before the line is used: the exit code is 2 and no request goes out,
    // although --yes would allow the write.
    QTest::newRow("write-params, file missing") << QStringList{"write-params", "/nonexistent/x.Qcf", "--yes"};
    QTest::newRow("read with an argument") << QStringList{"read", "now"};
    QTest::newRow("--json and --csv") << QStringList{"read", "--json", "--csv"};
    QTest::newRow("--watch 0") << QStringList{"read", "--watch", "0"};
    QTest::newRow("--count x") << QStringList{"read", "--count", "x"};
    QTest::newRow("bad network port") << QStringList{"--port", "tcp://host", "read"};
    QTest::newRow("COM99") << QStringList{"--port", "COM99", "read"};
    QTest::newRow("correction 1000") << QStringList{"corrections", "--write", "1A=1000"};
    QTest::newRow("correction 3A") << QStringList{"corrections", "--write", "3A=200"};
    QTest::newRow("correction without value") << QStringList{"corrections", "--write", "1A"};
    QTest::newRow("two code sources") << QStringList{"corrections", "--write",   "1A=1", "--code",
                                                     "a",           "--code-fd", "0"};
}

void TestCli::usage()
{
    QFETCH(QStringList, args);
    // These rows get a working port so that the missing port cannot be the reason for the refusal,
    // and so that requests() would show a frame sent too early. The access code is in the
    // environment for the same reason: without one, corrections would exit with 2 anyway.
    const bool needsPort =
        args.contains(QStringLiteral("write-params")) || args.contains(QStringLiteral("corrections"));
    const Run r = cli(needsPort ? QStringList{"--port", m_port} + args : args, {},
                      {QStringLiteral("KSW560M_ACCESS_CODE=KOBAL")});
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(requests(), QStringList()); // nothing reached the line
}

void TestCli::noPort()
{
    const Run r = cli({"--port", "/dev/ksw560m-none", "read", "--json"});
    QCOMPARE(r.code, 3);
    // value(0) returns an empty object when there was no output, so the comparison fails cleanly
    // where first() would not be allowed.
    QCOMPARE(r.objects().value(0).value(QStringLiteral("error")).toString(), QStringLiteral("no_port"));
}

// Ctrl-C while a request is out: the poll's tick ends (each reply taken or its
// window waited out, its exchanges one after the other as in the tool) and
// then the program, with no request after it.
void TestCli::ctrlCEndsBetweenExchanges_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("fault");
    QTest::newRow("SIGINT") << int(SIGINT) << QString();
    QTest::newRow("SIGTERM") << int(SIGTERM) << QString();
    QTest::newRow("SIGINT, silent controller") << int(SIGINT) << "silent";
}

void TestCli::ctrlCEndsBetweenExchanges()
{
    QFETCH(int, signal);
    QFETCH(QString, fault);
    // Rows without a fault keep the simulator init() started.
    if (!fault.isEmpty()) {
        m_sim.stop();
        m_port = m_sim.startSimulator({"--pty", "--trace", "--fault", fault});
        QVERIFY(!m_port.isEmpty());
    }
    // cli() returns only after the program has ended, so the process is run here by hand to signal
    // it midway.
    QProcess p;
    p.setProcessEnvironment(environment({}));
    QByteArray out;
    // The output is gathered as it comes, because the wait below counts the requests in it while
    // the program is still running.
    connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
    // Without --seconds the monitor goes on until it is told to stop, so the signal is what ends
    // it.
    p.start(QStringLiteral(KSW560M_CLI_PATH), {"--port", m_port, "monitor", "--json"});
    // The second request of the first tick (the delay block) is out.
    QTRY_VERIFY_WITH_TIMEOUT(out.count("\"direction\":\"tx\"") >= 2, 10000);
    ::kill(pid_t(p.processId()), signal);
    // Started after the signal, so only the time the program takes to stop is measured.
    QElapsedTimer t;
    t.start();
    QVERIFY(p.waitForFinished(5000));
    out += p.readAllStandardOutput();
    // A signal left to its default action would end the process abnormally; a normal exit shows
    // that the program handled it.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The rest of the tick: the delay, correction and status windows, the closing pause.
    QVERIFY2(t.elapsed() < 400 + 400 + 200 + 200 + 1000, QByteArray::number(t.elapsed()).constData());
    // Its reply (or the silence of its window) is the last frame: no request after it, none cut.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // Four exchanges with a request line and a reply line each make eight. Stopping right after
    // the second exchange would give four, and a further tick would give more.
    QCOMPARE(lines.size(), 8);
    // A window that passes without a reply is also reported as a received line, with the verdict
    // silent, so the count of eight holds for that row too.
    const QByteArray verdict = fault.isEmpty() ? "\"verdict\":\"good\"" : "\"verdict\":\"silent\"";
    QVERIFY2(lines.last().contains("\"direction\":\"rx\"") && lines.last().contains(verdict),
             lines.last().constData());
    QCOMPARE(requests(), (QStringList{block(0), block(2), block(3), block(1)}));
}

// The command line links nothing of Qt Widgets or Gui (the build checks its
// link libraries; this looks at the program itself).
void TestCli::linksNoGui()
{
    QProcess readelf;
    // Option -d prints the dynamic section, which names the libraries the program itself asks for.
    readelf.start(QStringLiteral("readelf"), {"-d", QStringLiteral(KSW560M_CLI_PATH)});
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0)
        QSKIP("readelf is not there");
    const QByteArray needed = readelf.readAllStandardOutput();
    // Shows that the listing is a real one; on empty output the two absences checked next would
    // prove nothing.
    QVERIFY(needed.contains("libQt6Core"));
    QVERIFY2(!needed.contains("libQt6Gui") && !needed.contains("libQt6Widgets"), needed.constData());
}

// The bash completion as bash runs it: the words it offers after a command line.
void TestCli::completion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("offered");
    QTest::newRow("a command") << "ksw560m-cli sw"
                               << "switch";
    QTest::newRow("after --port and its value") << "ksw560m-cli --port /dev/ttyUSB0 mo"
                                                << "monitor";
    // The blank at the end matters: it asks for the next word, so all targets and options are
    // offered and not completions of "switch".
    QTest::newRow("switch targets") << "ksw560m-cli switch "
                                    << "1 2 auto manual --port --json --csv --help";
    QTest::newRow("an option of read") << "ksw560m-cli --json read --c"
                                       << "--count --csv";
    QTest::newRow("the value of --watch") << "ksw560m-cli read --watch "
                                          << "";
    // COM1 is complete but also begins COM10 to COM17, so all nine are offered.
    QTest::newRow("COM numbers") << "ksw560m-cli --port COM1"
                                 << "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16 COM17";
    QTest::newRow("write-params --yes") << "ksw560m-cli write-params --y"
                                        << "--yes";
    QTest::newRow("corrections' code") << "ksw560m-cli corrections --code-f"
                                       << "--code-file --code-fd";
}

void TestCli::completion()
{
    QFETCH(QString, line);
    QFETCH(QString, offered);
    // Sets up what bash gives a completion function. Splitting drops a blank at the end, so an
    // empty word is added for it: "ksw560m-cli switch " becomes three words with COMP_CWORD 2.
    // Without that the index would be 1 and the function would complete "switch" itself.
    const QString script =
        QStringLiteral("source \"$1\"; read -ra COMP_WORDS <<<\"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=('');"
                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ksw560m_cli; echo \"${COMPREPLY[*]}\"");
    QProcess bash;
    // After -c and the script, bash takes the next argument as $0. The second "bash" fills that
    // place, so that the completion file is $1 and the line is $2.
    bash.start(QStringLiteral("bash"), {"-c", script, "bash", QStringLiteral(KSW560M_CLI_COMPLETION), line});
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(bash.exitCode(), 0);
    // Trimming removes the newline echo adds, so an empty offer compares equal to the empty text
    // of the --watch row.
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
}

// Makes a QCoreApplication, which gives the processes and waits their event loop and needs no
// display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
