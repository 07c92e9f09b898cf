// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "filesizelimit.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "notafile.h"
#include "parameterstate.h"
#include "toolrig.h"

#include "configfile.h"
#include "datamap.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "windowparts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using Button = QMessageBox::StandardButton;

namespace {

// The user's own settings, none of them a preset, with a typed delay that
// its scroll bar does not show.
void setUserValues(ParameterScreen &screen)
{
    screen.option3()->setChecked(true);
    screen.acCombo()->setCurrentIndex(0);
    screen.hScroll4()->setValue(33);
    screen.hScroll7()->setValue(61);
    screen.hScroll8()->setValue(250);
    screen.hScroll9()->setValue(180);
    QLineEdit *typed = screen.abnormal2Delay();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("17"));
}

QStringList boxTexts(LiveScreen &screen)
{
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << screen.correctionBox(i)->text();
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot be read>");
}

} // namespace

// Nothing the user set up is lost to a fault: an interrupted parameter write
// or correction series leaves the screens as they were, a failed save
// leaves the previous file as it was, and no fault throws away what the user
// typed.
class TestNothingLost : public QObject
{
    Q_OBJECT
private slots:
    void parameterWriteInterrupted_data();
    void parameterWriteInterrupted();
    void correctionSeriesInterrupted_data();
    void correctionSeriesInterrupted();
    void failedSaveKeepsPreviousFile_data();
    void failedSaveKeepsPreviousFile();
    void failedLoadKeepsScreen_data();
    void failedLoadKeepsScreen();
    void typedTextSurvivesFaults();
};

void TestNothingLost::parameterWriteInterrupted_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QStringList>("boxes");
    const QStringList giveUp{"MsgConfirmWrite", "MsgWriteFail"};
    QTest::newRow("given up at the first register") << Fault::Silent << int(datamap::kRegPriority) << giveUp;
    QTest::newRow("given up at the stop delay") << Fault::Silent << int(datamap::kRegStopDelay) << giveUp;
    QTest::newRow("wrong echoes at the last register")
        << Fault::WrongEcho << int(datamap::kRegUnderVoltage) << giveUp;
    QTest::newRow("line gone at the typed delay")
        << Fault::Gone << int(datamap::kRegAbnormal2Delay) << QStringList{"MsgConfirmWrite", "MsgNoPort"};
}

void TestNothingLost::parameterWriteInterrupted()
{
    QFETCH(Fault, fault);
    QFETCH(int, reg);
    QFETCH(QStringList, boxes);
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    setUserValues(screen);
    const ParameterState before = parameterState(screen);
    QCOMPARE(before.displays.at(1), QStringLiteral("17"));
    QCOMPARE(before.bars.at(1), 5);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    faultRegister(rig.port(), quint16(reg), fault, 3);

    QVERIFY(clickAndAwait(screen.writeCommand()));
    QCOMPARE(answerer.ids(), boxes);
    QCOMPARE(parameterState(screen), before);
    if (fault == Fault::Gone) {
        rig.port().replug();
        rig.reselectPort();
    }
    // Going to the test screen and back changes nothing either.
    menuEntry(rig.form(), "Menu_Graph_Test1")->trigger();
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    QCOMPARE(parameterState(screen), before);
}

void TestNothingLost::correctionSeriesInterrupted_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("given up at 2A") << Fault::Silent << int(datamap::kRegCorr2A)
                                    << QStringList{"MsgConfirmWrite", "MsgWriteFail"};
    QTest::newRow("line gone at 1C") << Fault::Gone << int(datamap::kRegCorr1C)
                                     << QStringList{"MsgConfirmWrite", "MsgNoPort"};
}

