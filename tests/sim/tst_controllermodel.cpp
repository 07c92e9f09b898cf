// SPDX-License-Identifier: MIT
#include "controllermodel.h"
#include "crc.h"
#include "datamap.h"
#include "requestframe.h"

#include <QtTest>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using std::chrono::milliseconds;

// The simulated controller's answers, stored values, live state and faults.
class TestControllerModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these slots one by one; a slot ending in _data fills the table of rows for the
    // slot of the same name without it, which then runs once a row. No model is kept in the class:
    // each test that needs one makes its own, so nothing set in one test reaches the next.
    void answers_data();
    void answers();
    void blockFields();
    void overflowingU16();
    void factoryState();
    void registerWrites_data();
    void registerWrites();
    void coilsInManualMode();
    void coilsInAutomaticMode();
    void replyOverride();
    void faults_data();
    void faults();
    void faultScope();
    void faultNames();
    void noiseAlternates();
    void liveVoltagesMove();
    void frozenHoldsStill();
    void sourceFailureTransfers();
    void overVoltage();
    void generatorStart();
    void priorityMovesSwitch();
    void manualModeHolds();
};

// Completes a frame body with its CRC, high byte first, which is the order the controller takes: a
// CRC of 0xCA45 goes out as CA 45. Used for requests that are malformed in some other way, so that
// a wrong CRC can't be the reason they are ignored.
static QByteArray withCrc(QByteArray body)
{
    const quint16 v = crc::compute(body);
    body.append(char(v >> 8));
    body.append(char(v & 0xFF));
    return body;
}

static QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Each row is a request, the kind it must be classified as and the length of the answer. A block
// answer is 6 bytes of header, the data and 2 bytes of CRC: block 0 has eight 2-byte fields, so 6
// + 16 + 2 = 24. Coil and register answers are echoes of the 8-byte request.
void TestControllerModel::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length"); // 0: silence

    QTest::newRow("read block 0") << hex("010300000000CA45") << int(Kind::Block0) << 24;
    QTest::newRow("read block 1") << hex("0103000100000A14") << int(Kind::Block1) << 16;
    QTest::newRow("read block 2") << hex("0103000200000AE4") << int(Kind::Block2) << 11;
    QTest::newRow("read block 3") << hex("010300030000CAB5") << int(Kind::Block3) << 20;
    QTest::newRow("read block 4") << hex("0103000400000B04") << int(Kind::Block4) << 17;
    // The coil number is the third and fourth byte (0x07D0 = 2000), and the value after it must be
    // 1.
    QTest::newRow("coil 2000") << hex("010507D00001870C") << int(Kind::Coil) << 8;
    QTest::newRow("coil 2001") << hex("010507D10001475D") << int(Kind::Coil) << 8;
    QTest::newRow("coil 2002") << hex("010507D2000147AD") << int(Kind::Coil) << 8;
    QTest::newRow("coil 2003") << hex("010507D3000187FC") << int(Kind::Coil) << 8;
    // Register writes go to address 0, block reads and coils to address 1. 0x03E8 is register 1000
    // and 0x00DC the value 220.
    QTest::newRow("register 1000 <- 220") << hex("000603E800DCF209") << int(Kind::Register) << 8;
    QTest::newRow("register 1012 <- 3") << hex("000603F40003AC89") << int(Kind::Register) << 8;

    // From here on every request must be classified Invalid and get no answer at all, not an error
    // reply.
    const int none = int(Kind::Invalid);
    // The same CRC as in the good request, its two bytes swapped: the usual Modbus order is
    // refused here.
    QTest::newRow("block 0, CRC low byte first") << hex("01030000000045CA") << none << 0;
    QTest::newRow("coil 2003, CRC low byte first") << hex("010507D30001FC87") << none << 0;
    QTest::newRow("block 0, CRC high byte wrong") << hex("010300000000CB45") << none << 0;
    QTest::newRow("block 5") << RequestFrame::blockRead(5).encode() << none << 0;
    // The block number takes two bytes. Looking only at the low one would turn 0x0100 into block 0
    // and answer it.
    QTest::newRow("block 256") << withCrc(hex("010301000000")) << none << 0;
    QTest::newRow("block read at address 0") << withCrc(hex("000300000000")) << none << 0;
    QTest::newRow("block read at address 2") << withCrc(hex("020300000000")) << none << 0;
    QTest::newRow("block read with a value") << withCrc(hex("010300000001")) << none << 0;
    // 1999 and 2004 lie just outside the coils 2000 to 2003, as 999 and 1013 further down lie just
    // outside the registers 1000 to 1012.
    QTest::newRow("coil 1999") << RequestFrame::coilCommand(1999).encode() << none << 0;
    QTest::newRow("coil 2004") << RequestFrame::coilCommand(2004).encode() << none << 0;
    // FF00 is how standard Modbus switches a coil on; this controller takes only 0001.
    QTest::newRow("coil with Modbus value FF00") << withCrc(hex("010507D0FF00")) << none << 0;
    QTest::newRow("coil with value 0") << withCrc(hex("010507D00000")) << none << 0;
    QTest::newRow("coil at address 0") << withCrc(hex("000507D00001")) << none << 0;
    QTest::newRow("register write at address 1") << withCrc(hex("010603E800DC")) << none << 0;
    QTest::newRow("register 999") << RequestFrame::registerWrite(999, 1).encode() << none << 0;
    QTest::newRow("register 1013") << RequestFrame::registerWrite(1013, 1).encode() << none << 0;
    QTest::newRow("function 4") << withCrc(hex("010400000000")) << none << 0;
    QTest::newRow("function 16") << withCrc(hex("011003E80001")) << none << 0;
    // A good block 0 request without its last byte, then the same request with one byte too many:
    // a frame is exactly 8 bytes, and a good beginning is not enough.
    QTest::newRow("seven bytes") << hex("010300000000CA") << none << 0;
    QTest::newRow("nine bytes") << hex("010300000000CA4500") << none << 0;
    QTest::newRow("nothing") << QByteArray() << none << 0;
}

