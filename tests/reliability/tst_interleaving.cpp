// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "clickandawait.h"
#include "correctionwrites.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "servicesession.h"
#include "toolrig.h"

#include "controllerlink.h"
#include "datamap.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "registerseries.h"
#include "windowparts.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using Button = QMessageBox::StandardButton;

namespace {

const QStringList kPollKinds{"block0", "block1", "block2", "block3"};

// Runs `action` once, `ms` from now, from the event loop: as a user's click
// that comes while an exchange waits.
void later(int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, qApp, std::move(action));
}

bool polling(ToolRig &rig)
{
    return rig.form().service().poll().Graph_Sample_Timer().isActive();
}

} // namespace

// Screen switches and clicks that come while another exchange waits: the
// line must carry nothing but whole requests, the operations must end as
// they do alone, and polling must follow the screen that is shown.
class TestInterleaving : public QObject
{
    Q_OBJECT
private slots:
    void parameterScreenChosenDuringCommand_data();
    void parameterScreenChosenDuringCommand();
    void testScreenChosenDuringParameterExchange_data();
    void testScreenChosenDuringParameterExchange();
    void switchCommandDuringPollTick();
    void singleWriteInsideWriteOfAllSix();
    void switchCommandInsideCorrectionWrite();
    void requestCutShort_data();
    void requestCutShort();
    void clickHandledInSendPass();
    void writeWhileLineBusy_data();
    void writeWhileLineBusy();
};

void TestInterleaving::parameterScreenChosenDuringCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("switchAtMs"); // after the click
    QTest::addColumn<bool>("silent");    // the controller does not answer
    QTest::addColumn<bool>("slowFirst"); // its first answer is missing, the second comes
    QTest::newRow("switch command, during the pre-wait") << "auto_manu_0" << 300 << false << false;
    QTest::newRow("switch command, no answer") << "Shut_Button_1" << 1600 << true << false;
    QTest::newRow("single correction write") << "write_correct_1A" << 200 << false << true;
    QTest::newRow("write of all six") << "write_correct" << 60 << false << false;
    QTest::newRow("correction write given up") << "write_correct_2B" << 200 << true << false;
}

// The user starts a command on the test screen and, while it waits, chooses
// the parameter screen. When the command ends the parameter screen is still
// shown, so nothing may poll.
void TestInterleaving::parameterScreenChosenDuringCommand()
{
    QFETCH(QString, button);
    QFETCH(int, switchAtMs);
    QFETCH(bool, silent);
    QFETCH(bool, slowFirst);
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    rig.form().service().poll().setCorrectionsLoaded(1);
    if (silent)
        rig.model().addFault(Fault::Silent);
    if (slowFirst)
        rig.model().addFault(Fault::Silent, Kind::Register, 1);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    later(switchAtMs, [&] { menuEntry(rig.form(), "Menu_Set_Para")->trigger(); });

    QVERIFY(clickAndAwait(rig.find<QPushButton>(button)));
    // A switch command is queued and ends later.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.form().service().link().busy(), 6000);
    QVERIFY(rig.form().parameterScreen().isVisible());
    QVERIFY(!rig.form().service().poll().tickRunning());
    rig.model().clearFaults();
    const int from = int(rig.port().requests().size());
    QTest::qWait(2500);
    QVERIFY(!polling(rig));
    QCOMPARE(kindsOnLine(rig.port(), from), QStringList{});
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestInterleaving::testScreenChosenDuringParameterExchange_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("silent"); // registers get no echo: the write waits for seconds
    QTest::newRow("parameter read") << "Read_Command" << false;
    QTest::newRow("parameter write") << "Write_Command" << false;
    QTest::newRow("parameter write, no echo") << "Write_Command" << true;
}