// The typed correction values stay in their boxes after the series broke
// off, also once the poll runs again: the poll reloads the boxes only after
// a successful correction write.
void TestNothingLost::correctionSeriesInterrupted()
{
    QFETCH(Fault, fault);
    QFETCH(int, reg);
    QFETCH(QStringList, boxes);
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    LiveScreen &screen = rig.form().liveScreen();
    rig.tickNow();
    QCOMPARE(rig.form().service().poll().CorrectionsLoaded(), quint8(1));
    const QStringList typed{"201", "202", "203", "204", "205", "206"};
    for (int i = 0; i < 6; ++i) {
        screen.correctionBox(i)->selectAll();
        QTest::keyClicks(screen.correctionBox(i), typed.at(i));
    }
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    faultRegister(rig.port(), quint16(reg), fault, 3);

    QVERIFY(clickAndAwait(screen.write_correct()));
    QCOMPARE(answerer.ids(), boxes);
    QCOMPARE(boxTexts(screen), typed);
    if (fault == Fault::Gone) {
        rig.port().replug();
        rig.reselectPort();
    }
    menuEntry(rig.form(), "Menu_Graph_Test1")->trigger();
    const int ticks = int(kindsOnLine(rig.port()).count(QStringLiteral("block1")));
    QTRY_VERIFY_WITH_TIMEOUT(kindsOnLine(rig.port()).count(QStringLiteral("block1")) >= ticks + 2, 6000);
    QCOMPARE(boxTexts(screen), typed);
    // The controller holds the values written before the break, and its old
    // values from there on.
    for (quint16 r = datamap::kRegCorr1A; r < reg; ++r)
        QCOMPARE(rig.model().registerValue(r), quint16(201 + r - datamap::kRegCorr1A));
    for (quint16 r = quint16(reg + 1); r <= datamap::kRegCorr2C; ++r)
        QCOMPARE(rig.model().registerValue(r), quint16(220));
}

void TestNothingLost::failedSaveKeepsPreviousFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << "full";
    QTest::newRow("folder missing") << "missing";
    QTest::newRow("a folder of that name") << "folder";
}

void TestNothingLost::failedSaveKeepsPreviousFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    const QString previous = dir.filePath(QStringLiteral("site.Qcf"));
    QString target = previous;
    if (how == QStringLiteral("missing"))
        target = dir.filePath(QStringLiteral("gone/site.Qcf"));
    if (how == QStringLiteral("folder")) {
        target = dir.filePath(QStringLiteral("site2.Qcf"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("site2.Qcf")));
    }
    QString choice = previous;
    screen.setFileChooser([&](ParameterScreen::FileAction) { return choice; });
    // A good save first: the file the failed save must not harm.
    screen.saveProtectCommand()->click();
    choice = target;
    const QByteArray saved = readAll(previous);
    QCOMPARE(saved.size(), configfile::kLineLength + 2);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    setUserValues(screen);
    const ParameterState before = parameterState(screen);
    ModalAnswerer answerer;
    if (how == QStringLiteral("full")) {
#ifdef Q_OS_UNIX
        FileSizeLimit limit(16);
        QVERIFY(limit.active());
        screen.saveProtectCommand()->click();
#else
        QSKIP("a full disk is made with RLIMIT_FSIZE (Unix)");
#endif
    } else {
        screen.saveProtectCommand()->click();
    }
    QTest::qWait(50);
    // The user is told the file was not saved; the earlier file stays.
    QCOMPARE(answerer.ids(), QStringList{QStringLiteral("MsgSaveFail")});
    QCOMPARE(readAll(previous), saved);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    QCOMPARE(parameterState(screen), before);

    // Once there is room again the same save works.
    if (how == QStringLiteral("full")) {
        screen.saveProtectCommand()->click();
        QVERIFY(readAll(previous) != saved);
        QCOMPARE(readAll(previous), (screen.SaveConfigVal2() + QStringLiteral("\r\n")).toLatin1());
    }
}

void TestNothingLost::failedLoadKeepsScreen_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("standIn"); // no file but a FIFO, a device or a folder
    // clang-format off
    QTest::newRow("no such file") << QByteArray() << QStringList{} << QString();
    QTest::newRow("not a configuration file") << QByteArray("hello\r\n") << QStringList{"MsgBadFile"} << QString();
    // Abnormal1Delay 99999: beyond what any field may hold.
    const QByteArray outOfRange = "KSW560M000" + QByteArray("00220").repeated(6) + "99999" + "00005" +
                                  "00090" + "00264" + "00172" + "00001" + "00001" + "\r\n";
    QTest::newRow("value out of range") << outOfRange << QStringList{} << QString();
    QTest::newRow("empty file") << QByteArray("") << QStringList{"MsgBadFile"} << QString();
    // A FIFO or a device is refused at once, as a foreign file is; a folder
    // is a name that cannot be opened as a file.
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << QByteArray() << QStringList{"MsgBadFile"} << QStringLiteral("fifo");
    QTest::newRow("device that never answers") << QByteArray() << QStringList{"MsgBadFile"} << QStringLiteral("device");