// Checks classify() and handleRequest() against the same row, so the two can't come to differ.
// With no fault added, the answer must also carry no delay, no gap between bytes and no lost line.
void TestControllerModel::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, kind);
    QFETCH(int, length);

    ControllerModel model;
    QCOMPARE(int(ControllerModel::classify(request)), kind);
    const ControllerModel::Reply reply = model.handleRequest(request);
    QCOMPARE(int(reply.kind), kind);
    QCOMPARE(reply.bytes.size(), length);
    QCOMPARE(reply.fault, Fault::None);
    QVERIFY(!reply.lineGone);
    QCOMPARE(reply.startDelay.count(), 0);
    QCOMPARE(reply.byteInterval.count(), 0);
    // A request that is ignored ends here; the checks below index from the end of the answer and
    // need at least two bytes.
    if (length == 0)
        return;
    if (kind == int(Kind::Coil) || kind == int(Kind::Register)) {
        QCOMPARE(reply.bytes.toHex(' '), request.toHex(' ')); // echo, CRC included
        return;
    }
    // CRC over all but the last two bytes, high byte first.
    const quint16 c = crc::compute(reply.bytes.constData(), length - 2);
    QCOMPARE(quint8(reply.bytes.at(length - 2)), quint8(c >> 8));
    QCOMPARE(quint8(reply.bytes.at(length - 1)), quint8(c & 0xFF));
    QVERIFY(crc::replyGood(reply.bytes));
}

// Sets every field of blocks 0, 1 and 2 by hand and reads them back through the frames and the
// datamap decoders, so a field put at the wrong offset or in the wrong order shows up.
void TestControllerModel::blockFields()
{
    using M = datamap::MeasurementBlock;
    ControllerModel model;
    // Live voltages would otherwise move away from the values set below.
    model.setFrozen(true);
    // One value per field, in field order. 300 needs both bytes (0x012C), so a field cut to one
    // byte or sent low byte first would be noticed.
    const int volts[M::FieldCount] = {231, 229, 228, 232, 230, 0, 1, 300};
    for (int f = 0; f < M::FieldCount; ++f)
        model.setVoltage(M::Field(f), quint16(volts[f]));
    model.setManualMode(1);
    model.setSourceState(1, 2);
    model.setSourceState(2, 0);
    model.setSwitchState(1, 1);
    model.setSwitchState(2, 0);
    model.setGeneratorStart(1);
    model.setSoftwareVersion(13);
    // Priority has no setter of its own here: it is a stored register that the status block
    // repeats.
    model.setRegister(datamap::kRegPriority, 2);
    model.setNormalDelay(1, 7);
    model.setNormalDelay(2, 8);
    model.setStartDelay(3);

    const QByteArray b0 = model.handleRequest(RequestFrame::blockRead(0).encode()).bytes;
    const M m = datamap::decodeMeasurement(b0);
    QCOMPARE(m.decoded, int(M::FieldCount));
    for (int f = 0; f < M::FieldCount; ++f)
        QCOMPARE(m.value[f], volts[f]);
    QCOMPARE(b0.mid(20, 2), hex("012C")); // Uc2 = 300, high byte first

    const datamap::StatusBlock s =
        datamap::decodeStatus(model.handleRequest(RequestFrame::blockRead(1).encode()).bytes);
    QCOMPARE(s.Priority, quint8(2));
    QCOMPARE(s.ManualMode, quint8(1));
    QCOMPARE(s.Source1State, quint8(2));
    QCOMPARE(s.Source2State, quint8(0));
    QCOMPARE(s.Switch1State, quint8(1));
    QCOMPARE(s.Switch2State, quint8(0));
    QCOMPARE(s.GeneratorStart, quint8(1));
    QCOMPARE(s.SoftwareVersion, quint8(13));

    const datamap::DelayBlock d =
        datamap::decodeDelay(model.handleRequest(RequestFrame::blockRead(2).encode()).bytes);
    QCOMPARE(d.Normal1Delay, quint8(7));
    QCOMPARE(d.Normal2Delay, quint8(8));
    QCOMPARE(d.StartDelay, quint8(3));
}

