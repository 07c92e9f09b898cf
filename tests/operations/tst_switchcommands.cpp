// SPDX-License-Identifier: MIT
#include "lineframes.h"
#include "modalanswerer.h"
#include "servicesession.h"
#include "toolrig.h"

#include "language.h"
#include "pollcycle.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;

namespace {

const QStringList kSwitchButtons{"Shut_Button_0", "Shut_Button_1", "auto_manu_0", "auto_manu_1"};
// Neither mode colour: shows whether a command touched the mode lamps.
const QColor kUntouched{1, 2, 3};

bool within(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

QList<bool> buttonsEnabled(ToolRig &rig)
{
    QList<bool> out;
    for (const QString &name : kSwitchButtons)
        out << rig.find(name)->isEnabled();
    return out;
}
const QList<bool> kAllEnabled{true, true, true, true};
const QList<bool> kAllDisabled{false, false, false, false};

void click(ToolRig &rig, const QString &button)
{
    QTest::mouseClick(rig.find(button), Qt::LeftButton);
}

// Clicks and lets the event loop run until the command's end was shown (the
// buttons are enabled again and any message was answered).
bool clickAndWait(ToolRig &rig, const QString &button)
{
    click(rig, button);
    return QTest::qWaitFor([&] { return buttonsEnabled(rig) == kAllEnabled; }, 10000);
}

// Frames on the line from index `from` on.
QList<SimulatedPort::Frame> framesFrom(ToolRig &rig, int from)
{
    return rig.port().requests().mid(from);
}

bool englishTextsBuiltIn()
{
    language::apply(language::kEnglish);
    const bool built = QCoreApplication::translate("Messages", "告警") != QStringLiteral("告警");
    language::apply(language::kChinese);
    return built;
}

} // namespace

// The four switch buttons under the mimic, against the simulated controller.
class TestSwitchCommands : public QObject
{
    Q_OBJECT
private slots:
    void commandSent_data();
    void commandSent();
    void commandDuringTick();
    void secondClickIgnored();
    void commandFails_data();
    void commandFails();
    void restartsStoppedPoll();
    void noPort();
};

void TestSwitchCommands::commandSent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("coil");
    QTest::addColumn<QColor>("shape7");
    QTest::addColumn<QColor>("shape8");
    // clang-format off
    QTest::newRow("Shut_Button_0") << "Shut_Button_0" << QByteArray::fromHex("010507D00001870C") << 2000
                                   << kUntouched << kUntouched;
    QTest::newRow("Shut_Button_1") << "Shut_Button_1" << QByteArray::fromHex("010507D10001475D") << 2001
                                   << kUntouched << kUntouched;
    QTest::newRow("auto_manu_0") << "auto_manu_0" << QByteArray::fromHex("010507D2000147AD") << 2002 << kLampGreen
                                 << kLampWhite;
    QTest::newRow("auto_manu_1") << "auto_manu_1" << QByteArray::fromHex("010507D3000187FC") << 2003 << kLampWhite
                                 << kLampGreen;
    // clang-format on
}

void TestSwitchCommands::commandSent()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    QFETCH(int, coil);
    QFETCH(QColor, shape7);
    QFETCH(QColor, shape8);
    ToolRig rig;
    MainForm &form = rig.form();
    QTimer &poll = form.service().poll().Graph_Sample_Timer();
    rig.find("Shape7")->setProperty("color", kUntouched);
    rig.find("Shape8")->setProperty("color", kUntouched);

    // What holds while the controller takes the command.
    QList<bool> enabledOnLine;
    bool pollStoppedOnLine = false;
    connect(&rig.port(), &SimulatedPort::requestReceived, this, [&](const QByteArray &bytes) {
        if (bytes == frame) {
            enabledOnLine = buttonsEnabled(rig);
            pollStoppedOnLine = !poll.isActive();
        }
    });

    // Clicked before the first tick; the command is over once its end was shown.
    const qint64 clicked = rig.port().clockMs();
    QVERIFY(clickAndWait(rig, button));
    const qint64 ended = rig.port().clockMs();

    const auto frames = framesFrom(rig, 0);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].bytes, frame);
    QVERIFY2(within(frames[0].startMs - clicked, 1490, 1500 + 250),
             qPrintable(QString::number(frames[0].startMs - clicked)));
    QCOMPARE(rig.model().coilActions(), QList<quint16>{quint16(coil)});
    QCOMPARE(enabledOnLine, kAllDisabled);
    QVERIFY(pollStoppedOnLine);

    // The echo came: no message, the buttons back, the mode lamps set at once.
    QVERIFY2(ended - frames[0].startMs < 300, qPrintable(QString::number(ended - frames[0].startMs)));
    QVERIFY(rig.answerer().seen().isEmpty());
    QCOMPARE(buttonsEnabled(rig), kAllEnabled);
    QCOMPARE(rig.color("Shape7"), shape7);
    QCOMPARE(rig.color("Shape8"), shape8);
    QVERIFY(poll.isActive());
    QCOMPARE(poll.interval(), 1000);

    // The poll ticks again about a second later.
    QSignalSpy requests(&rig.port(), &SimulatedPort::requestReceived);
    QVERIFY(requests.wait(2500));
    const auto next = framesFrom(rig, 1).first();
    QCOMPARE(next.bytes, readRequest(0));
    QVERIFY2(within(next.startMs - ended, 930, 1400), qPrintable(QString::number(next.startMs - ended)));
}

