// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "lineframes.h"
#include "modalanswerer.h"
#include "parameterstate.h"
#include "toolrig.h"

#include "crc.h"
#include "datamap.h"
#include "language.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "requestframe.h"
#include "windowparts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using Button = QMessageBox::StandardButton;

namespace {

// A parameter block reply as the controller sends it, with a good CRC.
QByteArray parameterReply(int abnormal1, int abnormal2, int stop, int over, int under, int acSystem, int priority)
{
    // The two voltages take two bytes each, high byte first, while the other fields take one. A
    // voltage of 360 is 0x0168 and goes out as 01 68. Bytes 3 to 5 stay zero.
    QByteArray b(17, '\0');
    b[0] = char(1);
    b[1] = char(3);
    b[2] = char(9);
    b[6] = char(abnormal1);
    b[7] = char(abnormal2);
    b[8] = char(stop);
    b[9] = char(over >> 8);
    b[10] = char(over & 0xFF);
    b[11] = char(under >> 8);
    b[12] = char(under & 0xFF);
    b[13] = char(acSystem);
    b[14] = char(priority);
    // The CRC covers the 15 bytes before it and is stored high byte first, the reverse of the
    // usual Modbus RTU order. If a byte is changed after this line, the reply no longer passes the
    // check.
    const quint16 c = crc::compute(b.constData(), 15);
    b[15] = char(c >> 8);
    b[16] = char(c & 0xFF);
    return b;
}

// In the order first delay, second delay, stop delay, over voltage, under voltage. Lists of bar
// values and of displays in these tests use the same order, so an entry moved here must be moved
// there too.
const QStringList kBarNames{QStringLiteral("HScroll4"), QStringLiteral("HScroll2"), QStringLiteral("HScroll7"),
                            QStringLiteral("HScroll8"), QStringLiteral("HScroll9")};
// The position here is the position in the result of fiveButtonsEnabled(): write first, then read,
// restore, minimum and maximum.
const QStringList kFiveButtons{QStringLiteral("Write_Command"), QStringLiteral("Read_Command"),
                               QStringLiteral("Restore_Command"), QStringLiteral("Min_Command"),
                               QStringLiteral("Max_Command")};

// Displays and bars are kept apart because they can differ: a display may show a value that its
// bar has refused.
const QStringList kFactoryDisplays{"5", "5", "90", "264", "172"};
const QList<int> kFactoryBars{5, 5, 90, 264, 172};

} // namespace

// The parameter read and write of the parameter screen, clicked in the main
// window against the simulated controller at the real line rate.
class TestParameterExchange : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readAppliesAllSevenFields();
    void readWithoutProperReply_data();
    void readWithoutProperReply();
    void readStopsAtValueItsControlCannotTake_data();
    void readStopsAtValueItsControlCannotTake();
    void readWithoutPortSaysNoPort_data();
    void readWithoutPortSaysNoPort();

    void writeCancelledSendsNothing();
    void writeSendsSevenRegistersInOrder_data();
    void writeSendsSevenRegistersInOrder();
    void writeTakesEachValueWhenItsStepBegins();
    void writeStopsWhenDelayBoxTurnsUnusable();
    void writeGivenUpAtStopDelay();
    void writeRetriedAtStopDelayCarriesOn();
    void writeSendsTypedAbnormal2Delay_data();
    void writeSendsTypedAbnormal2Delay();
    void writeRefusesBadAbnormal2Delay_data();
    void writeRefusesBadAbnormal2Delay();
    void writeWithoutPortEndsLikeCancel();

private:
    void makeRig(quint8 language);
    ParameterState state() const;
    QPushButton *button(const QString &name) const { return m_rig->find<QPushButton>(name); }
    QList<bool> fiveButtonsEnabled() const;
    void setParameterRegisters(int priority, int acSystem, int a1, int a2, int stop, int over, int under);

    std::unique_ptr<ToolRig> m_rig;
    // These raw pointers belong to widgets inside the rig's form. They go stale as soon as m_rig
    // is reset, so makeRig() looks all of them up again.
    ParameterScreen *m_screen = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_writeLabel = nullptr;
    QLineEdit *m_abnormal2 = nullptr;
};