// A value whose high byte is 128 or more still goes out unchanged under a good CRC; it is the
// decoder that refuses it. So a frame can pass the CRC check and yet not be fully decoded.
void TestControllerModel::overflowingU16()
{
    using M = datamap::MeasurementBlock;
    ControllerModel model;
    model.setFrozen(true);
    model.setVoltage(M::Ub1, 0x80E6); // high byte 128
    const QByteArray reply = model.handleRequest(RequestFrame::blockRead(0).encode()).bytes;
    QVERIFY(crc::replyGood(reply));
    // Ub1 is field 3, so it starts at 6 + 3 * 2 = 12.
    QCOMPARE(reply.mid(12, 2), hex("80E6"));
    // Decoding stops at the field it refuses, so the count of decoded fields equals the index of
    // that field: 3 fields before Ub1.
    QCOMPARE(datamap::decodeMeasurement(reply).decoded, int(M::Ub1));

    model.setRegister(datamap::kRegOverVoltage, 0xFFFF);
    const auto p = datamap::decodeParameter(model.handleRequest(RequestFrame::blockRead(4).encode()).bytes);
    // In the parameter block a refused limit comes back empty instead of as a number.
    QVERIFY(!p.OverVoltage);
}

// The values a new model starts with. Other tests build on them: the limits 172 and 264, the 5 s
// abnormal delays and priority 3, under which source 1 is the main source.
void TestControllerModel::factoryState()
{
    ControllerModel model;
    const auto c = datamap::decodeCorrection(model.handleRequest(RequestFrame::blockRead(3).encode()).bytes);
    QCOMPARE(c.decoded, int(datamap::CorrectionBlock::FieldCount));
    for (int v : c.value)
        QCOMPARE(v, 220);

    const auto p = datamap::decodeParameter(model.handleRequest(RequestFrame::blockRead(4).encode()).bytes);
    QCOMPARE(p.Abnormal1Delay, 5);
    QCOMPARE(p.Abnormal2Delay, 5);
    QCOMPARE(p.StopDelay, 90);
    // The limits are optional; -1 stands in for an empty one, so that a missing value fails as a
    // plain mismatch.
    QCOMPARE(p.OverVoltage.value_or(-1), 264);
    QCOMPARE(p.UnderVoltage.value_or(-1), 172);
    QCOMPARE(p.AcSystem, 1);
    QCOMPARE(p.Priority, 3);

    const datamap::StatusBlock s = model.status();
    QCOMPARE(s.SoftwareVersion, quint8(12));
    QCOMPARE(s.Priority, quint8(3));
    QCOMPARE(s.ManualMode, quint8(0));
    QCOMPARE(s.Source1State, quint8(1));
    QCOMPARE(s.Source2State, quint8(1));
    // A switch state of 0 means closed and 1 means open, so this pair is source 1 connected and
    // source 2 not.
    QCOMPARE(s.Switch1State, quint8(0)); // on the main source
    QCOMPARE(s.Switch2State, quint8(1));
    QCOMPARE(s.GeneratorStart, quint8(0));

    // The model is not frozen here, so a voltage is checked against a band of 6 V either side of
    // 230 and not against one value.
    for (int f = 0; f < datamap::MeasurementBlock::FieldCount; ++f) {
        const int v = model.voltage(datamap::MeasurementBlock::Field(f));
        QVERIFY2(v >= 224 && v <= 236, qPrintable(QString::number(v)));
    }
}

