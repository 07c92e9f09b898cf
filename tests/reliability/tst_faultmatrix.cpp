
// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "lastrequest.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "parameterstate.h"
#include "toolrig.h"

#include "controllerlink.h"
#include "correctionwrites.h"
#include "datamap.h"
#include "lamp.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "servicesession.h"
#include "windowparts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using Button = QMessageBox::StandardButton;

namespace {

// The six kinds of exchange the tool has with the controller, each started
// the way the user (or the poll timer) starts it.
enum class Exchange {
    PollBlock,     // block 0 read inside a poll tick
    PollStatus,    // block 1 read inside a poll tick
    ParameterRead, // Read_Command
    CoilCommand,   // auto_manu(1)
    RegisterWrite, // write_correct_1A in service mode
    WriteSeries,   // Write_Command, the fault hitting its last register (1010)
};

const QStringList kVoltageLabels{"Ut1_Label_1", "Ut2_Label_1", "Us1_Label_0", "Us1_Label_1",
                                 "Us1_Label_2", "Us2_Label_0", "Us2_Label_1", "Us2_Label_2"};
const QStringList kDelayBoxes{"Normal1_Delay", "Normal2_Delay", "Start_Delay"};
const QStringList kSwitchButtons{"Shut_Button_0", "Shut_Button_1", "auto_manu_0", "auto_manu_1"};
const QStringList kParameterButtons{"Write_Command", "Read_Command", "Restore_Command", "Min_Command", "Max_Command"};

// Values the controller holds in these tests; none equals what the screens
// show at start-up, so a value that reaches the screen is seen.
const QStringList kLiveVoltages{"231", "232", "233", "234", "235", "236", "237", "238"};
const QStringList kLiveDelays{"7", "8", "9"};

void setLiveValues(ControllerModel &model)
{
    for (int f = 0; f < datamap::MeasurementBlock::FieldCount; ++f)
        model.setVoltage(datamap::MeasurementBlock::Field(f), quint16(231 + f));
    model.setNormalDelay(1, 7);
    model.setNormalDelay(2, 8);
    model.setStartDelay(9);
    model.setSoftwareVersion(15);
    model.setManualMode(1);
}

QString describe(const QList<ControllerModel::RegisterWrite> &writes)
{
    QStringList out;
    for (const auto &w : writes)
        out << QStringLiteral("%1=%2").arg(w.reg).arg(w.value);
    return out.join(u' ');
}

QList<QColor> statusLampColours(ToolRig &rig)
{
    QList<QColor> out;
    for (Lamp *lamp : rig.form().liveScreen().statusLamps())
        out << lamp->color();
    return out;
}

bool allEnabled(ToolRig &rig, const QStringList &names)
{
    for (const QString &name : names) {
        if (!rig.find<QPushButton>(name)->isEnabled())
            return false;
    }
    return true;
}

// The blocks for which the receive lamp turned green: a reply of the right
// length came in (its CRC may still have failed).
class ReceiveLampWatch : public QObject
{
public:
    explicit ReceiveLampWatch(ToolRig &rig)
        : m_last(rig.form().service().link())
    {
        connect(rig.form().liveScreen().RXD_Lamp(), &Lamp::colorChanged, this, [this](const QColor &c) {
            if (c == QColor(0, 255, 0))
                greenFor << frameKind(m_last.bytes());
        });
    }
    QStringList greenFor;

private:
    LastRequest m_last;
};

// After the port went away: the user plugs the controller back in and
// chooses the port again in Com_Combo.
void replugAndReselect(ToolRig &rig, ModalAnswerer &answerer)
{
    QVERIFY(!rig.port().IsOpen());
    rig.port().replug();
    const int boxes = int(answerer.seen().size());
    rig.reselectPort();
    QVERIFY(rig.port().IsOpen());
    QCOMPARE(answerer.seen().size(), boxes);
}

// Nine bytes arriving together are a failed attempt. At the line rate the
// eighth byte nearly always comes in alone, and the eight bytes waiting at
// that moment are the echo: the attempt is confirmed (the controller did
// store the value), and the ninth byte is dropped before the next request
// goes out. The rest of such a row checks the path the write actually took.

// How long an answer may still be on its way after its request: late and
// trickling answers outlast the reply window.
qint64 settleFor(Fault fault)
{
    return fault == Fault::Late || fault == Fault::Trickle ? 800 : 0;
}

} // namespace