void TestParameterExchange::makeRig(quint8 language)
{
    // init() has already built a rig when a test calls this for another language. The old one is
    // destroyed first, so two windows never exist side by side.
    m_rig.reset();
    ToolRig::Options options;
    options.language = language;
    m_rig = std::make_unique<ToolRig>(options);
    // Opens the screen through its menu entry, as a user would. The widgets looked up below are
    // then those of a screen that is showing.
    menuEntry(m_rig->form(), "Menu_Set_Para")->trigger();
    m_screen = &m_rig->form().parameterScreen();
    QVERIFY(m_screen->isVisible());
    m_progress = m_rig->find<QProgressBar>(QStringLiteral("ProgressBar1"));
    m_writeLabel = m_rig->find<QLabel>(QStringLiteral("Write_Label"));
    m_abnormal2 = m_rig->find<QLineEdit>(QStringLiteral("ABNormalⅡ_Delay"));
}

void TestParameterExchange::init()
{
    makeRig(language::kChinese);
}

void TestParameterExchange::cleanup()
{
    // Has to be read before the reset, since the counter lives in the rig.
    QCOMPARE(m_rig->endRequests(), 0); // the program never asked to end
    m_rig.reset();
}

ParameterState TestParameterExchange::state() const
{
    return parameterState(m_rig->form().parameterScreen());
}

QList<bool> TestParameterExchange::fiveButtonsEnabled() const
{
    QList<bool> out;
    for (const QString &name : kFiveButtons)
        out << button(name)->isEnabled();
    return out;
}

// The arguments start with priority and AC system, while parameterReply() takes those two last and
// in the opposite order. All are plain ints, so the compiler does not notice a mix-up.
void TestParameterExchange::setParameterRegisters(int priority, int acSystem, int a1, int a2, int stop, int over,
                                                  int under)
{
    ControllerModel &m = m_rig->model();
    m.setRegister(datamap::kRegPriority, quint16(priority));
    m.setRegister(datamap::kRegAcSystem, quint16(acSystem));
    m.setRegister(datamap::kRegAbnormal1Delay, quint16(a1));
    m.setRegister(datamap::kRegAbnormal2Delay, quint16(a2));
    m.setRegister(datamap::kRegStopDelay, quint16(stop));
    m.setRegister(datamap::kRegOverVoltage, quint16(over));
    m.setRegister(datamap::kRegUnderVoltage, quint16(under));
}

// --- read ---------------------------------------------------------------------------------

void TestParameterExchange::readAppliesAllSevenFields()
{
    const ParameterState factory{1, 1, kFactoryDisplays, kFactoryBars};
    QCOMPARE(state(), factory);
    // Each value differs from the factory state checked above, so a field that the read failed to
    // apply would show in the comparison.
    setParameterRegisters(2, 0, 12, 34, 45, 250, 180);
    Lamp *rxd = m_rig->form().liveScreen().RXD_Lamp();
    // Set to white so that the green seen afterwards must come from this read.
    rxd->setColor(Qt::white);

    QList<QList<bool>> buttonsWhileAsked;
    // Sampled at the moment the port receives the request, which falls inside the wait. The later
    // comparison with a list of one sample also proves that only one request went out.
    connect(&m_rig->port(), &SimulatedPort::requestReceived, this,
            [&](const QByteArray &, qint64) { buttonsWhileAsked << fiveButtonsEnabled(); });
    // No answer is prepared, because a read that works must not open a message box. The empty
    // ids() below confirms that.
    ModalAnswerer answerer;
    QElapsedTimer t;
    t.start();
    QVERIFY(clickAndAwait(button(QStringLiteral("Read_Command"))));
    // Covers the click and everything up to the end of the read, so it can be held against the
    // length of the reply window.
    const qint64 ms = t.elapsed();

    QCOMPARE(answerer.ids(), QStringList());
    QCOMPARE(state(), (ParameterState{2, 0, {"12", "34", "45", "250", "180"}, {12, 34, 45, 250, 180}}));
    QCOMPARE(rxd->color(), QColor(0, 255, 0));
    QCOMPARE(requestBytes(m_rig->port()), QList<QByteArray>{RequestFrame::blockRead(4).encode()});
    // Only the read's own two buttons are disabled while it waits.
    QCOMPARE(buttonsWhileAsked, (QList<QList<bool>>{{false, false, true, true, true}}));
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
    // The reply is in after ~40 ms, yet the whole window is waited out.
    QVERIFY2(ms >= 390, qPrintable(QString::number(ms)));
}

void TestParameterExchange::readWithoutProperReply_data()
{
    // The rows fall into two groups. Where 17 bytes do not arrive within the window, the user is
    // told. Where 17 bytes arrive but fail the CRC check, the read ends without a message.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("noReplyMessage");
    QTest::newRow("silent") << Fault::Silent << true;
    QTest::newRow("16 bytes") << Fault::Short << true;
    QTest::newRow("18 bytes") << Fault::Long << true;
    QTest::newRow("after the window") << Fault::Late << true;
    QTest::newRow("trickling past the window") << Fault::Trickle << true;
    QTest::newRow("bad CRC") << Fault::BadCrc << false;
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << false;
    QTest::newRow("data byte changed") << Fault::WrongEcho << false;
}