// Each row writes one register and says where its value must turn up in a block answer. In block 3
// all fields are two bytes, so register 1005, the sixth, is at 6 + 5 * 2 = 16. Block 4 mixes
// widths: the delays take one byte each at 6, 7 and 8, the two limits two bytes each at 9 and 11,
// then one byte each at 13 and 14.
void TestControllerModel::registerWrites_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("offset"); // of the field in the block reply
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("Corr1A 219") << 1000 << 219 << 3 << 6 << hex("00DB");
    QTest::newRow("Corr1C 300") << 1002 << 300 << 3 << 10 << hex("012C");
    QTest::newRow("Corr2C 5") << 1005 << 5 << 3 << 16 << hex("0005");
    QTest::newRow("Abnormal1Delay 30") << 1006 << 30 << 4 << 6 << hex("1E");
    QTest::newRow("Abnormal2Delay 12") << 1007 << 12 << 4 << 7 << hex("0C");
    QTest::newRow("StopDelay 200") << 1008 << 200 << 4 << 8 << hex("C8");
    QTest::newRow("OverVoltage 280") << 1009 << 280 << 4 << 9 << hex("0118");
    QTest::newRow("UnderVoltage 160") << 1010 << 160 << 4 << 11 << hex("00A0");
    QTest::newRow("AcSystem 0") << 1011 << 0 << 4 << 13 << hex("00");
    QTest::newRow("Priority 2") << 1012 << 2 << 4 << 14 << hex("02");
    // The same register is seen in two blocks: priority is the last field of block 4 and the first
    // of block 1.
    QTest::newRow("Priority 1 in the status block") << 1012 << 1 << 1 << 6 << hex("01");
}

// Follows one write all the way: echoed, stored, recorded once, signalled once with the register
// number, and then visible in the bytes of the block that holds it.
void TestControllerModel::registerWrites()
{
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(int, block);
    QFETCH(int, offset);
    QFETCH(QByteArray, field);

    ControllerModel model;
    model.setFrozen(true);
    QSignalSpy written(&model, &ControllerModel::registerWritten);
    const QByteArray request = RequestFrame::registerWrite(quint16(reg), quint16(value)).encode();
    QCOMPARE(model.handleRequest(request).bytes, request);
    QCOMPARE(model.registerValue(quint16(reg)), quint16(value));
    QCOMPARE(model.registerWrites(), (QList<ControllerModel::RegisterWrite>{{quint16(reg), quint16(value)}}));
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).at(0).value<quint16>(), quint16(reg));

    const QByteArray reply = model.handleRequest(RequestFrame::blockRead(quint8(block)).encode()).bytes;
    QVERIFY(crc::replyGood(reply));
    QCOMPARE(reply.mid(offset, field.size()).toHex(' '), field.toHex(' '));
}

// Walks the four coils in an order that matters: 2003 enters manual mode first, since only there
// do 2001 (close source 2) and 2000 (close source 1) move the switch, and 2002 goes back to
// automatic. Closing one source opens the other.
void TestControllerModel::coilsInManualMode()
{
    ControllerModel model;
    model.setFrozen(true);
    QSignalSpy acted(&model, &ControllerModel::coilActed);
    const auto coil = [&model](quint16 c) { return model.handleRequest(RequestFrame::coilCommand(c).encode()); };

    QCOMPARE(coil(2003).bytes, hex("010507D3000187FC"));
    QCOMPARE(model.status().ManualMode, quint8(1));
    coil(2001);
    QCOMPARE(model.status().Switch1State, quint8(1));
    QCOMPARE(model.status().Switch2State, quint8(0));
    coil(2000);
    QCOMPARE(model.status().Switch1State, quint8(0));
    QCOMPARE(model.status().Switch2State, quint8(1));
    coil(2002);
    QCOMPARE(model.status().ManualMode, quint8(0));

    // The record keeps the order in which the coils came, and there is one signal for each.
    QCOMPARE(model.coilActions(), (QList<quint16>{2003, 2001, 2000, 2002}));
    QCOMPARE(acted.size(), 4);
    model.clearRecords();
    QVERIFY(model.coilActions().isEmpty());
}

void TestControllerModel::coilsInAutomaticMode()
{
    // In automatic mode the controller's own logic keeps the switch; the
    // command is still echoed and recorded.
    ControllerModel model;
    const QByteArray request = RequestFrame::coilCommand(datamap::kCoilCloseSource2).encode();
    QCOMPARE(model.handleRequest(request).bytes, request);
    // Gives the automatic logic 2 s to run. Both sources are good and source 1 is the main one, so
    // the switch must still be on source 1 afterwards.
    model.advanceBy(milliseconds{2000});
    QCOMPARE(model.status().Switch1State, quint8(0));
    QCOMPARE(model.status().Switch2State, quint8(1));
    QCOMPARE(model.coilActions(), (QList<quint16>{2001}));
}

// An override replaces the answer to one block, byte for byte, with no CRC worked out for it.
// Other blocks are answered as usual, and clearing it brings the built answer back.
void TestControllerModel::replyOverride()
{
    ControllerModel model;
    const QByteArray odd = hex("0103080000000300010100010000FFFF");
    model.setReplyOverride(1, odd);
    QCOMPARE(model.handleRequest(RequestFrame::blockRead(1).encode()).bytes, odd);
    QCOMPARE(model.handleRequest(RequestFrame::blockRead(2).encode()).bytes.size(), 11);
    model.clearReplyOverride(1);
    QVERIFY(crc::replyGood(model.handleRequest(RequestFrame::blockRead(1).encode()).bytes));
}