Q_DECLARE_METATYPE(Exchange)

// Every kind of exchange against every way the controller can misbehave:
// what the tool shows or keeps, what the controller received, which message
// comes, and that the next exchange of the same kind works again.
class TestFaultMatrix : public QObject
{
    Q_OBJECT
private slots:
    void faultMatrix_data();
    void faultMatrix();
    void surplusEchoByteInSeries();

private:
    void pollBlock(Fault fault, bool rxdGreen, bool spoilsNext, bool tickGoesOn);
    void pollStatus(Fault fault, bool rxdGreen, bool tickGoesOn);
    void parameterRead(Fault fault, const QStringList &boxes, bool rxdGreen);
    void coilCommand(Fault fault, const QStringList &boxes);
    void registerWrite(Fault fault, const QStringList &boxes, int attempts, bool confirmed);
    void writeSeries(Fault fault, const QStringList &boxes, int attempts, bool confirmed);
};

void TestFaultMatrix::faultMatrix_data()
{
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Fault>("fault");
    // Boxes the operation shows, in order (confirmation included).
    QTest::addColumn<QStringList>("boxes");
    // Requests of the faulted exchange on the line (register writes: of the
    // faulted register).
    QTest::addColumn<int>("attempts");
    // Reads: the receive lamp turned green for the faulted block.
    QTest::addColumn<bool>("rxdGreen");
    // Poll: the faulted answer also spoils the next block of the same tick.
    QTest::addColumn<bool>("spoilsNext");
    // Poll: the tick goes on after the faulted block. Writes: the write
    // ended confirmed.
    QTest::addColumn<bool>("goesOn");

    const QStringList none;
    const QStringList noReply{"MsgNoReply"};
    const QStringList confirm{"MsgConfirmWrite"};
    const QStringList giveUp{"MsgConfirmWrite", "MsgWriteFail"};
    const QStringList noPort{"MsgConfirmWrite", "MsgNoPort"};

    struct Cell
    {
        const char *name;
        Fault fault;
    };
    // clang-format off
    const Cell faults[] = {{"silent", Fault::Silent},          {"bad CRC", Fault::BadCrc},
                           {"CRC swapped", Fault::SwappedCrc}, {"one byte short", Fault::Short},
                           {"one byte long", Fault::Long},     {"wrong echo byte", Fault::WrongEcho},
                           {"after the window", Fault::Late},  {"trickling", Fault::Trickle},
                           {"line gone", Fault::Gone}};
    // clang-format on
    const auto row = [](const char *exchange, const Cell &c) {
        return &QTest::newRow(
            qPrintable(QStringLiteral("%1 / %2").arg(QLatin1String(exchange), QLatin1String(c.name))));
    };
    const auto is = [](Fault f, std::initializer_list<Fault> any) {
        return std::find(any.begin(), any.end(), f) != any.end();
    };

    for (const Cell &c : faults) {
        const Fault f = c.fault;
        // A reply of the right length whose CRC fails lights the receive lamp.
        const bool rightLength = is(f, {Fault::BadCrc, Fault::SwappedCrc, Fault::WrongEcho});
        // A late or trickling answer is still coming in during the next window.
        const bool overruns = is(f, {Fault::Late, Fault::Trickle});
        *row("poll block 0", c) << Exchange::PollBlock << f << none << 1 << rightLength << overruns
                                << (f != Fault::Gone);
    }
    for (const Cell &c : faults) {
        const Fault f = c.fault;
        const bool rightLength = is(f, {Fault::BadCrc, Fault::SwappedCrc, Fault::WrongEcho});
        *row("poll status", c) << Exchange::PollStatus << f << none << 1 << rightLength << false
                               << (f != Fault::Gone);
    }
    for (const Cell &c : faults) {
        const Fault f = c.fault;
        const bool rightLength = is(f, {Fault::BadCrc, Fault::SwappedCrc, Fault::WrongEcho});
        // Wrong length: the no-answer message; wrong CRC: silently ignored;
        // the port gone: the no-port message.
        const QStringList boxes = f == Fault::Gone ? QStringList{"MsgNoPort"} : rightLength ? none : noReply;
        *row("parameter read", c) << Exchange::ParameterRead << f << boxes << 1 << rightLength << false << false;
    }
    for (const Cell &c : faults) {
        // Any echo but the eight bytes sent is a failed attempt, a long one
        // too; with the port gone there is no port to send on.
        *row("coil command", c) << Exchange::CoilCommand << c.fault
                                << (c.fault == Fault::Gone ? QStringList{"MsgNoPort"} : noReply) << 1 << false
                                << false << false;
    }
    // Register writes: the fault hits the first three requests of one
    // register. Late: the echo of the first attempt arrives in the window of
    // the second, which sent the same eight bytes, and confirms it.
    const auto writeRows = [&](const char *name, Exchange exchange) {
        for (const Cell &c : faults) {
            const Fault f = c.fault;
            const bool confirmed = f == Fault::Late;
            const int attempts = f == Fault::Late ? 2 : f == Fault::Gone ? 1 : 3;
            const QStringList boxes = confirmed ? confirm : f == Fault::Gone ? noPort : giveUp;
            *row(name, c) << exchange << f << boxes << attempts << false << false << confirmed;
        }
    };
    writeRows("single register write", Exchange::RegisterWrite);
    writeRows("write series", Exchange::WriteSeries);
}