void TestParameterExchange::readWithoutProperReply()
{
    QFETCH(Fault, fault);
    QFETCH(bool, noReplyMessage);
    // What the controller holds differs from the screen in every field.
    setParameterRegisters(2, 0, 12, 34, 45, 250, 180);
    m_rig->model().addFault(fault, Kind::Block4, 1);
    Lamp *rxd = m_rig->form().liveScreen().RXD_Lamp();
    rxd->setColor(Qt::white);
    // Changing the model's registers does not touch the screen, so this is still the factory
    // state, and it has to survive the failed read.
    const ParameterState before = state();

    ModalAnswerer answerer;
    // Puts the message times on the port's clock, so that they can be subtracted from the start
    // times of the frames.
    answerer.setClock([this] { return m_rig->port().clockMs(); });
    if (noReplyMessage)
        answerer.answer(QStringLiteral("MsgNoReply"), Button::Ok);
    QList<bool> buttonsDuringMessage;
    // Sampled while the box is open. By the time the click has been awaited the buttons are
    // enabled again, and the state during the message could no longer be seen.
    answerer.onShown = [&](QMessageBox *) { buttonsDuringMessage = fiveButtonsEnabled(); };
    QVERIFY(clickAndAwait(button(QStringLiteral("Read_Command"))));

    QCOMPARE(answerer.ids(), noReplyMessage ? QStringList{"MsgNoReply"} : QStringList());
    QCOMPARE(state(), before);
    // Seventeen bytes light the receive lamp even when their CRC fails.
    QCOMPARE(rxd->color(), noReplyMessage ? QColor(Qt::white) : QColor(0, 255, 0));
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
    if (noReplyMessage) {
        // first() has an entry here because the comparison of ids() above would already have ended
        // the test without one.
        const ModalAnswerer::Seen seen = answerer.seen().first();
        // Two lines, the first ending in seven blanks.
        QCOMPARE(seen.text.split(QRegularExpression(QStringLiteral("\r\n?|\n"))),
                 (QStringList{QStringLiteral("警告!       "), QStringLiteral("控制器没反应或数据传输错误!")}));
        QCOMPARE(seen.title, QStringLiteral("告警"));
        QCOMPARE(buttonsDuringMessage, (QList<bool>{false, false, true, true, true}));
        // Told once the 400 ms window is over, not before.
        const qint64 sent = m_rig->port().requests().first().startMs;
        // The lower bound allows 20 ms of timer tolerance below the 400 ms window. The upper bound
        // is wide so that a busy machine does not fail the test.
        QVERIFY2(seen.ms - sent >= 380 && seen.ms - sent < 1500, qPrintable(QString::number(seen.ms - sent)));
    }
}

