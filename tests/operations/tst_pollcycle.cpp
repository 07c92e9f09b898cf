// SPDX-License-Identifier: MIT
#include "lastrequest.h"
#include "lineframes.h"
#include "servicesession.h"
#include "toolrig.h"

#include "controllerlink.h"
#include "datamap.h"
#include "lamp.h"
#include "pollcycle.h"
#include "screenlayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using M = datamap::MeasurementBlock;

namespace {

const QStringList kVoltageLabels{"Ut1_Label_1", "Ut2_Label_1", "Us1_Label_0", "Us1_Label_1",
                                 "Us1_Label_2", "Us2_Label_0", "Us2_Label_1", "Us2_Label_2"};
const QStringList kCorrectionBoxes{"volt1a_corr", "volt1b_corr", "volt1c_corr",
                                   "volt2a_corr", "volt2b_corr", "volt2c_corr"};
const QStringList kDelayBoxes{"Normal1_Delay", "Normal2_Delay", "Start_Delay"};

// Every change of a lamp's colour, with the request last written when it
// happened.
class LampLog
{
public:
    struct Change
    {
        QColor color;
        QByteArray lastRequest;
    };
    LampLog(ToolRig &rig, const QString &lamp)
        : m_last(rig.form().service().link())
    {
        auto *l = qobject_cast<Lamp *>(rig.find(lamp));
        Q_ASSERT(l);
        QObject::connect(l, &Lamp::colorChanged, l, [this](const QColor &c) { changes.append({c, m_last.bytes()}); });
    }
    int count(const QColor &color) const
    {
        int n = 0;
        for (const Change &c : changes)
            n += c.color == color;
        return n;
    }
    // Turned to `color` while the read of `block` was the last request.
    bool turned(const QColor &color, int block) const
    {
        for (const Change &c : changes) {
            if (c.color == color && c.lastRequest == readRequest(block))
                return true;
        }
        return false;
    }
    QList<Change> changes;

private:
    LastRequest m_last;
};

const QStringList kStartVoltages(8, QStringLiteral("0"));
const QStringList kStartDelays{"10", "10", "60"};
const QStringList kStartCorrections(6, QStringLiteral("220"));

// A controller whose every field is set to a value a test can recognise.
void setKnownValues(ControllerModel &model)
{
    const quint16 volts[] = {0, 230, 32767, 1, 10, 100, 1000, 9999};
    for (int f = 0; f < M::FieldCount; ++f)
        model.setVoltage(M::Field(f), volts[f]);
    model.setNormalDelay(1, 0);
    model.setNormalDelay(2, 255);
    model.setStartDelay(7);
    const quint16 corrections[] = {200, 215, 0, 999, 230, 1};
    for (int i = 0; i < 6; ++i)
        model.setRegister(quint16(datamap::kRegCorr1A + i), corrections[i]);
    model.setRegister(datamap::kRegPriority, 3);
    model.setManualMode(0);
    model.setSourceState(1, 1);
    model.setSourceState(2, 2);
    model.setSwitchState(1, 0);
    model.setSwitchState(2, 1);
    model.setGeneratorStart(1);
}
const QStringList kKnownVoltages{"0", "230", "32767", "1", "10", "100", "1000", "9999"};
const QStringList kKnownDelays{"0", "255", "7"};
const QStringList kKnownCorrections{"200", "215", "0", "999", "230", "1"};

bool within(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

} // namespace

// The once-a-second poll against the simulated controller: what goes on the
// line and when, what the screen shows, and what a bad reply leaves alone.
class TestPollCycle : public QObject
{
    Q_OBJECT
private slots:
    void ticksOnTheLine();
    void goodRepliesShown_data();
    void goodRepliesShown();
    void silentControllerChangesNothing();
    void badMeasurementReply_data();
    void badMeasurementReply();
    void overflowingVoltageEndsTick();
    void overflowingCorrectionEndsTick();
    void typedCorrectionSurvivesTicks();
    void noPortTicksQuietly();
};

void TestPollCycle::ticksOnTheLine()
{
    ToolRig rig;
    MainForm &form = rig.form();
    PollCycle &poll = form.service().poll();

    QList<qint64> finished;
    connect(&poll, &PollCycle::tickFinished, this, [&] { finished << rig.port().clockMs(); });
    LampLog txd(rig, QStringLiteral("TXD_Lamp"));

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 8000);
    poll.stop();

