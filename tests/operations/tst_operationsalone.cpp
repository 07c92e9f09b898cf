// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "controllerlink.h"
#include "controllermodel.h"
#include "correctionwrites.h"
#include "datamap.h"
#include "parameterexchange.h"
#include "pollcycle.h"
#include "simulatedport.h"
#include "switchcommands.h"

#include <QSignalSpy>
#include <QtTest>

using Outcome = ControllerLink::Outcome;

// The operations on the link alone, without any window: what they send and
// what they say, in order.
class TestOperationsAlone : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, and again before each row of a data-driven
    // one, so every run starts with a new port, an empty request log and a poll that has read
    // nothing.
    void init();
    void cleanup();
    void pollTickSaysEachReplyInOrder();
    void switchCommandStopsThePoll();
    void writesStopWhereATextIsRefused_data();
    void writesStopWhereATextIsRefused();

private:
    QList<quint16> registersWritten() const;

    // Declared in the order they depend on each other: the link is built on the port and the poll
    // on the link. Members are destroyed in reverse, so a change of this order would leave a user
    // outliving what it uses.
    std::unique_ptr<SimulatedPort> m_port;
    std::unique_ptr<ControllerLink> m_link;
    std::unique_ptr<PollCycle> m_poll;
};

void TestOperationsAlone::init()
{
    m_port = std::make_unique<SimulatedPort>();
    m_port->setFast(true);
    m_port->model().setFrozen(true);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    m_link = std::make_unique<ControllerLink>(*m_port);
    m_poll = std::make_unique<PollCycle>(*m_link);
}

void TestOperationsAlone::cleanup()
{
    // Taken down from the top, because the link refers to the port and the poll refers to the
    // link.
    m_poll.reset();
    m_link.reset();
    m_port.reset();
}

QList<quint16> TestOperationsAlone::registersWritten() const
{
    // A register write is function 6: register number in bytes 2 and 3.
    QList<quint16> regs;
    for (const auto &f : m_port->requests()) {
        if (f.bytes.size() >= 4 && quint8(f.bytes.at(1)) == 6) {
            // The casts through quint8 matter where char is signed: a byte such as 0xF4 would
            // otherwise widen to a negative int and set all the high bits. Bytes 03 F4 give 0x0300
            // | 0xF4 = 1012.
            const quint16 reg = quint16(quint8(f.bytes.at(2)) << 8 | quint8(f.bytes.at(3)));
            // Only neighbouring repeats are merged. A register that came back after another one
            // would be listed a second time.
            if (regs.isEmpty() || regs.last() != reg) // the echo attempts of one write
                regs << reg;
        }
    }
    return regs;
}

void TestOperationsAlone::pollTickSaysEachReplyInOrder()
{
    m_port->model().setSoftwareVersion(12);
    QStringList said;
    // The lambdas write to said by reference, so they are valid only while this function runs. The
    // connections themselves last until cleanup() destroys the poll.
    connect(m_poll.get(), &PollCycle::measurementRead, this,
            [&](const datamap::MeasurementBlock &m) { said << QStringLiteral("measurement %1").arg(m.decoded); });
    connect(m_poll.get(), &PollCycle::delaysRead, this, [&] { said << QStringLiteral("delays"); });
    connect(m_poll.get(), &PollCycle::correctionsRead, this,
            [&](const datamap::CorrectionBlock &c) { said << QStringLiteral("corrections %1").arg(c.decoded); });
    connect(m_poll.get(), &PollCycle::statusRead, this,
            [&](const datamap::StatusBlock &s) { said << QStringLiteral("status %1").arg(s.SoftwareVersion); });
    connect(m_poll.get(), &PollCycle::readingTaken, this, [&] { said << QStringLiteral("reading"); });
    connect(m_poll.get(), &PollCycle::tickFinished, this, [&] { said << QStringLiteral("finished"); });

    QCOMPARE(m_poll->CorrectionsLoaded(), quint8(0));
    QVERIFY(!m_poll->lineBusy());
    awaitlink::tick(*m_poll);
    // The version 12 set in the model comes back in the status text, so the block was really
    // decoded and not merely announced.
    QCOMPARE(said, (QStringList{"measurement 8", "delays", "corrections 6", "status 12", "reading", "finished"}));
    QCOMPARE(m_poll->CorrectionsLoaded(), quint8(1));
    QVERIFY(!m_poll->lineBusy());

    // Once read, the corrections are left out until a write asks for them again.
    said.clear();
    awaitlink::tick(*m_poll);
    QCOMPARE(said, (QStringList{"measurement 8", "delays", "status 12", "reading", "finished"}));
    m_poll->rereadCorrections();
    // Emptied so that a match below can only come from the third tick.
    said.clear();
    awaitlink::tick(*m_poll);
    QVERIFY(said.contains(QStringLiteral("corrections 6")));
}