void TestFaultMatrix::faultMatrix()
{
    QFETCH(Exchange, exchange);
    QFETCH(Fault, fault);
    QFETCH(QStringList, boxes);
    QFETCH(int, attempts);
    QFETCH(bool, rxdGreen);
    QFETCH(bool, spoilsNext);
    QFETCH(bool, goesOn);
    switch (exchange) {
    case Exchange::PollBlock:
        pollBlock(fault, rxdGreen, spoilsNext, goesOn);
        break;
    case Exchange::PollStatus:
        pollStatus(fault, rxdGreen, goesOn);
        break;
    case Exchange::ParameterRead:
        parameterRead(fault, boxes, rxdGreen);
        break;
    case Exchange::CoilCommand:
        coilCommand(fault, boxes);
        break;
    case Exchange::RegisterWrite:
        registerWrite(fault, boxes, attempts, goesOn);
        break;
    case Exchange::WriteSeries:
        writeSeries(fault, boxes, attempts, goesOn);
        break;
    }
}

void TestFaultMatrix::pollBlock(Fault fault, bool rxdGreen, bool spoilsNext, bool tickGoesOn)
{
    ToolRig rig;
    setLiveValues(rig.model());
    ModalAnswerer answerer;
    ReceiveLampWatch rxd(rig);
    rig.model().addFault(fault, Kind::Block0, 1);

    rig.tickNow();
    QVERIFY(answerer.ids().isEmpty());
    QCOMPARE(rig.texts(kVoltageLabels), QStringList(8, QStringLiteral("0")));
    QCOMPARE(rxd.greenFor.contains(QStringLiteral("block0")), rxdGreen);
    if (tickGoesOn) {
        QCOMPARE(kindsOnLine(rig.port()), (QStringList{"block0", "block2", "block3", "block1"}));
        QCOMPARE(rig.texts(kDelayBoxes), spoilsNext ? (QStringList{"10", "10", "60"}) : kLiveDelays);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.5"));
    } else {
        // The failure ends the tick where it happened, quietly.
        QCOMPARE(kindsOnLine(rig.port()), QStringList{"block0"});
        QCOMPARE(rig.texts(kDelayBoxes), (QStringList{"10", "10", "60"}));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.0"));
        // Later ticks on the missing port send nothing and say nothing.
        for (int i = 0; i < 3; ++i)
            rig.tickNow();
        QCOMPARE(rig.port().requests().size(), 1);
        QVERIFY(answerer.ids().isEmpty());
        replugAndReselect(rig, answerer);
    }
    QVERIFY(rig.waitLineQuiet(settleFor(fault)));

    rig.tickNow();
    QCOMPARE(rig.texts(kVoltageLabels), kLiveVoltages);
    QVERIFY(answerer.ids().isEmpty());
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestFaultMatrix::pollStatus(Fault fault, bool rxdGreen, bool tickGoesOn)
{
    ToolRig rig;
    setLiveValues(rig.model());
    ModalAnswerer answerer;
    ReceiveLampWatch rxd(rig);
    const QList<QColor> startLamps = statusLampColours(rig);
    rig.model().addFault(fault, Kind::Block1, 1);

    rig.tickNow();
    QVERIFY(answerer.ids().isEmpty());
    // The blocks before the status block were shown; the status was not.
    QCOMPARE(kindsOnLine(rig.port()), (QStringList{"block0", "block2", "block3", "block1"}));
    QCOMPARE(rig.texts(kVoltageLabels), kLiveVoltages);
    QCOMPARE(rig.texts(kDelayBoxes), kLiveDelays);
    QCOMPARE(rig.find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.0"));
    QCOMPARE(statusLampColours(rig), startLamps);
    QCOMPARE(rxd.greenFor.contains(QStringLiteral("block1")), rxdGreen);
    if (!tickGoesOn) {
        for (int i = 0; i < 3; ++i)
            rig.tickNow();
        QCOMPARE(rig.port().requests().size(), 4);
        QVERIFY(answerer.ids().isEmpty());
        replugAndReselect(rig, answerer);
    }
    QVERIFY(rig.waitLineQuiet(settleFor(fault)));

    rig.tickNow();
    QCOMPARE(rig.find<QLabel>(QStringLiteral("Label68"))->text(), QStringLiteral("1.5"));
    QCOMPARE(rig.form().liveScreen().Shape8()->color(), QColor(0, 255, 0)); // manual mode
    QVERIFY(answerer.ids().isEmpty());
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestFaultMatrix::parameterRead(Fault fault, const QStringList &boxes, bool rxdGreen)
{
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    ControllerModel &model = rig.model();
    model.setRegister(datamap::kRegPriority, 2);
    model.setRegister(datamap::kRegAcSystem, 0);
    model.setRegister(datamap::kRegAbnormal1Delay, 7);
    model.setRegister(datamap::kRegAbnormal2Delay, 8);
    model.setRegister(datamap::kRegStopDelay, 60);
    model.setRegister(datamap::kRegOverVoltage, 270);
    model.setRegister(datamap::kRegUnderVoltage, 180);
    const ParameterState before = parameterState(screen);
    Lamp *rxdLamp = rig.form().liveScreen().RXD_Lamp();
    QCOMPARE(rxdLamp->color(), QColor(255, 255, 255));
    ModalAnswerer answerer;
    model.addFault(fault, Kind::Block4, 1);

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("Read_Command"))));
    QCOMPARE(answerer.ids(), boxes);
    QCOMPARE(parameterState(screen), before);
    QCOMPARE(rxdLamp->color() == QColor(0, 255, 0), rxdGreen);
    QCOMPARE(kindsOnLine(rig.port()), QStringList{"block4"});
    QVERIFY(allEnabled(rig, kParameterButtons));
    if (fault == Fault::Gone)
        replugAndReselect(rig, answerer);
    QVERIFY(rig.waitLineQuiet(settleFor(fault)));

    answerer.clearSeen();
    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("Read_Command"))));
    QVERIFY(answerer.ids().isEmpty());
    const ParameterState read{2, 0, {"7", "8", "60", "270", "180"}, {7, 8, 60, 270, 180}};
    QCOMPARE(parameterState(screen), read);
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestFaultMatrix::coilCommand(Fault fault, const QStringList &boxes)
{
    ToolRig rig;
    LiveScreen &screen = rig.form().liveScreen();
    ModalAnswerer answerer;
    bool pollingAtBox = true;
    answerer.onShown = [&](QMessageBox *) {
        pollingAtBox = rig.form().service().poll().Graph_Sample_Timer().isActive();
    };
    rig.model().addFault(fault, Kind::Coil, 1);
    const int from = int(rig.port().requests().size());

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("auto_manu_1"))));
    const bool longTaken = fault == Fault::Long && answerer.ids().isEmpty();
    QCOMPARE(answerer.ids(), longTaken ? QStringList{} : boxes);
    // One request, no retry; the controller received it and acted on it.
    QCOMPARE(kindsOnLine(rig.port(), from).count(QStringLiteral("coil")), 1);
    QCOMPARE(rig.model().coilActions(), QList<quint16>{datamap::kCoilManual});
    QCOMPARE(screen.Shape8()->color(), QColor(0, 255, 0));
    QCOMPARE(screen.Shape7()->color(), QColor(255, 255, 255));
    QVERIFY(allEnabled(rig, kSwitchButtons));
    // The poll comes back only once the message is closed.
    if (!longTaken)
        QVERIFY(!pollingAtBox);
    QVERIFY(rig.form().service().poll().Graph_Sample_Timer().isActive());
    QCOMPARE(rig.form().service().poll().Graph_Sample_Timer().interval(), 1000);
    if (fault == Fault::Gone)
        replugAndReselect(rig, answerer);

    answerer.clearSeen();
    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("auto_manu_0"))));
    QVERIFY(answerer.ids().isEmpty());
    QCOMPARE(rig.model().coilActions(), (QList<quint16>{datamap::kCoilManual, datamap::kCoilAutomatic}));
    QCOMPARE(screen.Shape7()->color(), QColor(0, 255, 0));
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestFaultMatrix::registerWrite(Fault fault, const QStringList &boxes, int attempts, bool confirmed)
{
    ToolRig::Options options;
    options.serviceMode = true;
    ToolRig rig(options);
    PollCycle &poll = rig.form().service().poll();
    // As after the first tick: the boxes hold the controller's values (220)
    // and the poll no longer rewrites them.
    poll.setCorrectionsLoaded(1);
    auto *box = rig.find<QLineEdit>(QStringLiteral("volt1a_corr"));
    box->setText(QStringLiteral("231"));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    const QMetaObject::Connection hook = faultRegister(rig.port(), datamap::kRegCorr1A, fault, 3);
    const int from = int(rig.port().requests().size());

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("write_correct_1A")),
                          &rig.form().service().correctionWrites(), &CorrectionWrites::writeFinished));
    const bool longTaken = fault == Fault::Long && answerer.ids() == QStringList{"MsgConfirmWrite"};
    if (longTaken) {
        confirmed = true;
        attempts = int(registersOnLine(rig.port(), from).size());
        QVERIFY(attempts >= 1 && attempts <= 3);
    }
    QCOMPARE(answerer.ids(), longTaken ? QStringList{"MsgConfirmWrite"} : boxes);
    QCOMPARE(registersOnLine(rig.port(), from), QList<quint16>(attempts, datamap::kRegCorr1A));
    // The controller stores what it received, answered well or not.
    QCOMPARE(rig.model().registerValue(datamap::kRegCorr1A), quint16(231));
    QCOMPARE(box->text(), QStringLiteral("231"));
    QVERIFY(rig.find<QProgressBar>(QStringLiteral("ProgressBar2"))->isHidden());
    QVERIFY(rig.find<QPushButton>(QStringLiteral("write_correct"))->isEnabled());
    if (confirmed) {
        QCOMPARE(poll.CorrectionsLoaded(), quint8(0));
        QVERIFY(poll.Graph_Sample_Timer().isActive());
    } else {
        // Given up: the poll stays stopped and the typed values stay.
        QCOMPARE(poll.CorrectionsLoaded(), quint8(1));
        QVERIFY(!poll.Graph_Sample_Timer().isActive());
        QVERIFY(answerer.ids().contains(fault == Fault::Gone ? QStringLiteral("MsgNoPort")
                                                             : QStringLiteral("MsgWriteFail")));
    }
    QObject::disconnect(hook);
    if (fault == Fault::Gone)
        replugAndReselect(rig, answerer);
    QVERIFY(rig.waitLineQuiet(settleFor(fault), QStringLiteral("register")));

    answerer.clearSeen();
    box->setText(QStringLiteral("232"));
    const int again = int(rig.port().requests().size());
    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("write_correct_1A")),
                          &rig.form().service().correctionWrites(), &CorrectionWrites::writeFinished));
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QCOMPARE(registersOnLine(rig.port(), again), QList<quint16>{datamap::kRegCorr1A});
    QCOMPARE(rig.model().registerValue(datamap::kRegCorr1A), quint16(232));
    QCOMPARE(poll.CorrectionsLoaded(), quint8(0));
    QVERIFY(poll.Graph_Sample_Timer().isActive());
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