    // Block 3 only until one good CorrectionBlock came; ticks never overlap,
    // though a tick lasts longer than the timer's interval.
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3, 1, 0, 2, 1}));
    QCOMPARE(poll.CorrectionsLoaded(), quint8(1));
    QCOMPARE(txd.count(kLampGreen), 7);
    QCOMPARE(rig.color("TXD_Lamp"), kLampWhite);
    QCOMPARE(rig.color("RXD_Lamp"), kLampWhite);

    const auto r = rig.port().requests();
    const auto gap = [&](int a, int b) { return r[b].startMs - r[a].startMs; };
    // The port's clock starts just before the window is made, and the load
    // sequence starts the poll timer.
    QVERIFY2(within(r[0].startMs, 850, 1900), qPrintable(QString::number(r[0].startMs)));
    // Each request waits out its whole window before the next one goes.
    for (int i : {0, 1, 2, 4, 5})
        QVERIFY2(within(gap(i, i + 1), 398, 400 + 150),
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(gap(i, i + 1))));
    // The status window (200 ms) and the closing pause (200 ms).
    for (auto [request, tick] : {std::pair{3, 0}, std::pair{6, 1}}) {
        const qint64 tail = finished[tick] - r[request].startMs;
        QVERIFY2(within(tail, 398, 400 + 150), qPrintable(QString::number(tail)));
    }
    // The second tick waits for the first expiry after the first tick ended.
    QVERIFY2(r[4].startMs > finished[0], qPrintable(QString::number(r[4].startMs - finished[0])));
    QVERIFY2(within(gap(0, 4), 1800, 2400), qPrintable(QString::number(gap(0, 4))));
}

void TestPollCycle::goodRepliesShown_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("version 12") << 12 << QStringLiteral("1.2");
    QTest::newRow("version 10") << 10 << QStringLiteral("1");
}

void TestPollCycle::goodRepliesShown()
{
    QFETCH(int, version);
    QFETCH(QString, shown);
    ToolRig rig;
    setKnownValues(rig.model());
    rig.model().setSoftwareVersion(quint8(version));
    LampLog rxd(rig, QStringLiteral("RXD_Lamp"));

    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3, 1}));
    QCOMPARE(rig.texts(kVoltageLabels), kKnownVoltages);
    QCOMPARE(rig.texts(kDelayBoxes), kKnownDelays);
    QCOMPARE(rig.texts(kCorrectionBoxes), kKnownCorrections);
    QCOMPARE(rig.find<QLabel>("Label68")->text(), shown);
    for (int block : {0, 2, 3})
        QVERIFY2(rxd.turned(kLampGreen, block), qPrintable(QString::number(block)));
    QCOMPARE(rxd.count(kLampGreen), 4);

    // The status reply colours the lamps: priority 3, automatic, source I
    // normal, source II over-voltage, switch I closed, generator started.
    QCOMPARE(rig.color("Shape5"), kLampGreen);
    QCOMPARE(rig.color("Shape6"), kLampWhite);
    QCOMPARE(rig.color("Shape7"), kLampGreen);
    QCOMPARE(rig.color("Shape8"), kLampWhite);
    QCOMPARE(rig.color("Shape2"), kLampGreen);
    QCOMPARE(rig.color("Shape20"), screenlayout::kRed);
    QCOMPARE(rig.color("Shape3"), screenlayout::kDarkGrey);
    QCOMPARE(rig.color("Load1_0"), kLampGreen);
    QCOMPARE(rig.color("Load2_1"), screenlayout::kDarkGrey);
    QCOMPARE(rig.color("Shape19"), kLampGreen);

    // Between ticks both line lamps are white.
    QCOMPARE(rig.color("TXD_Lamp"), kLampWhite);
    QCOMPARE(rig.color("RXD_Lamp"), kLampWhite);
}