void TestSwitchCommands::commandDuringTick()
{
    ToolRig rig;
    const QByteArray frame = QByteArray::fromHex("010507D10001475D");
    qint64 clicked = -1;
    bool done = false;
    // The usual case: the click comes while a tick waits for its first reply.
    connect(&rig.port(), &SimulatedPort::requestReceived, this, [&](const QByteArray &bytes) {
        if (clicked < 0 && bytes == readRequest(0)) {
            QTimer::singleShot(30, this, [&] {
                clicked = rig.port().clockMs();
                click(rig, QStringLiteral("Shut_Button_1"));
                done = true;
            });
        }
    });
    QSignalSpy ticks(&rig.form().service().poll(), &PollCycle::tickFinished);
    QTRY_VERIFY_WITH_TIMEOUT(done && ticks.count() >= 1 && buttonsEnabled(rig) == kAllEnabled, 8000);

    // Nothing of the poll went out between the click and the command, and the
    // tick's waiting reply did not spoil the echo.
    const auto frames = rig.port().requests();
    QVERIFY(frames.size() >= 2);
    QCOMPARE(frames[0].bytes, readRequest(0));
    QCOMPARE(frames[1].bytes, frame);
    QVERIFY2(within(frames[1].startMs - clicked, 1490, 1500 + 250),
             qPrintable(QString::number(frames[1].startMs - clicked)));
    QVERIFY(rig.answerer().seen().isEmpty());
    // The tick under way at the click then went on with its next
    // exchanges (the read under way kept its reply).
    QCOMPARE(blocksOnLine(rig.port(), 2).mid(0, 3), (QList<int>{2, 3, 1}));
    QVERIFY(rig.form().service().poll().Graph_Sample_Timer().isActive());
    QCOMPARE(buttonsEnabled(rig), kAllEnabled);
}

void TestSwitchCommands::secondClickIgnored()
{
    ToolRig rig;
    QTimer &poll = rig.form().service().poll().Graph_Sample_Timer();
    QList<bool> enabledDuring;
    bool pollStoppedDuring = false;
    // Clicks on every button while the first command is in its pre-wait.
    QTimer::singleShot(300, this, [&] {
        enabledDuring = buttonsEnabled(rig);
        pollStoppedDuring = !poll.isActive();
        for (const QString &name : kSwitchButtons)
            click(rig, name);
    });
    QVERIFY(clickAndWait(rig, QStringLiteral("auto_manu_1")));

    QCOMPARE(enabledDuring, kAllDisabled);
    QVERIFY(pollStoppedDuring);
    QCOMPARE(rig.port().requests().size(), 1);
    QCOMPARE(rig.port().requests().first().bytes, QByteArray::fromHex("010507D3000187FC"));
    QCOMPARE(rig.model().coilActions(), QList<quint16>{2003});
    QCOMPARE(buttonsEnabled(rig), kAllEnabled);
    QVERIFY(poll.isActive());
    QVERIFY(rig.answerer().seen().isEmpty());
}

void TestSwitchCommands::commandFails_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<quint8>("language");
    QTest::addColumn<int>("boxAfterMs"); // from the click; 0: not checked
    QTest::addColumn<QColor>("shape7");
    QTest::addColumn<QColor>("shape8");
    const quint8 zh = language::kChinese;
    // clang-format off
    QTest::newRow("silent") << "Shut_Button_0" << Fault::Silent << zh << 2000 << kUntouched << kUntouched;
    QTest::newRow("echo with last byte changed") << "Shut_Button_1" << Fault::WrongEcho << zh << 1500 << kUntouched
                                                 << kUntouched;
    QTest::newRow("7-byte echo") << "Shut_Button_0" << Fault::Short << zh << 2000 << kUntouched << kUntouched;
    QTest::newRow("echo after the window") << "Shut_Button_0" << Fault::Late << zh << 2000 << kUntouched
                                           << kUntouched;
    QTest::newRow("auto_manu_0 silent") << "auto_manu_0" << Fault::Silent << zh << 2000 << kLampGreen << kLampWhite;
    QTest::newRow("auto_manu_1 wrong echo") << "auto_manu_1" << Fault::WrongEcho << zh << 0 << kLampWhite
                                            << kLampGreen;
    QTest::newRow("English") << "auto_manu_0" << Fault::Silent << language::kEnglish << 0 << kLampGreen
                             << kLampWhite;
    // clang-format on
}