// Runs every fault against a block read, a coil and a register write, because a block answer is
// checked by its CRC and an echo by comparison with the request, so the same fault can show
// differently.
void TestControllerModel::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("request");

    const QByteArray read0 = RequestFrame::blockRead(0).encode();
    const QByteArray read1 = RequestFrame::blockRead(1).encode();
    const QByteArray read2 = RequestFrame::blockRead(2).encode();
    const QByteArray coil = RequestFrame::coilCommand(2002).encode();
    // 264 is already the factory value of register 1009, so sending the write several times
    // changes nothing in the model.
    const QByteArray reg = RequestFrame::registerWrite(1009, 264).encode();
    for (Fault f : {Fault::Silent, Fault::BadCrc, Fault::SwappedCrc, Fault::Short, Fault::Long, Fault::WrongEcho,
                    Fault::Late, Fault::Trickle, Fault::Gone, Fault::Echo, Fault::WrongSpeed, Fault::Noise}) {
        const QByteArray name = ControllerModel::faultName(f).toLatin1();
        QTest::newRow(name + ", block 0") << int(f) << read0;
        QTest::newRow(name + ", coil") << int(f) << coil;
        QTest::newRow(name + ", register") << int(f) << reg;
    }
    // The time allowed differs by block and so does the answer length. Trickle has to overrun the
    // window even for the 11 bytes of block 2.
    QTest::newRow("trickle, block 1") << int(Fault::Trickle) << read1;
    QTest::newRow("trickle, block 2") << int(Fault::Trickle) << read2;
    QTest::newRow("late, block 1") << int(Fault::Late) << read1;
}

// Takes a good answer first, adds the fault for a single request, and compares the spoiled answer
// with the good one. The model is frozen so that any difference comes from the fault and not from
// moving voltages.
void TestControllerModel::faults()
{
    QFETCH(int, fault);
    QFETCH(QByteArray, request);

    ControllerModel model;
    model.setFrozen(true);
    const Kind kind = ControllerModel::classify(request);
    const bool echo = kind == Kind::Coil || kind == Kind::Register;
    const QByteArray good = model.handleRequest(request).bytes;
    const int n = int(good.size());
    QVERIFY(good.at(n - 2) != good.at(n - 1)); // so that swapping them is visible

    model.addFault(Fault(fault), Kind::Any, 1);
    const ControllerModel::Reply r = model.handleRequest(request);
    QCOMPARE(int(r.fault), fault);
    QCOMPARE(r.kind, kind);
    const QByteArray &b = r.bytes;
    // True when only the bytes may have been touched: no delay, no gaps and the line still there.
    const bool timingKept = r.startDelay.count() == 0 && r.byteInterval.count() == 0 && !r.lineGone;

    switch (Fault(fault)) {
    case Fault::Silent:
        QVERIFY(b.isEmpty());
        QVERIFY(timingKept);
        break;
    case Fault::BadCrc:
    case Fault::WrongEcho:
        QCOMPARE(b.size(), n);
        QVERIFY(b != good);
        QVERIFY(timingKept);
        // The rest of an echo must be right, so a reader that compares as the bytes come in can't
        // give up early.
        if (echo) {
            // Only the last byte differs: the tool sees it only at the end.
            QCOMPARE(b.left(n - 1), good.left(n - 1));
        } else {
            QVERIFY(!crc::replyGood(b));
            // BadCrc spoils an answer so that its CRC fails; WrongEcho on a block changes the data
            // and leaves the CRC. The data is n - 8 bytes long, the 6 of header and 2 of CRC taken
            // off: 16 of 24 for block 0.
            if (Fault(fault) == Fault::WrongEcho) {
                QCOMPARE(b.right(2), good.right(2)); // CRC left as it was
                QVERIFY(b.mid(datamap::kDataStart, n - 8) != good.mid(datamap::kDataStart, n - 8));
            }
        }
        break;
    case Fault::SwappedCrc:
        QCOMPARE(b.left(n - 2), good.left(n - 2));
        QCOMPARE(b.at(n - 2), good.at(n - 1));
        QCOMPARE(b.at(n - 1), good.at(n - 2));
        if (!echo)
            QVERIFY(!crc::replyGood(b));
        break;
    case Fault::Short:
        QCOMPARE(b, good.left(n - 1));
        break;
    case Fault::Long:
        QCOMPARE(b.size(), n + 1);
        QCOMPARE(b.left(n), good);
        break;
    case Fault::Late:
        QCOMPARE(b, good);
        // For an echo, 550 ms is past the 500 ms window that the trickle case below reckons with.
        QCOMPARE(r.startDelay, echo ? milliseconds{550} : milliseconds{450});
        break;
    case Fault::Trickle: {
        QCOMPARE(b, good);
        QCOMPARE(r.startDelay.count(), 0);
        QVERIFY(r.byteInterval >= milliseconds{30});
        // The last byte comes after the tool's window has closed.
        const milliseconds window = echo ? milliseconds{500} : datamap::kBlocks[int(kind)].window;
        // An 8-byte echo needs at least 63 ms a byte to overrun 500 ms, as 8 * 62 is only 496; the
        // 30 ms above is just the lower bound.
        QVERIFY(r.byteInterval * n > window);
        break;
    }
    case Fault::Gone:
        QVERIFY(b.isEmpty());
        // This flag is what tells Gone from Silent, which gives no bytes either but leaves the
        // line up.
        QVERIFY(r.lineGone);
        break;
    case Fault::Echo:
        // For a coil or a register this is also the correct answer, so there only the reported
        // fault tells the two apart.
        QCOMPARE(b, request);
        QVERIFY(timingKept);
        break;
    case Fault::WrongSpeed:
        // Fewer bytes than any answer, so no frame can come of them.
        QVERIFY(b.size() > 0 && b.size() < n);
        QVERIFY(!b.startsWith(good.left(2)));
        QVERIFY(timingKept);
        break;
    case Fault::Noise:
        // The first answer hit has one bit changed, in the middle.
        QCOMPARE(b.size(), n);
        // Exactly one bit, 0x10, of the middle byte: index 12 of a 24-byte block answer, index 4
        // of an 8-byte echo.
        QCOMPARE(int(quint8(b[n / 2]) ^ quint8(good[n / 2])), 0x10);
        QCOMPARE(b.left(n / 2), good.left(n / 2));
        // Neither byte order of the CRC may fit, or noise could be taken for a swapped CRC.
        if (!echo)
            QVERIFY(!crc::replyGood(b) && !crc::replyGoodLowFirst(b));
        QVERIFY(timingKept);
        break;
    case Fault::None:
        QFAIL("no fault");
    }

    // One request only; the next one is answered properly.
    const ControllerModel::Reply next = model.handleRequest(request);
    QCOMPARE(next.fault, Fault::None);
    QCOMPARE(next.bytes, good);
}