void TestPollCycle::silentControllerChangesNothing()
{
    ToolRig rig;
    setKnownValues(rig.model());
    rig.model().addFault(Fault::Silent);
    LampLog txd(rig, QStringLiteral("TXD_Lamp"));
    LampLog rxd(rig, QStringLiteral("RXD_Lamp"));

    rig.tickNow();
    // Nothing came, so the correction values are asked for again next time.
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3, 1}));
    QCOMPARE(rig.form().service().poll().CorrectionsLoaded(), quint8(0));
    QCOMPARE(txd.count(kLampGreen), 4);
    QCOMPARE(rxd.count(kLampGreen), 0);
    QCOMPARE(rig.color("RXD_Lamp"), kLampWhite);
    QCOMPARE(rig.texts(kVoltageLabels), kStartVoltages);
    QCOMPARE(rig.texts(kDelayBoxes), kStartDelays);
    QCOMPARE(rig.texts(kCorrectionBoxes), kStartCorrections);
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.0"));
    QCOMPARE(rig.color("Shape7"), screenlayout::kStartGrey);
    QCOMPARE(rig.color("Shape13"), kLampWhite);
    QVERIFY(rig.answerer().seen().isEmpty());
}

void TestPollCycle::badMeasurementReply_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("rxdGreen");
    QTest::newRow("no reply") << Fault::Silent << false;
    QTest::newRow("23 bytes") << Fault::Short << false;
    QTest::newRow("25 bytes") << Fault::Long << false;
    QTest::newRow("bad CRC") << Fault::BadCrc << true;
    QTest::newRow("CRC low byte first") << Fault::SwappedCrc << true;
    QTest::newRow("data byte changed") << Fault::WrongEcho << true;
}

void TestPollCycle::badMeasurementReply()
{
    QFETCH(Fault, fault);
    QFETCH(bool, rxdGreen);
    ToolRig rig;
    setKnownValues(rig.model());
    rig.model().addFault(fault, Kind::Block0, 1);
    LampLog rxd(rig, QStringLiteral("RXD_Lamp"));

    rig.tickNow();
    QCOMPARE(rig.texts(kVoltageLabels), kStartVoltages);
    QCOMPARE(rxd.turned(kLampGreen, 0), rxdGreen);
    // The tick goes on with the other blocks.
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3, 1}));
    QCOMPARE(rig.texts(kDelayBoxes), kKnownDelays);
    QCOMPARE(rig.texts(kCorrectionBoxes), kKnownCorrections);
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.2"));
    QVERIFY(rig.answerer().seen().isEmpty());
}

void TestPollCycle::overflowingVoltageEndsTick()
{
    ToolRig rig;
    setKnownValues(rig.model());
    const quint16 volts[] = {231, 232, 233, 0x8000, 235, 236, 237, 238};
    for (int f = 0; f < M::FieldCount; ++f)
        rig.model().setVoltage(M::Field(f), volts[f]);
    QSignalSpy requests(&rig.port(), &SimulatedPort::requestReceived);

    rig.tickNow();
    QCOMPARE(rig.texts(kVoltageLabels), (QStringList{"231", "232", "233", "0", "0", "0", "0", "0"}));
    // Nothing after the failing field: no further request, the lamps as they were.
    QVERIFY(!requests.wait(300));
    QCOMPARE(blocksOnLine(rig.port()), QList<int>{0});
    QCOMPARE(rig.color("RXD_Lamp"), kLampGreen);
    QCOMPARE(rig.color("TXD_Lamp"), kLampWhite);
    QCOMPARE(rig.texts(kDelayBoxes), kStartDelays);
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.0"));
    QVERIFY(!rig.form().service().poll().tickRunning());

    // The next tick runs normally.
    rig.model().setVoltage(M::Ub1, 234);
    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port(), 1), (QList<int>{0, 2, 3, 1}));
    QCOMPARE(rig.texts(kVoltageLabels), (QStringList{"231", "232", "233", "234", "235", "236", "237", "238"}));
    QCOMPARE(rig.texts(kDelayBoxes), kKnownDelays);
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.2"));
    QVERIFY(rig.answerer().seen().isEmpty());
}