void TestParameterExchange::readStopsAtValueItsControlCannotTake_data()
{
    // Each row gives a raw reply and the screen it must leave behind. The fields are applied in
    // the order priority, AC system, first delay, second delay, stop delay, over voltage, under
    // voltage. The first value that cannot be taken ends the read, and earlier fields keep their
    // new values.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("typedAbnormal2"); // typed into ABNormalⅡ_Delay before the read; empty: nothing
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("acSystem");
    QTest::addColumn<QStringList>("displays");
    QTest::addColumn<QList<int>>("bars");

    // The screen starts at the factory values with Option3 and AC system 0;
    // the base reply differs from it in every field.
    const auto reply = [](int a1, int a2, int stop, int over, int under, int ac, int prio) {
        return parameterReply(a1, a2, stop, over, under, ac, prio);
    };
    const QStringList all{"12", "34", "45", "250", "180"};
    const QList<int> allBars{12, 34, 45, 250, 180};
    // clang-format off
    QTest::newRow("all seven") << reply(12, 34, 45, 250, 180, 1, 2) << QString() << 2 << 1 << all << allBars;
    // The option number is not the priority number: 3 selects Option1, while 2 selects Option2. A
    // priority with no option, such as 0 or 7 below, changes nothing but does not stop the read.
    QTest::newRow("Priority 3 selects Option1") << reply(12, 34, 45, 250, 180, 1, 3) << QString() << 1 << 1 << all
                                                << allBars;
    QTest::newRow("Priority 0 leaves the options") << reply(12, 34, 45, 250, 180, 1, 0) << QString() << 3 << 1
                                                   << all << allBars;
    QTest::newRow("Priority 7 leaves the options") << reply(12, 34, 45, 250, 180, 1, 7) << QString() << 3 << 1
                                                   << all << allBars;
    // Priority comes before the AC system, so Option2 is already selected when the read stops. The
    // combo box keeps index 0 and every later field stays at its factory value.
    QTest::newRow("AcSystem 2 stops the read") << reply(12, 34, 45, 250, 180, 2, 2) << QString() << 2 << 0
                                               << kFactoryDisplays << kFactoryBars;
    // The display is set before the bar. So 61 appears as text while the bar, which refuses it,
    // stays at 5, and the four fields after it are untouched.
    QTest::newRow("Abnormal1Delay 61") << reply(61, 34, 45, 250, 180, 1, 2) << QString() << 2 << 1
                                       << QStringList{"61", "5", "90", "264", "172"} << kFactoryBars;
    QTest::newRow("Abnormal2Delay 61") << reply(12, 61, 45, 250, 180, 1, 2) << QString() << 2 << 1
                                       << QStringList{"12", "61", "90", "264", "172"}
                                       << QList<int>{12, 5, 90, 264, 172};
    QTest::newRow("StopDelay 91") << reply(12, 34, 91, 250, 180, 1, 2) << QString() << 2 << 1
                                  << QStringList{"12", "34", "91", "264", "172"}
                                  << QList<int>{12, 34, 90, 264, 172};
    // 360 arrives as bytes 01 68, a properly formed number, so it reaches the display. Only the
    // bar refuses it and stays at 264. The row with 49 shows the same at the low end of the range.
    QTest::newRow("OverVoltage 360") << reply(12, 34, 45, 360, 180, 1, 2) << QString() << 2 << 1
                                     << QStringList{"12", "34", "45", "360", "172"}
                                     << QList<int>{12, 34, 45, 264, 172};
    QTest::newRow("OverVoltage 49") << reply(12, 34, 45, 49, 180, 1, 2) << QString() << 2 << 1
                                    << QStringList{"12", "34", "45", "49", "172"}
                                    << QList<int>{12, 34, 45, 264, 172};
    // This is the last field, so the six before it are all applied and only the bar for under
    // voltage stays behind, at 172.
    QTest::newRow("UnderVoltage 301") << reply(12, 34, 45, 250, 301, 1, 2) << QString() << 2 << 1
                                      << QStringList{"12", "34", "45", "250", "301"}
                                      << QList<int>{12, 34, 45, 250, 172};
    // A high byte of 128 or more is no value: the read ends at that field,
    // after the priority, the AC system and the delays went on the screen.
    QTest::newRow("OverVoltage high byte 0x80") << reply(12, 34, 45, 0x8000, 180, 1, 2) << QString() << 2 << 1
                                                << QStringList{"12", "34", "45", "264", "172"}
                                                << QList<int>{12, 34, 45, 264, 172};
    // Unlike 301 above, no number is formed from these bytes, so not even the display changes: it
    // still shows 172.
    QTest::newRow("UnderVoltage high byte 0xFF") << reply(12, 34, 45, 250, 0xFF00, 1, 2) << QString() << 2 << 1
                                                 << QStringList{"12", "34", "45", "250", "172"}
                                                 << QList<int>{12, 34, 45, 250, 172};
    // The display is set even when its bar already stands at the value.
    QTest::newRow("typed delay replaced") << reply(12, 5, 45, 250, 180, 1, 2) << QStringLiteral("abc") << 2 << 1
                                          << QStringList{"12", "5", "45", "250", "180"}
                                          << QList<int>{12, 5, 45, 250, 180};
    // The first delay of 61 ends the read one field earlier, so the typed text is never
    // overwritten although the reply holds a good second delay of 5.
    QTest::newRow("typed delay kept when the read stops before it")
        << reply(61, 5, 45, 250, 180, 1, 2) << QStringLiteral("abc") << 2 << 1
        << QStringList{"61", "abc", "90", "264", "172"} << kFactoryBars;
    // clang-format on
}