// Shows how rules are picked and used up: a rule applies to its own kind of request or to any, for
// a given number of requests or, with no number, until the faults are cleared.
void TestControllerModel::faultScope()
{
    ControllerModel model;
    const QByteArray read0 = RequestFrame::blockRead(0).encode();
    const QByteArray read1 = RequestFrame::blockRead(1).encode();
    const QByteArray coil = RequestFrame::coilCommand(2002).encode();
    const QByteArray reg = RequestFrame::registerWrite(1000, 221).encode();

    model.addFault(Fault::Silent, Kind::Coil, 2);
    model.addFault(Fault::Short, Kind::Block1); // for ever
    // Block 0 is asked for first below and uses up this rule. From then on each result depends
    // only on the rules for its own kind, which is why the register write gets no fault.
    model.addFault(Fault::Long, Kind::Any, 1);
    QVERIFY(model.hasFaults());

    // Requests the controller ignores use up nothing.
    QCOMPARE(model.handleRequest(hex("01030000000045CA")).fault, Fault::None);

    QCOMPARE(model.handleRequest(read0).fault, Fault::Long); // the only rule for block 0
    QCOMPARE(model.handleRequest(read0).fault, Fault::None);
    QCOMPARE(model.handleRequest(coil).fault, Fault::Silent);
    QCOMPARE(model.handleRequest(reg).fault, Fault::None);
    QCOMPARE(model.handleRequest(coil).fault, Fault::Silent);
    QCOMPARE(model.handleRequest(coil).fault, Fault::None);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(model.handleRequest(read1).bytes.size(), 15);
    // The coil still acted while its answer was lost.
    QCOMPARE(model.coilActions().size(), 3);

    // Clearing also removes the rule without a count, so block 1 is back from 15 bytes to its full
    // 16.
    model.clearFaults();
    QVERIFY(!model.hasFaults());
    QCOMPARE(model.handleRequest(read1).bytes.size(), 16);
}

void TestControllerModel::noiseAlternates()
{
    // A noisy line spoils some answers, not all: a diagnosis counts both.
    ControllerModel model;
    model.setFrozen(true);
    const QByteArray read4 = RequestFrame::blockRead(4).encode();
    // Given no count, so the rule stays for all five reads; the first one hit is spoiled, then
    // every second one.
    model.addFault(Fault::Noise);
    QList<bool> good;
    for (int i = 0; i < 5; ++i)
        good << crc::replyGood(model.handleRequest(read4).bytes);
    QCOMPARE(good, (QList<bool>{false, true, false, true, false}));
}