// The user starts a parameter read or write and goes back to the test
// screen while it waits. The poll restarts, but no tick may interleave
// with the exchange; once it has ended the poll goes on.
void TestInterleaving::testScreenChosenDuringParameterExchange()
{
    QFETCH(QString, button);
    QFETCH(bool, silent);
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    if (silent)
        rig.model().addFault(Fault::Silent, Kind::Register);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    // Retry once (the poll timer falls due meanwhile), then give up.
    int prompts = 0;
    answerer.setChooser([&](QMessageBox *box) {
        if (box->objectName() == QStringLiteral("MsgConfirmWrite"))
            return QMessageBox::Ok;
        return ++prompts == 1 ? QMessageBox::Retry : QMessageBox::Cancel;
    });
    later(50, [&] { menuEntry(rig.form(), "Menu_Graph_Test1")->trigger(); });

    QVERIFY(clickAndAwait(rig.find<QPushButton>(button)));
    QVERIFY(rig.form().liveScreen().isVisible());
    QVERIFY(polling(rig));
    // Only the operation's own requests went out while it ran: no poll
    // request before its last one. (On a loaded machine the poll may have
    // gone on already by the time the button's return is seen here.)
    const QStringList kinds = kindsOnLine(rig.port());
    qsizetype ownEnd = 0;
    for (qsizetype i = 0; i < kinds.size(); ++i)
        if (!kPollKinds.contains(kinds[i]))
            ownEnd = i + 1;
    QVERIFY2(ownEnd > 0, "nothing was sent");
    for (qsizetype i = 0; i < ownEnd; ++i)
        QVERIFY2(!kPollKinds.contains(kinds[i]), qPrintable(kinds.join(u' ')));
    if (silent)
        QCOMPARE(ownEnd, 6);
    // The poll goes on afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(kindsOnLine(rig.port()).contains(QStringLiteral("block0")), 3000);
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// A switch button clicked while a poll tick waits for its reply: the command
// is queued after that read, which keeps its reply, and the tick goes on
// after the command.
void TestInterleaving::switchCommandDuringPollTick()
{
    ToolRig rig;
    ModalAnswerer answerer;
    const QList<QByteArray> coil{QByteArray::fromHex("010507D2000147AD")};
    QPushButton *automatic = rig.find<QPushButton>(QStringLiteral("auto_manu_0"));
    connect(&rig.form().service().link(), &ControllerLink::requestWritten, this, [&](const QByteArray &bytes) {
        if (frameKind(bytes) == QStringLiteral("block2"))
            later(100, [&] { automatic->click(); });
    });
    rig.tickNow();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.form().service().link().busy(), 4000);
    QVERIFY(answerer.ids().isEmpty());
    QCOMPARE(rig.model().coilActions(), QList<quint16>{datamap::kCoilAutomatic});
    // Block 2's read ended first; the tick went on with its next blocks
    // after the command.
    QCOMPARE(kindsOnLine(rig.port()), (QStringList{"block0", "block2", "coil", "block3", "block1"}));
    // Block 2's reply (the second on the line) was taken and shown.
    const QByteArray delays = rig.port().replies().at(1).bytes;
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Normal1_Delay"))->text(),
             QString::number(datamap::decodeDelay(delays).Normal1Delay));
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// Nothing locks the row buttons during a write of all six, but a single
// write clicked inside its wait does not start: writes never nest. Here the
// controller lost one request of the series, which is simply repeated.
void TestInterleaving::singleWriteInsideWriteOfAllSix()
{
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    LiveScreen &screen = rig.form().liveScreen();
    ControllerModel &model = rig.model();
    rig.form().service().poll().setCorrectionsLoaded(1);
    for (int i = 0; i < 6; ++i)
        screen.correctionBox(i)->setText(QString::number(201 + i));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    bool lost = false;
    connect(&rig.port(), &SimulatedPort::requestReceived, this, [&](const QByteArray &bytes, qint64) {
        if (lost || frameKind(bytes) != QStringLiteral("register") || frameNumber(bytes) != datamap::kRegCorr1C)
            return;
        // Noise on the line: the controller never saw this request.
        lost = true;
        model.addFault(Fault::Silent, Kind::Register, 1);
        later(0, [&] { model.setRegister(datamap::kRegCorr1C, 220); });
        later(100, [&] {
            screen.correctionBox(5)->setText(QStringLiteral("199"));
            screen.correctionButton(5)->click();
        });
    });

    QVERIFY(clickAndAwait(screen.write_correct()));
    // One register write at a time: the row button's click is let go
    // without a question, and the write of all six goes on undisturbed.
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    const QList<quint16> sent = registersOnLine(rig.port());
    QCOMPARE(sent, (QList<quint16>{1000, 1001, 1002, 1002, 1003, 1004, 1005}));
    QVERIFY(screen.ProgressBar2()->isHidden());
    QVERIFY(screen.write_correct()->isEnabled());
    QCOMPARE(rig.form().service().poll().CorrectionsLoaded(), quint8(0));
    QVERIFY(polling(rig));
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
    QCOMPARE(model.registerValue(datamap::kRegCorr2C), quint16(199)); // typed before its turn came
    QCOMPARE(model.registerValue(datamap::kRegCorr1C), quint16(203));
}

// A switch command clicked while a correction write waits for its echo (the
// switch buttons stay enabled during correction writes). The controller
// never echoes register writes, so the correction write must end with the
// retry prompt whatever the switch command got back.
void TestInterleaving::switchCommandInsideCorrectionWrite()
{
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    rig.form().service().poll().setCorrectionsLoaded(1);
    rig.model().addFault(Fault::Silent, Kind::Register);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    bool clicked = false;
    connect(&rig.port(), &SimulatedPort::requestReceived, this, [&](const QByteArray &bytes, qint64) {
        if (!clicked && frameKind(bytes) == QStringLiteral("register")) {
            clicked = true;
            later(100, [&] { rig.find<QPushButton>(QStringLiteral("auto_manu_0"))->click(); });
        }
    });

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("write_correct_1A")),
                          &rig.form().service().correctionWrites(), &CorrectionWrites::writeFinished));
    // The command was queued after the write's attempts.
    QTRY_COMPARE_WITH_TIMEOUT(rig.model().coilActions(), QList<quint16>{datamap::kCoilAutomatic}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.form().service().link().busy(), 5000);
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgWriteFail"}));
    QCOMPARE(registersOnLine(rig.port()).size(), 3);
}