void TestParameterExchange::readStopsAtValueItsControlCannotTake()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, typedAbnormal2);
    QFETCH(int, option);
    QFETCH(int, acSystem);
    QFETCH(QStringList, displays);
    QFETCH(QList<int>, bars);

    // The factory screen has Option1 and AC system 1, which some rows expect as their result.
    // Moving both away first makes it visible that the read set them.
    m_rig->find<QRadioButton>(QStringLiteral("Option3"))->setChecked(true);
    m_rig->find<QComboBox>(QStringLiteral("AC_Combo"))->setCurrentIndex(0);
    if (!typedAbnormal2.isEmpty())
        m_abnormal2->setText(typedAbnormal2);
    // Replaces the answer to the block 4 request, the one that Read_Command sends, so the test
    // decides every byte of it.
    m_rig->model().setReplyOverride(4, reply);

    ModalAnswerer answerer;
    QVERIFY(clickAndAwait(button(QStringLiteral("Read_Command"))));

    // Stopping at a value is silent: the user gets no message box, and the buttons come back as
    // after a full read.
    QCOMPARE(answerer.ids(), QStringList());
    QCOMPARE(state(), (ParameterState{option, acSystem, displays, bars}));
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

void TestParameterExchange::readWithoutPortSaysNoPort_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("no port open") << false;
    QTest::newRow("line gone during the read") << true;
}

void TestParameterExchange::readWithoutPortSaysNoPort()
{
    QFETCH(bool, portOpen);
    setParameterRegisters(2, 0, 12, 34, 45, 250, 180);
    // Two ways to be without a port: it vanishes once the request is out, or it is closed before
    // the click. Both must end in the same message, and only the number of requests tells them
    // apart: 1 against 0.
    if (portOpen)
        m_rig->model().addFault(Fault::Gone, Kind::Block4, 1);
    else
        m_rig->port().Close();
    const ParameterState before = state();

    ModalAnswerer answerer;
    QVERIFY(clickAndAwait(button(QStringLiteral("Read_Command"))));

    // Told, since a read that ends quietly would look like one that worked.
    QCOMPARE(answerer.ids(), QStringList{"MsgNoPort"});
    QCOMPARE(state(), before);
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
    QCOMPARE(m_rig->port().requests().size(), portOpen ? 1 : 0);
}

// --- write --------------------------------------------------------------------------------

void TestParameterExchange::writeCancelledSendsNothing()
{
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Cancel);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QCOMPARE(answerer.seen().first().text, QStringLiteral("确实要写入？"));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("写入参数"));
    // Lets the event loop run for a while, so that a request sent with a delay would be in the log
    // before it is counted.
    QTest::qWait(100);
    QCOMPARE(m_rig->port().requests().size(), 0);
    QVERIFY(m_rig->model().registerWrites().isEmpty());
    // isHidden() looks at the widget's own state. A check for not visible would also pass if only
    // the surrounding screen were hidden.
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeLabel->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

void TestParameterExchange::writeSendsSevenRegistersInOrder_data()
{
    QTest::addColumn<quint8>("language");
    // The text ends in a blank because the percentage is joined straight to it: "finishing " and
    // 15 give "finishing 15%".
    QTest::addColumn<QString>("completed");
    QTest::newRow("Chinese") << language::kChinese << QStringLiteral("写入已完成 ");
    QTest::newRow("English") << language::kEnglish << QStringLiteral("finishing ");
}