// Pins the spelling and the order of the names, and takes each one from name to value and back. An
// unknown name gives an empty result and not some default, and Invalid is not among the request
// kinds that can be named.
void TestControllerModel::faultNames()
{
    const QStringList names = ControllerModel::faultNames();
    QCOMPARE(names, (QStringList{"silent", "bad-crc", "swapped-crc", "short", "long", "wrong-echo", "late", "trickle",
                                 "gone", "echo", "wrong-speed", "noise"}));
    for (const QString &name : names)
        QCOMPARE(ControllerModel::faultName(ControllerModel::faultFromName(name).value()), name);
    QVERIFY(!ControllerModel::faultFromName(QStringLiteral("noisy")));

    const QStringList kinds = ControllerModel::requestKindNames();
    QCOMPARE(kinds, (QStringList{"block0", "block1", "block2", "block3", "block4", "coil", "register", "any"}));
    for (const QString &name : kinds)
        QCOMPARE(ControllerModel::requestKindName(ControllerModel::requestKindFromName(name).value()), name);
    QVERIFY(!ControllerModel::requestKindFromName(QStringLiteral("block5")));
}

// A snapshot of all measured voltages in field order, so that two moments can be compared as whole
// lists.
static QList<int> allVoltages(ControllerModel &model)
{
    QList<int> v;
    for (int f = 0; f < datamap::MeasurementBlock::FieldCount; ++f)
        v << model.voltage(datamap::MeasurementBlock::Field(f));
    return v;
}

// Over 20 steps of 0.7 s the voltages have to differ from the first snapshot at least once, yet
// stay within 224 to 236. That is well inside the limits of 172 and 264, so both sources must read
// as normal throughout.
void TestControllerModel::liveVoltagesMove()
{
    ControllerModel model;
    const QList<int> first = allVoltages(model);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        model.advanceBy(milliseconds{700});
        const QList<int> now = allVoltages(model);
        for (int v : now)
            QVERIFY2(v >= 224 && v <= 236, qPrintable(QString::number(v)));
        moved = moved || now != first;
        QCOMPARE(model.status().Source1State, quint8(1));
        QCOMPARE(model.status().Source2State, quint8(1));
    }
    QVERIFY(moved);
}

// While frozen, neither the voltages nor what is derived from them may change, even over 20 s. The
// 100 V set here is below the limit of 172 and would otherwise make source 1 abnormal and move the
// switch after 5 s.
void TestControllerModel::frozenHoldsStill()
{
    ControllerModel model;
    model.setFrozen(true);
    model.setVoltage(datamap::MeasurementBlock::Ua1, 100);
    model.setSourceState(1, 1);
    const QList<int> before = allVoltages(model);
    model.advanceBy(milliseconds{20000});
    QCOMPARE(allVoltages(model), before);
    QCOMPARE(model.status().Source1State, quint8(1)); // not judged while frozen
    QCOMPARE(model.status().Switch1State, quint8(0));

    model.setFrozen(false);
    model.advanceBy(milliseconds{1000});
    // Once unfrozen, the live value takes over from the 100 V set by hand.
    QVERIFY(model.voltage(datamap::MeasurementBlock::Ua1) > 200);
}

// A failure of the main source and its return. Source states are 0 for too low, 1 for normal and 2
// for too high. The switch moves only after the abnormal delay, and moves back only after the
// source has been good for the whole normal delay.
void TestControllerModel::sourceFailureTransfers()
{
    ControllerModel model;
    model.setSourceLevel(1, 150); // below 172
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().Source1State, quint8(0));
    QCOMPARE(model.status().Switch1State, quint8(0)); // Abnormal1Delay (5 s) not over yet
    QCOMPARE(model.voltage(datamap::MeasurementBlock::CloseVoltage1) < 160, true);

    // 6 s since the failure, so the 5 s delay is over. Source 2 is good, which is why the
    // generator is not asked for.
    model.advanceBy(milliseconds{5000});
    QCOMPARE(model.status().Switch1State, quint8(1));
    QCOMPARE(model.status().Switch2State, quint8(0));
    QCOMPARE(model.status().GeneratorStart, quint8(0));

    // Back to normal: the source proves itself for 10 s, counting down.
    model.setSourceLevel(1, 230);
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().Source1State, quint8(1));
    const int running = model.delays().Normal1Delay;
    // 1 s into a count of 10 leaves 9, or 8 depending on where the step falls.
    QVERIFY2(running >= 8 && running <= 9, qPrintable(QString::number(running)));
    QCOMPARE(model.status().Switch2State, quint8(0));
    model.advanceBy(milliseconds{3000});
    QVERIFY(model.delays().Normal1Delay < running);

    // 1 + 3 + 8 = 12 s of good voltage, past the 10 s needed.
    model.advanceBy(milliseconds{8000});
    QCOMPARE(model.delays().Normal1Delay, quint8(0));
    QCOMPARE(model.status().Switch1State, quint8(0)); // back on the main source
    QCOMPARE(model.status().Switch2State, quint8(1));
}