void TestOperationsAlone::switchCommandStopsThePoll()
{
    SwitchCommands commands(*m_link, *m_poll);
    QSignalSpy outcomes(&commands, &SwitchCommands::commandOutcome);
    // The timer has to be running first; otherwise the check after the command would pass without
    // the command having stopped anything.
    m_poll->start();
    QVERIFY(m_poll->Graph_Sample_Timer().isActive());
    // Waits until the command calls done and gives back the outcome it was called with.
    QCOMPARE(awaitlink::outcome([&](QObject *context, const std::function<void(Outcome)> &done) {
                 commands.send(datamap::kCoilManual, context, done);
             }),
             Outcome::Good);
    QVERIFY(!m_poll->Graph_Sample_Timer().isActive());
    QVERIFY(!commands.running());
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(outcomes.at(0).at(0).value<quint16>(), datamap::kCoilManual);
    // The poll goes on only when the screen that shows it asks for it.
    commands.finish(false);
    QVERIFY(!m_poll->Graph_Sample_Timer().isActive());
    commands.finish(true);
    QVERIFY(m_poll->Graph_Sample_Timer().isActive());
}

void TestOperationsAlone::writesStopWhereATextIsRefused_data()
{
    // refusedStep counts from 0, so a refusal at step 3 leaves steps 0, 1 and 2 written, which
    // makes written 3.
    QTest::addColumn<bool>("parameters");
    QTest::addColumn<int>("refusedStep"); // -1: none
    QTest::addColumn<int>("written");
    QTest::newRow("seven parameters") << true << -1 << 7;
    QTest::newRow("parameters, the fourth refused") << true << 3 << 3;
    QTest::newRow("parameters, the first refused") << true << 0 << 0;
    QTest::newRow("six corrections") << false << -1 << 6;
    QTest::newRow("corrections, the last refused") << false << 5 << 5;
}

void TestOperationsAlone::writesStopWhereATextIsRefused()
{
    QFETCH(bool, parameters);
    QFETCH(int, refusedStep);
    QFETCH(int, written);
    // Counts how often a text has been asked for. It matches the register index only as long as
    // each register's text is asked for once.
    int step = 0;
    QList<int> shown; // stepWritten / rowWritten
    Outcome outcome = Outcome::Good;
    if (parameters) {
        ParameterExchange exchange(*m_link);
        connect(&exchange, &ParameterExchange::stepWritten, this, [&](quint16, int percent) { shown << percent; });
        outcome = awaitlink::outcome([&](QObject *context, const std::function<void(Outcome)> &done) {
            exchange.write(
                [&](quint16) -> std::optional<QString> {
                    // Compares the old count and then raises it: with refusedStep 3, three calls
                    // return "1" and the fourth returns nothing. With -1 no call matches.
                    if (step++ == refusedStep)
                        return std::nullopt;
                    return QStringLiteral("1");
                },
                {}, context, done);
        });
    } else {
        CorrectionWrites writes(*m_link, *m_poll);
        connect(&writes, &CorrectionWrites::rowWritten, this, [&](int row) { shown << row; });
        outcome = awaitlink::outcome([&](QObject *context, const std::function<void(Outcome)> &done) {
            writes.writeAll(
                [&](int) -> std::optional<QString> {
                    if (step++ == refusedStep)
                        return std::nullopt;
                    return QStringLiteral("220");
                },
                {}, context, done);
        });
    }
    // A refused text ends the whole run as Cancelled, whether or not registers were written before
    // it.
    QCOMPARE(outcome, refusedStep < 0 ? Outcome::Good : Outcome::Cancelled);
    const QList<quint16> regs = registersWritten();
    QCOMPARE(regs.size(), written);
    QCOMPARE(shown.size(), written);
    if (parameters) {
        const QList<quint16> order{datamap::kRegPriority,       datamap::kRegAcSystem,  datamap::kRegAbnormal1Delay,
                                   datamap::kRegAbnormal2Delay, datamap::kRegStopDelay, datamap::kRegOverVoltage,
                                   datamap::kRegUnderVoltage};
        // With written at 0 this compares two empty lists, which proves that a refusal at the
        // first step sends no register write.
        QCOMPARE(regs, order.mid(0, written));
        // Only a full run gets to 100 percent. The condition also keeps last() away from the empty
        // list of the row refused at the first step.
        if (written == 7)
            QCOMPARE(shown.last(), 100);
    } else {
        // The correction registers are consecutive and written upwards from kRegCorr1A, so the row
        // index is also the register offset.
        for (int i = 0; i < regs.size(); ++i)
            QCOMPARE(regs.at(i), quint16(datamap::kRegCorr1A + i));
    }
}

// Runs on a QCoreApplication: an event loop is needed for timers and signals, but no widgets are.
QTEST_GUILESS_MAIN(TestOperationsAlone)
#include "tst_operationsalone.moc"