void TestPollCycle::overflowingCorrectionEndsTick()
{
    ToolRig rig;
    setKnownValues(rig.model());
    rig.model().setRegister(datamap::kRegCorr1A + 2, 0x8000);

    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port()), (QList<int>{0, 2, 3}));
    QCOMPARE(rig.texts(kCorrectionBoxes), (QStringList{"200", "215", "220", "220", "220", "220"}));
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.0"));
    // Marked loaded all the same: the boxes after the bad value keep their
    // texts until a correction write asks for the values again.
    QCOMPARE(rig.form().service().poll().CorrectionsLoaded(), quint8(1));

    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port(), 3), (QList<int>{0, 2, 1}));
    QCOMPARE(rig.texts(kCorrectionBoxes), (QStringList{"200", "215", "220", "220", "220", "220"}));
    QCOMPARE(rig.find<QLabel>("Label68")->text(), QStringLiteral("1.2"));
}

void TestPollCycle::typedCorrectionSurvivesTicks()
{
    ToolRig::Options options;
    options.serviceMode = true; // the boxes take input only in service mode
    ToolRig rig(options);
    setKnownValues(rig.model());

    rig.tickNow();
    auto *box = rig.find<QLineEdit>("volt1a_corr");
    QCOMPARE(box->text(), QStringLiteral("200"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("321"));
    QCOMPARE(box->text(), QStringLiteral("321"));

    rig.model().setRegister(datamap::kRegCorr1A, 199);
    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port(), 4), (QList<int>{0, 2, 1}));
    QCOMPARE(box->text(), QStringLiteral("321"));

    // Once the values are asked for again (after a correction write), the
    // controller's value replaces the typed one.
    rig.form().service().poll().setCorrectionsLoaded(0);
    rig.tickNow();
    QCOMPARE(blocksOnLine(rig.port(), 7), (QList<int>{0, 2, 3, 1}));
    QCOMPARE(box->text(), QStringLiteral("199"));
}

void TestPollCycle::noPortTicksQuietly()
{
    ToolRig::Options options;
    options.presentPorts = {};
    ToolRig rig(options);
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoPort"});
    MainForm &form = rig.form();
    QSignalSpy written(&form.service().link(), &ControllerLink::requestWritten);
    rig.find("TXD_Lamp")->setProperty("color", kLampGreen);
    rig.find("RXD_Lamp")->setProperty("color", kLampGreen);

    QList<qint64> finished;
    connect(&form.service().poll(), &PollCycle::tickFinished, this, [&] { finished << rig.port().clockMs(); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(rig.color("TXD_Lamp"), kLampWhite);
    QCOMPARE(rig.color("RXD_Lamp"), kLampWhite);
    QCOMPARE(written.count(), 0);
    QVERIFY(rig.port().requests().isEmpty());
    // A tick that ends at once leaves the timer's rhythm as it was.
    QVERIFY2(within(finished[1] - finished[0], 900, 1300), qPrintable(QString::number(finished[1] - finished[0])));
    QCOMPARE(rig.texts(kVoltageLabels), kStartVoltages);
    QCOMPARE(rig.answerer().ids(), QStringList{"MsgNoPort"});
}

QTEST_MAIN(TestPollCycle)
#include "tst_pollcycle.moc"