void TestParameterExchange::writeSendsSevenRegistersInOrder()
{
    QFETCH(quint8, language);
    QFETCH(QString, completed);
    // Replaces the rig from init(). Everything that refers to its widgets, model or port has to be
    // set up after this line.
    makeRig(language);

    m_rig->find<QRadioButton>(QStringLiteral("Option2"))->setChecked(true);
    m_rig->find<QComboBox>(QStringLiteral("AC_Combo"))->setCurrentIndex(0);
    const QList<int> values{7, 8, 30, 250, 180};
    // The values follow the order of kBarNames: 30 goes to HScroll7 and must arrive in register
    // 1008. The second value, 8, reaches register 1007 by way of the delay box, which follows its
    // bar.
    for (int i = 0; i < 5; ++i)
        m_rig->find<QScrollBar>(kBarNames[i])->setValue(values[i]);
    const ParameterState before = state();

    // What the user sees while each register is on its way to the controller.
    struct During
    {
        bool progressShown;
        bool labelShown;
        QString label;
        QList<bool> buttons;
    };
    QList<During> during;
    // The signal comes when the model takes the register, before the program has handled the echo.
    // Each sample therefore shows the screen as the previous step left it.
    connect(&m_rig->model(), &ControllerModel::registerWritten, this, [&](quint16, quint16) {
        during << During{m_progress->isVisible(), m_writeLabel->isVisible(), m_writeLabel->text(),
                         fiveButtonsEnabled()};
    });
    QSignalSpy progressValues(m_progress, &QProgressBar::valueChanged);
    // Given the port so that the moment of hiding can be compared with the times of its frames.
    HideWatch progressHidden(m_progress, &m_rig->port());
    HideWatch labelHidden(m_writeLabel, &m_rig->port());

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    // Option2 gives priority 2 and the combo box gives 0; then come the five bars in order. The
    // comparison covers the complete log, so an extra attempt or any other request would fail it.
    const QList<QByteArray> expected{registerFrame(1012, 2),  registerFrame(1011, 0),  registerFrame(1006, 7),
                                     registerFrame(1007, 8),  registerFrame(1008, 30), registerFrame(1009, 250),
                                     registerFrame(1010, 180)};
    QCOMPARE(requestBytes(m_rig->port()), expected);
    for (const QByteArray &frame : requestBytes(m_rig->port())) {
        QCOMPARE(quint8(frame[0]), quint8(0)); // register writes go to address 0
        QCOMPARE(quint8(frame[1]), quint8(6));
        QVERIFY(crc::replyGood(frame));
    }
    QCOMPARE(registersEchoed(m_rig->port()), (QList<quint16>{1012, 1011, 1006, 1007, 1008, 1009, 1010}));

    QList<int> values2;
    for (const QList<QVariant> &args : progressValues)
        values2 << args.first().toInt();
    QCOMPARE(values2, (QList<int>{15, 30, 45, 60, 70, 85, 100}));

    // Must hold before the samples are indexed below: one for each of the seven registers.
    QCOMPARE(during.size(), 7);
    // Progress bar and caption do not appear before the first echo, so they are still hidden while
    // the first register is on its way.
    QVERIFY(!during[0].progressShown && !during[0].labelShown);
    QStringList texts;
    // Sample 1 shows the text of step 0, "15%", and sample 6 shows "85%". The text for 100 percent
    // follows the last echo, so no sample holds it and it is read from the label afterwards.
    for (int i = 1; i < 7; ++i) {
        QVERIFY2(during[i].progressShown && during[i].labelShown, qPrintable(QString::number(i)));
        texts << during[i].label;
    }
    texts << m_writeLabel->text(); // the last text stays in the hidden caption
    for (const During &d : during)
        QCOMPARE(d.buttons, (QList<bool>{false, false, false, false, false}));

    QStringList expectedTexts;
    for (int p : {15, 30, 45, 60, 70, 85, 100})
        expectedTexts << completed + QString::number(p) + u'%';
    QCOMPARE(texts, expectedTexts);

    // The 100 % state stays up for half a second after the last echo.
    QCOMPARE(progressHidden.hiddenAt.size(), 1);
    QCOMPARE(labelHidden.hiddenAt.size(), 1);
    const qint64 held = progressHidden.hiddenAt.first() - m_rig->port().requests().last().ms;
    // Half a second with 20 ms of tolerance below it and ample room above for a slow machine.
    QVERIFY2(held >= 480 && held < 1500, qPrintable(QString::number(held)));
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeLabel->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
    // A write only reads the controls and leaves each of them as it was.
    QCOMPARE(state(), before);
}

void TestParameterExchange::writeTakesEachValueWhenItsStepBegins()
{
    // The user moves HScroll7 before its step and HScroll8 during its step.
    connect(&m_rig->model(), &ControllerModel::registerWritten, this, [&](quint16 reg, quint16) {
        // Priority is the first step and the stop delay the fifth, so a value of 33 set now is
        // still in time.
        if (reg == datamap::kRegPriority)
            m_rig->find<QScrollBar>(QStringLiteral("HScroll7"))->setValue(33);
        // Register 1009 has already been sent when this runs, so the new 200 comes too late for
        // the line.
        if (reg == datamap::kRegOverVoltage)
            m_rig->find<QScrollBar>(QStringLiteral("HScroll8"))->setValue(200);
    });
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    // 1008 carries the 33 set during the first step instead of the factory 90. 1009 carries 264,
    // the value the bar had when its step began. Reading all values up front or reading them late
    // would each break one of the two.
    const QList<ControllerModel::RegisterWrite> expected{{1012, 3},  {1011, 1},   {1006, 5},  {1007, 5},
                                                         {1008, 33}, {1009, 264}, {1010, 172}};
    QCOMPARE(m_rig->model().registerWrites(), expected);
    // The late move still reached the screen, so the 264 on the line is not explained by a bar
    // that did not move.
    QCOMPARE(m_rig->find<QLabel>(QStringLiteral("Over_Volt"))->text(), QStringLiteral("200"));
}