void TestSwitchCommands::commandFails()
{
    QFETCH(QString, button);
    QFETCH(Fault, fault);
    QFETCH(quint8, language);
    QFETCH(int, boxAfterMs);
    QFETCH(QColor, shape7);
    QFETCH(QColor, shape8);
    if (language == language::kEnglish && !englishTextsBuiltIn())
        QSKIP("the English texts are not in this build");

    ToolRig::Options options;
    options.language = language;
    ToolRig rig(options);
    QTimer &poll = rig.form().service().poll().Graph_Sample_Timer();
    rig.model().addFault(fault, Kind::Coil);
    rig.find("Shape7")->setProperty("color", kUntouched);
    rig.find("Shape8")->setProperty("color", kUntouched);

    // While the message is open the buttons are back and the lamps set; the
    // poll waits for the message to be closed.
    QList<bool> enabledWithBox;
    bool pollStoppedWithBox = false;
    QColor shape7WithBox, shape8WithBox;
    rig.answerer().onShown = [&](QMessageBox *) {
        enabledWithBox = buttonsEnabled(rig);
        pollStoppedWithBox = !poll.isActive();
        shape7WithBox = rig.color("Shape7");
        shape8WithBox = rig.color("Shape8");
    };
    const qint64 clicked = rig.port().clockMs();
    QVERIFY(clickAndWait(rig, button));

    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoReply"});
    // Two lines, the first ending in seven blanks (the carriage return
    // between them is shown as a line break).
    const ModalAnswerer::Seen box = rig.answerer().seen().first();
    if (language == language::kChinese) {
        QCOMPARE(box.text, QStringLiteral("警告!       \n控制器没反应或数据传输错误!"));
        QCOMPARE(box.title, QStringLiteral("告警"));
    } else {
        QCOMPARE(box.text, QStringLiteral("Warning!       \nNo respond or data tranfer error!"));
        QCOMPARE(box.title, QStringLiteral("warning"));
    }
    if (boxAfterMs > 0)
        QVERIFY2(within(box.ms - clicked, boxAfterMs - 10, boxAfterMs + 300),
                 qPrintable(QString::number(box.ms - clicked)));
    QCOMPARE(enabledWithBox, kAllEnabled);
    QVERIFY(pollStoppedWithBox);
    QCOMPARE(shape7WithBox, shape7);
    QCOMPARE(shape8WithBox, shape8);

    // One click, one request; then the poll runs again.
    QCOMPARE(rig.port().requests().size(), 1);
    QCOMPARE(buttonsEnabled(rig), kAllEnabled);
    QVERIFY(poll.isActive());
    QCOMPARE(poll.interval(), 1000);
    QSignalSpy requests(&rig.port(), &SimulatedPort::requestReceived);
    QVERIFY(requests.wait(2500));
    QCOMPARE(requests.first().first().toByteArray(), readRequest(0));
}

void TestSwitchCommands::restartsStoppedPoll()
{
    ToolRig rig;
    QTimer &poll = rig.form().service().poll().Graph_Sample_Timer();
    // As a failed correction write leaves it.
    rig.form().service().poll().stop();
    poll.setInterval(5000);

    QVERIFY(clickAndWait(rig, QStringLiteral("Shut_Button_0")));
    QVERIFY(rig.answerer().seen().isEmpty());
    QVERIFY(poll.isActive());
    QCOMPARE(poll.interval(), 1000);
}

void TestSwitchCommands::noPort()
{
    ToolRig::Options options;
    options.presentPorts = {};
    ToolRig rig(options);
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoPort"});
    QTimer &poll = rig.form().service().poll().Graph_Sample_Timer();

    QList<bool> enabledWithBox;
    rig.answerer().onShown = [&](QMessageBox *) { enabledWithBox = buttonsEnabled(rig); };
    const qint64 clicked = rig.port().clockMs();
    QVERIFY(clickAndWait(rig, QStringLiteral("auto_manu_1")));

    // No port to send on: the no-port message, not the controller's silence.
    QCOMPARE(rig.answerer().ids(), (QStringList{"MsgNoPort", "MsgNoPort"}));
    const qint64 boxAfter = rig.answerer().seen().last().ms - clicked;
    QVERIFY2(within(boxAfter, 1490, 2000 + 300), qPrintable(QString::number(boxAfter)));
    QCOMPARE(enabledWithBox, kAllEnabled);
    QCOMPARE(buttonsEnabled(rig), kAllEnabled);
    QCOMPARE(rig.color("Shape8"), kLampGreen);
    QVERIFY(poll.isActive());
    QCOMPARE(poll.interval(), 1000);
    QVERIFY(rig.port().requests().isEmpty());
}

QTEST_MAIN(TestSwitchCommands)
#include "tst_switchcommands.moc"
