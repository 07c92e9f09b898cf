// SPDX-License-Identifier: MIT
#include "childprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// ksw560m-demo --screenshots on a real serial line: the pty of ksw560m-sim
// given with --port. Every pass of the run opens the same device, so each
// must let go of it before the next; a box nobody answers must not stop the
// run. Both programs run as the user runs them, as processes.
class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void screenshotsOnPort_data();
    void screenshotsOnPort();
    void commandLineWithoutDisplay_data();
    void commandLineWithoutDisplay();

private:
    ChildProgram m_sim;
};

void TestDemo::cleanup()
{
    m_sim.stop();
}

void TestDemo::screenshotsOnPort_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // on standard error
    // Chinese, English, then the test screen on other desktops: five main
    // windows one after the other on the same pty.
    QTest::newRow("pty of ksw560m-sim") << true << 0 << QString();
    // No window can open the port: each no-port box is answered and told,
    // and the run ends on its own with a failure.
    QTest::newRow("missing device") << false << 1 << QStringLiteral("unexpected message box MsgNoPort");
}

void TestDemo::screenshotsOnPort()
{
    QFETCH(bool, live);
    QFETCH(int, exitCode);
    QFETCH(QString, told);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString device = scratch.filePath(QStringLiteral("no-such-device"));
    if (live) {
        device = m_sim.startSimulator({QStringLiteral("--pty")});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
    }
    const QString shots = scratch.filePath(QStringLiteral("shots"));

    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral(KSW560M_DEMO_PATH),
               {QStringLiteral("--port"), device, QStringLiteral("--screenshots"), shots});
    QVERIFY(demo.waitForStarted());
    // About half a minute of waiting for poll ticks; a run that hangs on a
    // box or a held port never ends.
    if (!demo.waitForFinished(180000)) {
        demo.kill();
        demo.waitForFinished(5000);
        QFAIL("ksw560m-demo --screenshots did not end within 3 minutes");
    }
    const QString errors = QString::fromLocal8Bit(demo.readAllStandardError());
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(demo.exitCode() == exitCode, qPrintable(errors));
    if (told.isEmpty())
        QVERIFY2(!errors.contains(QStringLiteral("unexpected message box")), qPrintable(errors));
    else
        QVERIFY2(errors.contains(told), qPrintable(errors));
    if (live) {
        // The last passes got the port too.
        for (const char *name :
             {"start-form-zh.png", "test-screen-zh.png", "parameters-read-zh.png", "test-screen-en.png",
              "parameters-read-en.png", "test-screen-150.png", "test-screen-dark.png", "parameters-dark.png",
              "test-screen-en-zh_CN.png", "exit-question-en-zh_CN.png"})
            QVERIFY2(QFileInfo(QDir(shots).filePath(QLatin1String(name))).size() > 0, name);
    }
}

void TestDemo::commandLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QStringLiteral("Usage: ksw560m-demo [options]")
                            << QString();
    QTest::newRow("-h with --port") << QStringList{"--port", "/dev/null", "-h"} << 0
                                    << QStringLiteral("--screenshots") << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringLiteral("ksw560m-demo 1.2.0 (build ")
                               << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                    << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("stray argument") << QStringList{"COM1"} << 2 << QString()
                                    << QStringLiteral("unexpected argument COM1");
    QTest::newRow("bad port") << QStringList{"--port", "tcp://nowhere"} << 2 << QString() << QStringLiteral("tcp://");
}

void TestDemo::commandLineWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The X11 platform with no display to connect to: a program that made its
    // application before reading the command line would abort.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral(KSW560M_DEMO_PATH), arguments);
    QVERIFY(demo.waitForFinished(30000));
    const QString stdOut = QString::fromLocal8Bit(demo.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(demo.readAllStandardError());
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(demo.exitCode() == exitCode, qPrintable(stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    QVERIFY2(!stdErr.contains(QStringLiteral("display")), qPrintable(stdErr));
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