void TestFaultMatrix::writeSeries(Fault fault, const QStringList &boxes, int attempts, bool confirmed)
{
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    screen.option2()->setChecked(true);
    screen.hScroll4()->setValue(8);
    screen.hScroll7()->setValue(45);
    screen.hScroll9()->setValue(180);
    screen.abnormal2Delay()->setText(QStringLiteral("12")); // typed: HScroll2 keeps 5
    const ParameterState before = parameterState(screen);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    int progressAtBox = -1;
    answerer.onShown = [&](QMessageBox *box) {
        if (box->objectName() != QStringLiteral("MsgConfirmWrite"))
            progressAtBox = screen.progressBar1()->isVisible() ? screen.progressBar1()->value() : -1;
    };
    // The last register of the series misbehaves; the six before it are
    // answered well.
    const QMetaObject::Connection hook = faultRegister(rig.port(), datamap::kRegUnderVoltage, fault, 3);

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("Write_Command"))));
    const bool longTaken = fault == Fault::Long && answerer.ids() == QStringList{"MsgConfirmWrite"};
    if (longTaken) {
        confirmed = true;
        attempts = int(registersOnLine(rig.port()).count(datamap::kRegUnderVoltage));
        QVERIFY(attempts >= 1 && attempts <= 3);
    }
    QCOMPARE(answerer.ids(), longTaken ? QStringList{"MsgConfirmWrite"} : boxes);
    const QList<quint16> head{datamap::kRegPriority,       datamap::kRegAcSystem,  datamap::kRegAbnormal1Delay,
                              datamap::kRegAbnormal2Delay, datamap::kRegStopDelay, datamap::kRegOverVoltage};
    QCOMPARE(registersOnLine(rig.port()), head + QList<quint16>(attempts, datamap::kRegUnderVoltage));
    // Everything the controller received it stored, the faulted register too.
    const QList<ControllerModel::RegisterWrite> stored{{1012, 2},  {1011, 1},   {1006, 8},  {1007, 12},
                                                       {1008, 45}, {1009, 264}, {1010, 180}};
    ControllerModel &model = rig.model();
    for (const auto &w : stored)
        QCOMPARE(model.registerValue(w.reg), w.value);
    if (!confirmed && fault != Fault::Gone)
        QCOMPARE(progressAtBox, 85); // the prompt comes after six registers
    QCOMPARE(parameterState(screen), before);
    QVERIFY(screen.progressBar1()->isHidden());
    QVERIFY(screen.writeLabel()->isHidden());
    QVERIFY(allEnabled(rig, kParameterButtons));
    if (!confirmed)
        QVERIFY(answerer.ids().contains(fault == Fault::Gone ? QStringLiteral("MsgNoPort")
                                                             : QStringLiteral("MsgWriteFail")));
    QObject::disconnect(hook);
    if (fault == Fault::Gone)
        replugAndReselect(rig, answerer);
    QVERIFY(rig.waitLineQuiet(settleFor(fault)));

    answerer.clearSeen();
    model.clearRecords();
    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("Write_Command"))));
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QVERIFY2(model.registerWrites() == stored, qPrintable(describe(model.registerWrites())));
    QCOMPARE(parameterState(screen), before);
    const QStringList bad = rig.badFrames();
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
}

// A nine-byte echo in the middle of a series: whether that attempt is taken
// (its eighth byte came in alone) or fails and is repeated, the extra byte
// may never make the next register fail. It arrives just after the next
// register's input was discarded, before that request has even left.
void TestFaultMatrix::surplusEchoByteInSeries()
{
    ToolRig rig;
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    ParameterScreen &screen = rig.form().parameterScreen();
    screen.hScroll4()->setValue(8);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    answerer.answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    faultRegister(rig.port(), datamap::kRegAbnormal1Delay, Fault::Long, 1);

    QVERIFY(clickAndAwait(rig.find<QPushButton>(QStringLiteral("Write_Command"))));
    const QList<quint16> sent = registersOnLine(rig.port());
    QCOMPARE(sent.mid(0, 3),
             (QList<quint16>{datamap::kRegPriority, datamap::kRegAcSystem, datamap::kRegAbnormal1Delay}));
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QVERIFY(sent.count(datamap::kRegAbnormal2Delay) <= 2);
    QCOMPARE(rig.model().registerValue(datamap::kRegAbnormal1Delay), quint16(8));
    QCOMPARE(rig.model().registerValue(datamap::kRegUnderVoltage), quint16(172));
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