void TestParameterExchange::writeStopsWhenDelayBoxTurnsUnusable()
{
    connect(&m_rig->model(), &ControllerModel::registerWritten, this, [&](quint16 reg, quint16) {
        // Done while the second register is on the line. The box held a good value when the write
        // was confirmed, so the question comes first. Register 1006 is still written, and the
        // fourth step then finds "abc" and stops before 1007.
        if (reg == datamap::kRegAcSystem)
            m_abnormal2->setText(QStringLiteral("abc"));
    });
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok).answer(QStringLiteral("MsgBadValue"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgBadValue"}));
    QCOMPARE(registersOnLine(m_rig->port()), (QList<quint16>{1012, 1011, 1006}));
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeLabel->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

void TestParameterExchange::writeGivenUpAtStopDelay()
{
    // The controller still echoes 1007 and then falls silent, so 1008, the stop delay, is the
    // first register without an echo.
    silenceRegistersAfterEcho(m_rig->port(), datamap::kRegAbnormal2Delay);
    HideWatch progressHidden(m_progress, &m_rig->port());
    ModalAnswerer answerer;
    answerer.setClock([this] { return m_rig->port().clockMs(); });
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok)
        .answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    // Starting values that the checks below do not accept, so they fail if the error message never
    // appeared.
    int progressAtFail = -1;
    bool progressShownAtFail = false;
    answerer.onShown = [&](QMessageBox *) {
        const ModalAnswerer::Seen seen = answerer.seen().last();
        // The callback also runs for the confirmation question, when no progress is shown yet.
        // Only the failure message is of interest.
        if (seen.id == QStringLiteral("MsgWriteFail")) {
            progressAtFail = m_progress->value();
            progressShownAtFail = m_progress->isVisible();
        }
    };
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgWriteFail"}));
    const ModalAnswerer::Seen fail = answerer.seen().last();
    QCOMPARE(fail.text, QStringLiteral("通讯失败！"));
    QCOMPARE(fail.title, QStringLiteral("写入错误"));
    // The first four registers need one attempt each and 1008 gets three, which makes seven
    // frames. Nothing is sent after the user gives up.
    QCOMPARE(registersOnLine(m_rig->port()), (QList<quint16>{1012, 1011, 1006, 1007, 1008, 1008, 1008}));
    QCOMPARE(registersEchoed(m_rig->port()), (QList<quint16>{1012, 1011, 1006, 1007}));

    // Three attempts about 500 ms apart, then the question.
    const QList<SimulatedPort::Frame> frames = registerWritesOnLine(m_rig->port());
    // Frames 4, 5 and 6 are the three attempts at 1008, so the loop measures the gaps from 4 to 5
    // and from 5 to 6.
    for (int i = 5; i < 7; ++i) {
        const qint64 gap = frames[i].startMs - frames[i - 1].startMs;
        QVERIFY2(gap >= 480 && gap < 1500, qPrintable(QString::number(gap)));
    }
    // The last attempt is also given its full wait before the user is asked.
    const qint64 untilAsked = fail.ms - frames[6].startMs;
    QVERIFY2(untilAsked >= 480 && untilAsked < 1500, qPrintable(QString::number(untilAsked)));

    // 60 is the mark of the fourth step, register 1007: progress counts echoed registers, not
    // those being tried.
    QCOMPARE(progressAtFail, 60);
    QVERIFY(progressShownAtFail);
    // Hidden at once after Cancel: no half-second hold.
    QCOMPARE(progressHidden.hiddenAt.size(), 1);
    const qint64 hiddenAfter = progressHidden.hiddenAt.first() - fail.ms;
    // 450 ms lies below the half-second hold of a completed write, so a hold after Cancel would be
    // caught.
    QVERIFY2(hiddenAfter < 450, qPrintable(QString::number(hiddenAfter)));
    QVERIFY(m_writeLabel->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

void TestParameterExchange::writeRetriedAtStopDelayCarriesOn()
{
    // Silent for three requests, which uses up the three attempts at 1008. The request sent after
    // Retry is answered again.
    silenceRegistersAfterEcho(m_rig->port(), datamap::kRegAbnormal2Delay, 3);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok)
        .answer(QStringLiteral("MsgWriteFail"), Button::Retry);
    QSignalSpy progressValues(m_progress, &QProgressBar::valueChanged);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgWriteFail"}));
    // Retry sends 1008 a fourth time and goes on to 1009 and 1010. The registers already echoed
    // are not sent again, so the write resumes where it failed.
    QCOMPARE(registersOnLine(m_rig->port()),
             (QList<quint16>{1012, 1011, 1006, 1007, 1008, 1008, 1008, 1008, 1009, 1010}));
    QCOMPARE(registersEchoed(m_rig->port()), (QList<quint16>{1012, 1011, 1006, 1007, 1008, 1009, 1010}));
    QCOMPARE(progressValues.last().first().toInt(), 100);
    QVERIFY(m_progress->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

void TestParameterExchange::writeSendsTypedAbnormal2Delay_data()
{
    QTest::addColumn<QString>("typed");
    // The bar is set to something other than the typed number, so the register shows which of the
    // two was sent.
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("sent");
    QTest::newRow("17 over a bar at 5") << "17" << 5 << 17;
    QTest::newRow("blanks around") << " 8 " << 40 << 8;
    QTest::newRow("leading zero") << "060" << 3 << 60;
    QTest::newRow("0 over a bar at 60") << "0" << 60 << 0;
    QTest::newRow("60 over a bar at 0") << "60" << 0 << 60;
}

void TestParameterExchange::writeSendsTypedAbnormal2Delay()
{
    QFETCH(QString, typed);
    QFETCH(int, bar);
    QFETCH(int, sent);
    QScrollBar *hscroll2 = m_rig->find<QScrollBar>(QStringLiteral("HScroll2"));
    // The bar has to be moved before the text is typed. Moving it also sets the box, so the other
    // order would wipe out the typed text.
    hscroll2->setValue(bar);
    m_abnormal2->setText(typed);

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    const QList<ControllerModel::RegisterWrite> writes = m_rig->model().registerWrites();
    QCOMPARE(writes.size(), 7);
    // Index 3 is the second delay, the fourth register of a write. Surrounding blanks and leading
    // zeros do not count: " 8 " is sent as 8 and "060" as 60.
    QCOMPARE(writes[3], (ControllerModel::RegisterWrite{1007, quint16(sent)}));
    // Neither the bar nor the text is adjusted to the other by the write: "060" stays in the box
    // just as it was typed.
    QCOMPARE(hscroll2->value(), bar);
    QCOMPARE(m_abnormal2->text(), typed);
}

void TestParameterExchange::writeRefusesBadAbnormal2Delay_data()
{
    // The box takes plain digits from 0 to 60. Refused are 61 as too large, either sign (even in
    // "+5"), a decimal point, blanks between digits, trailing letters, an empty box, digits
    // outside ASCII, and a number too long for an integer.
    QTest::addColumn<QString>("typed");
    QTest::newRow("61") << "61";
    QTest::newRow("-5") << "-5";
    QTest::newRow("abc") << "abc";
    QTest::newRow("5.5") << "5.5";
    QTest::newRow("empty") << "";
    QTest::newRow("+5") << "+5";
    QTest::newRow("blank inside") << "1 0";
    QTest::newRow("12abc") << "12abc";
    QTest::newRow("full-width digits") << QStringLiteral("１２");
    QTest::newRow("many digits") << "99999999999999999999";
}

void TestParameterExchange::writeRefusesBadAbnormal2Delay()
{
    QFETCH(QString, typed);
    m_abnormal2->setText(typed);

    ModalAnswerer answerer;
    // Only the refusal is expected: the box is checked before the question, so the user is not
    // asked to confirm a write that cannot start.
    answerer.answer(QStringLiteral("MsgBadValue"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), QStringList{"MsgBadValue"});
    // Gives a wrongly started write time to reach the port before the log is counted.
    QTest::qWait(50);
    QCOMPARE(m_rig->port().requests().size(), 0);
    QVERIFY(m_progress->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
    // The refused text stays in the box for the user to correct.
    QCOMPARE(m_abnormal2->text(), typed);
}

void TestParameterExchange::writeWithoutPortEndsLikeCancel()
{
    // The closed port is noticed only after the user has confirmed, so the question comes before
    // the message. With nothing sent, progress bar and caption end up hidden as after Cancel.
    m_rig->port().Close();
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok).answer(QStringLiteral("MsgNoPort"), Button::Ok);
    QVERIFY(clickAndAwait(button(QStringLiteral("Write_Command"))));

    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgNoPort"}));
    QCOMPARE(m_rig->port().requests().size(), 0);
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeLabel->isHidden());
    QCOMPARE(fiveButtonsEnabled(), (QList<bool>{true, true, true, true, true}));
}

// These tests drive real widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(TestParameterExchange)
#include "tst_parameterexchange.moc"