#endif
    QTest::newRow("folder") << QByteArray() << QStringList{} << QStringLiteral("folder");
    // clang-format on
}

void TestNothingLost::failedLoadKeepsScreen()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, boxes);
    QFETCH(QString, standIn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const NotAFile other(standIn, dir.path());
    const QString path = standIn.isEmpty() ? dir.filePath(QStringLiteral("load.Qcf")) : other.path();
    QVERIFY(!path.isEmpty());
    if (QByteArray(QTest::currentDataTag()) != "no such file" && standIn.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    setUserValues(screen);
    const ParameterState before = parameterState(screen);
    screen.setFileChooser([&](ParameterScreen::FileAction) { return path; });
    ModalAnswerer answerer;
    QElapsedTimer took;
    took.start();
    screen.loadProtectCommand()->click();
    QVERIFY2(took.elapsed() < 2000, "the load waited");
    QTest::qWait(50);
    QCOMPARE(answerer.ids(), boxes);
    QCOMPARE(parameterState(screen), before);
}

// What the user typed stays through failed reads, failed commands, a port
// that went away and the poll that goes on meanwhile.
void TestNothingLost::typedTextSurvivesFaults()
{
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    LiveScreen &test = rig.form().liveScreen();
    ParameterScreen &parameters = rig.form().parameterScreen();
    rig.tickNow();
    menuEntry(rig.form(), "Menu_Graph_Test1")->trigger();
    QLineEdit *corr = test.correctionBox(3);
    corr->selectAll();
    QTest::keyClicks(corr, QStringLiteral("231"));
    QLineEdit *delay = parameters.abnormal2Delay();
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("33"));
    ModalAnswerer answerer;

    // A switch command without an answer, then polling that goes on.
    rig.model().addFault(Fault::Silent, Kind::Coil, 1);
    QVERIFY(clickAndAwait(test.auto_manu(1)));
    QCOMPARE(answerer.ids(), QStringList{"MsgNoReply"});
    const int ticks = int(kindsOnLine(rig.port()).count(QStringLiteral("block1")));
    QTRY_VERIFY_WITH_TIMEOUT(kindsOnLine(rig.port()).count(QStringLiteral("block1")) >= ticks + 1, 4000);
    QCOMPARE(corr->text(), QStringLiteral("231"));

    // Reads that fail in every way a read can.
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    for (Fault f : {Fault::Silent, Fault::BadCrc, Fault::Short, Fault::Gone}) {
        rig.model().addFault(f, Kind::Block4, 1);
        QVERIFY(clickAndAwait(parameters.readCommand()));
        QCOMPARE(delay->text(), QStringLiteral("33"));
        if (f == Fault::Gone) {
            rig.port().replug();
            rig.reselectPort();
        }
    }
    QCOMPARE(answerer.ids(), (QStringList{"MsgNoReply", "MsgNoReply", "MsgNoReply", "MsgNoPort"}));

    // The cable pulled while polling, put back, the port chosen again.
    menuEntry(rig.form(), "Menu_Graph_Test1")->trigger();
    rig.port().unplug();
    QTest::qWait(1500);
    rig.port().replug();
    rig.reselectPort();
    const int later = int(kindsOnLine(rig.port()).count(QStringLiteral("block1")));
    QTRY_VERIFY_WITH_TIMEOUT(kindsOnLine(rig.port()).count(QStringLiteral("block1")) >= later + 1, 4000);
    QCOMPARE(corr->text(), QStringLiteral("231"));
    QCOMPARE(delay->text(), QStringLiteral("33"));
    QCOMPARE(answerer.ids().size(), 4);
}

QTEST_MAIN(TestNothingLost)
#include "tst_nothinglost.moc"