void TestInterleaving::requestCutShort_data()
{
    QTest::addColumn<bool>("switchCommand"); // else: the port chosen again in Com_Combo
    QTest::newRow("switch button clicked") << true;
    QTest::newRow("port chosen again") << false;
}

// A click that comes while a correction write's request is still going out
// (about 9 ms at 9600 baud): every request must still reach the controller
// whole. The switch command drops the port's unsent output, and choosing
// the port closes it; either cuts the request short when it comes then.
void TestInterleaving::requestCutShort()
{
    QFETCH(bool, switchCommand);
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    rig.form().service().poll().setCorrectionsLoaded(1);
    rig.form().service().poll().stop();
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    bool armed = true;
    connect(&rig.form().service().link(), &ControllerLink::requestWritten, this, [&](const QByteArray &bytes) {
        if (!armed || frameKind(bytes) != QStringLiteral("register"))
            return;
        armed = false;
        later(3, [&] {
            if (switchCommand)
                rig.find<QPushButton>(QStringLiteral("auto_manu_0"))->click();
            else
                rig.reselectPort();
        });
    });

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("write_correct_1A")),
                          &rig.form().service().correctionWrites(), &CorrectionWrites::writeFinished));
    QVERIFY(!armed);
    QVERIFY(rig.port().IsOpen());
    // Whatever went out whole was a valid request.
    for (const QString &kind : kindsOnLine(rig.port()))
        QVERIFY(kind != QStringLiteral("invalid"));
    // The request going out is let out before a discard or a close.
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// A switch command clicked in the first event turn of a correction write,
// before its request is out: the command is queued after the write. The
// write goes out once and is confirmed, the coil follows it, and every
// request on the line is the one that was built.
void TestInterleaving::clickHandledInSendPass()
{
    ToolRig rig;
    rig.form().service().poll().stop();
    ControllerLink &link = rig.form().service().link();
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    bool busy = false;
    QTimer::singleShot(0, this, [&] {
        busy = link.busy();
        rig.find<QPushButton>(QStringLiteral("auto_manu_1"))->click();
    });

    RegisterSeries series(link);
    const bool written = awaitlink::outcome([&](QObject *context, const RegisterSeries::Done &done) {
                             series.write(QStringLiteral("12"), datamap::kRegCorr1A, {}, context, done);
                         })
                         == ControllerLink::Outcome::Good;
    QVERIFY(busy);
    QVERIFY(written);
    QTRY_COMPARE_WITH_TIMEOUT(rig.model().coilActions().size(), 1, 4000);
    QVERIFY(answerer.ids().isEmpty());
    QCOMPARE(rig.model().registerValue(datamap::kRegCorr1A), quint16(12));
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// A correction write confirmed at once, started while the line still
// carries a poll request or its reply: the write waits for the line to fall
// quiet and goes out once, its echo is taken, and no retry prompt appears.
// (A stray byte after an echo, in a series of writes:
// tst_faultmatrix's surplusEchoByteInSeries.)
void TestInterleaving::writeWhileLineBusy_data()
{
    QTest::addColumn<QString>("after"); // the poll request after which the write is clicked
    QTest::addColumn<int>("delayMs");   // how long after that request
    QTest::newRow("block 0 request going out") << "block0" << 0;
    QTest::newRow("block 0 request nearly out") << "block0" << 7;
    QTest::newRow("block 0 reply starting") << "block0" << 11;
    QTest::newRow("block 0 reply half in") << "block0" << 20;
    QTest::newRow("block 0 reply nearly in") << "block0" << 35;
    QTest::newRow("status reply arriving") << "block1" << 15;
}

void TestInterleaving::writeWhileLineBusy()
{
    QFETCH(QString, after);
    QFETCH(int, delayMs);
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    rig.form().service().poll().setCorrectionsLoaded(1);
    LiveScreen &screen = rig.form().liveScreen();
    screen.correctionBox(0)->setText(QStringLiteral("221"));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    bool armed = true;
    bool done = false;
    int from = 0;
    connect(&rig.form().service().link(), &ControllerLink::requestWritten, this, [&](const QByteArray &bytes) {
        if (!armed || frameKind(bytes) != after)
            return;
        armed = false;
        from = int(rig.port().requests().size());
        later(delayMs, [&] {
            screen.correctionButton(0)->click();
            done = true;
        });
    });
    QSignalSpy finished(&rig.form().service().correctionWrites(), &CorrectionWrites::writeFinished);
    QTRY_VERIFY_WITH_TIMEOUT(done && finished.count() > 0, 8000);
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QCOMPARE(registersOnLine(rig.port(), from).count(datamap::kRegCorr1A), 1);
    QCOMPARE(rig.model().registerValue(datamap::kRegCorr1A), quint16(221));
    // The poll goes on and its replies are good again.
    const int before = int(rig.port().requests().size());
    QTRY_VERIFY_WITH_TIMEOUT(int(rig.port().requests().size()) >= before + 4, 6000);
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

QTEST_MAIN(TestInterleaving)
#include "tst_interleaving.moc"