// 290 V is too high under the factory limit of 264 and normal under 300. The new limit is sent as
// a request, so this also shows that a written register reaches the live logic.
void TestControllerModel::overVoltage()
{
    ControllerModel model;
    model.setSourceLevel(2, 290); // above 264
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().Source2State, quint8(2));
    QCOMPARE(model.status().Source1State, quint8(1));

    // A higher limit makes it normal again.
    model.handleRequest(RequestFrame::registerWrite(datamap::kRegOverVoltage, 300).encode());
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().Source2State, quint8(1));
}

// With both sources dead the start delay counts down and then the generator is called for; when a
// source returns, the call is held for the stop delay before it is dropped.
void TestControllerModel::generatorStart()
{
    ControllerModel model;
    // The factory value of 90 s would make the test step through far more time.
    model.setRegister(datamap::kRegStopDelay, 3);
    model.setSourceLevel(1, 0);
    model.setSourceLevel(2, 0);
    model.advanceBy(milliseconds{2000});
    QCOMPARE(model.voltage(datamap::MeasurementBlock::Ua1), quint16(0));
    QCOMPARE(model.status().Source1State, quint8(0));
    QCOMPARE(model.status().Source2State, quint8(0));
    QCOMPARE(model.status().GeneratorStart, quint8(0));
    const int counting = model.delays().StartDelay;
    QVERIFY2(counting >= 1 && counting <= 4, qPrintable(QString::number(counting)));

    // 6 s without any source: the count has run out and stands at 0.
    model.advanceBy(milliseconds{4000});
    QCOMPARE(model.status().GeneratorStart, quint8(1));
    QCOMPARE(model.delays().StartDelay, quint8(0));

    // A source comes back: the generator runs on for StopDelay.
    model.setSourceLevel(2, 230);
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().GeneratorStart, quint8(1));
    // 5 s since source 2 came back, past the 3 s stop delay; after 1 s the generator still had to
    // be on.
    model.advanceBy(milliseconds{4000});
    QCOMPARE(model.status().GeneratorStart, quint8(0));
}

// Both sources stay good here, so only the priority can move the switch: 2 makes source 2 the main
// one, and 1 leaves the switch where it is.
void TestControllerModel::priorityMovesSwitch()
{
    ControllerModel model;
    model.handleRequest(RequestFrame::registerWrite(datamap::kRegPriority, 2).encode());
    QCOMPARE(model.status().Priority, quint8(2));
    model.advanceBy(milliseconds{1000});
    QCOMPARE(model.status().Switch2State, quint8(0));
    QCOMPARE(model.status().Switch1State, quint8(1));

    // No main source: the switch stays where it is while that source is good.
    model.handleRequest(RequestFrame::registerWrite(datamap::kRegPriority, 1).encode());
    model.advanceBy(milliseconds{3000});
    QCOMPARE(model.status().Switch2State, quint8(0));

    // Both switches open: the controller closes onto a good source.
    model.setSwitchState(2, 1);
    model.advanceBy(milliseconds{1000});
    // One open (1) and one closed (0): a source is connected again, and either one will do.
    QCOMPARE(model.status().Switch1State + model.status().Switch2State, 1);
}

// In manual mode the sources are still judged, but the switch waits for a command. 10 s is twice
// the 5 s after which automatic mode would have left the dead source.
void TestControllerModel::manualModeHolds()
{
    ControllerModel model;
    model.handleRequest(RequestFrame::coilCommand(datamap::kCoilManual).encode());
    model.setSourceLevel(1, 0);
    model.advanceBy(milliseconds{10000});
    QCOMPARE(model.status().Source1State, quint8(0));
    QCOMPARE(model.status().Switch1State, quint8(0)); // no automatic transfer

    // The coil acts within the request itself, so no time has to pass before the switch is
    // checked.
    model.handleRequest(RequestFrame::coilCommand(datamap::kCoilCloseSource2).encode());
    QCOMPARE(model.status().Switch2State, quint8(0));
    QCOMPARE(model.status().Switch1State, quint8(1));
}

// Supplies main() with an event loop but no GUI, so the test needs no display. The moc include
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestControllerModel)
#include "tst_controllermodel.moc"
