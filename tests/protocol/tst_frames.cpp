// SPDX-License-Identifier: MIT
#include "crc.h"
#include "datamap.h"
#include "requestframe.h"
#include "textnumber.h"

#include <QtTest>

// Frames, CRC and decoding, against the controller's worked examples.
class TestFrames : public QObject
{
    Q_OBJECT
private slots:
    void checkValue();
    // Qt Test pairs each _data slot with the slot of the same name and calls that slot once per
    // row, so the two must be renamed together.
    void shiftR_data();
    void shiftR();
    void requests_data();
    void requests();
    void replyCrc_data();
    void replyCrc();
    void blockReadIgnoresValueFields();
    void u16Decoding_data();
    void u16Decoding();
    void decodeBlocks();
    void priorityMapping_data();
    void priorityMapping();
    void valueConversion_data();
    void valueConversion();
};

// Takes the body by value, so the caller's bytes stay as they are. The CRC goes on high byte
// first, the order crc::replyGood expects.
static QByteArray withCrc(QByteArray body)
{
    const quint16 v = crc::compute(body);
    body.append(char(v >> 8));
    body.append(char(v & 0xFF));
    return body;
}

void TestFrames::checkValue()
{
    // 0x4B37 is the published check value of CRC-16/MODBUS for these nine digits. The number
    // itself is compared, so this says nothing about byte order on the line.
    QCOMPARE(crc::compute(QByteArrayLiteral("123456789")), quint16(0x4B37));
}

void TestFrames::shiftR_data()
{
    QTest::addColumn<int>("vh");
    QTest::addColumn<int>("vl");
    QTest::addColumn<int>("expectedVh");
    QTest::addColumn<int>("expectedVl");
    // The pair is one 16-bit number shifted right by one: 0x0100 becomes 0x0080, so the high
    // byte's lowest bit must arrive as the low byte's top bit.
    QTest::newRow("carry into low byte") << 0x01 << 0x00 << 0x00 << 0x80;
    QTest::newRow("low bit lost") << 0x80 << 0x01 << 0x40 << 0x00;
    // 0xFFFF becomes 0x7FFF: a zero enters at the top, with no sign extension.
    QTest::newRow("all ones") << 0xFF << 0xFF << 0x7F << 0xFF;
}

void TestFrames::shiftR()
{
    QFETCH(int, vh);
    QFETCH(int, vl);
    QFETCH(int, expectedVh);
    QFETCH(int, expectedVl);
    // ShiftR changes both bytes in place, so it needs variables of its own to work on.
    quint8 h = quint8(vh), l = quint8(vl);
    crc::ShiftR(h, l);
    QCOMPARE(int(h), expectedVh);
    QCOMPARE(int(l), expectedVl);
}

void TestFrames::requests_data()
{
    QTest::addColumn<RequestFrame>("frame");
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("read block 0") << RequestFrame::blockRead(0) << QByteArray::fromHex("010300000000CA45");
    QTest::newRow("read block 1") << RequestFrame::blockRead(1) << QByteArray::fromHex("0103000100000A14");
    QTest::newRow("read block 2") << RequestFrame::blockRead(2) << QByteArray::fromHex("0103000200000AE4");
    QTest::newRow("read block 3") << RequestFrame::blockRead(3) << QByteArray::fromHex("010300030000CAB5");
    QTest::newRow("read block 4") << RequestFrame::blockRead(4) << QByteArray::fromHex("0103000400000B04");
    // 2000 is 0x07D0, sent as 07 D0 after address 01 and function 05. The value field is 00 01,
    // and the CRC closes the frame high byte first.
    QTest::newRow("coil 2000") << RequestFrame::coilCommand(2000) << QByteArray::fromHex("010507D00001870C");
    QTest::newRow("coil 2001") << RequestFrame::coilCommand(2001) << QByteArray::fromHex("010507D10001475D");
    QTest::newRow("coil 2002") << RequestFrame::coilCommand(2002) << QByteArray::fromHex("010507D2000147AD");
    QTest::newRow("coil 2003") << RequestFrame::coilCommand(2003) << QByteArray::fromHex("010507D3000187FC");
    // Register writes start with address 00, unlike the reads and coil commands, which use 01.
    // 1012 is 0x03F4.
    QTest::newRow("register 1012 <- 3") << RequestFrame::registerWrite(1012, 3)
                                        << QByteArray::fromHex("000603F40003AC89");
    QTest::newRow("register 1000 <- 220") << RequestFrame::registerWrite(1000, 220)
                                          << QByteArray::fromHex("000603E800DCF209");
    // clang-format on
}

void TestFrames::requests()
{
    QFETCH(RequestFrame, frame);
    QFETCH(QByteArray, bytes);
    QCOMPARE(frame.encode().toHex(' '), bytes.toHex(' '));
}

void TestFrames::replyCrc_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("good");
    // 8 + 14 = 22 bytes of body; the CRC makes it 24. The spoiled replies below are copies of the
    // good one with a single change each.
    const QByteArray body = QByteArray::fromHex("0103100000000000") + QByteArray(14, '\x40');
    const QByteArray good = withCrc(body);
    const int n = int(good.size());
    QByteArray swapped = good;
    // This row means something only while the two CRC bytes differ; if a new body made them equal,
    // the swapped reply would be the good one.
    std::swap(swapped[n - 2], swapped[n - 1]);
    QByteArray highWrong = good;
    // One bit is flipped in each CRC byte in turn, so a check that compared only one of them would
    // fail a row.
    highWrong[n - 2] = char(highWrong[n - 2] ^ 0x01);
    QByteArray lowWrong = good;
    lowWrong[n - 1] = char(lowWrong[n - 1] ^ 0x80);
    QByteArray dataWrong = good;
    dataWrong[7] = char(dataWrong[7] ^ 0x04);
    QTest::newRow("good, high byte first") << good << true;
    QTest::newRow("swapped, as standard Modbus sends it") << swapped << false;
    QTest::newRow("high byte wrong") << highWrong << false;
    QTest::newRow("low byte wrong") << lowWrong << false;
    QTest::newRow("data byte changed") << dataWrong << false;
    QTest::newRow("too short to hold a CRC") << QByteArray("\x01\x02", 2) << false;
}

void TestFrames::replyCrc()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, good);
    QCOMPARE(crc::replyGood(reply), good);
}

void TestFrames::blockReadIgnoresValueFields()
{
    // Starting from a write leaves 00 DC in the value fields. Address, function and number are
    // then turned into those of a read of block 0, and encode() must still send 00 00 as the
    // value.
    RequestFrame f = RequestFrame::registerWrite(1000, 220);
    f.Address = 1;
    f.Function = RequestFrame::kReadBlock;
    f.NumberHigh = 0;
    f.NumberLow = 0;
    // ValueHigh/ValueLow still hold 00 DC from the write
    QCOMPARE(f.encode(), QByteArray::fromHex("010300000000CA45"));
}

void TestFrames::u16Decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value"); // -1: the field overflows
    // High byte first: 1 * 256 + 8 = 264.
    QTest::newRow("01 08") << QByteArray::fromHex("0108") << 264;
    QTest::newRow("zero") << QByteArray::fromHex("0000") << 0;
    QTest::newRow("230") << QByteArray::fromHex("00E6") << 230;
    QTest::newRow("largest") << QByteArray::fromHex("7FFF") << 32767;
    // From 0x8000 up the field has no value at all; it is neither wrapped to a negative number nor
    // returned as 32768.
    QTest::newRow("high byte 128") << QByteArray::fromHex("8000") << -1;
    QTest::newRow("high byte 255") << QByteArray::fromHex("FFFF") << -1;
}

void TestFrames::u16Decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, value);
    const auto v = datamap::u16At(bytes, 0);
    // If a value turns up where -1 is expected, this comparison fails and returns, so -1 is never
    // compared with a decoded number.
    QCOMPARE(v.has_value(), value >= 0);
    if (v)
        QCOMPARE(*v, value);
}

void TestFrames::decodeBlocks()
{
    using namespace datamap;
    // Six bytes come before the data, so the first field of a block starts at offset 6.
    const QByteArray header = QByteArray::fromHex("010300000000");
    // Measurement: Ub1 (fourth field) overflows; three fields decode.
    const QByteArray m = withCrc(header + QByteArray::fromHex("00DC00DD00E6800000E700E800E900EA"));
    const auto meas = decodeMeasurement(m);
    // Decoding stops at the first overflow: the four fields after 80 00 would fit, yet they are
    // not counted. Only entries below decoded are checked here.
    QCOMPARE(meas.decoded, 3);
    QCOMPARE(meas.value[MeasurementBlock::CloseVoltage1], 220);
    QCOMPARE(meas.value[MeasurementBlock::Ua1], 230);

    // Status fields are one byte each, where measurements take two.
    const QByteArray s = withCrc(header + QByteArray::fromHex("030001020001010C"));
    const auto st = decodeStatus(s);
    QCOMPARE(int(st.Priority), 3);
    QCOMPARE(int(st.ManualMode), 0);
    QCOMPARE(int(st.Source1State), 1);
    QCOMPARE(int(st.Source2State), 2);
    QCOMPARE(int(st.Switch1State), 0);
    QCOMPARE(int(st.Switch2State), 1);
    QCOMPARE(int(st.GeneratorStart), 1);
    QCOMPARE(int(st.SoftwareVersion), 12);

    const auto d = decodeDelay(withCrc(header + QByteArray::fromHex("0A0BFF")));
    QCOMPARE(int(d.Normal1Delay), 10);
    QCOMPARE(int(d.Normal2Delay), 11);
    // FF must come out as 255; a byte read through a signed char would give -1.
    QCOMPARE(int(d.StartDelay), 255);

    const auto c = decodeCorrection(withCrc(header + QByteArray::fromHex("00DC00DD00DE00DF00E000E1")));
    QCOMPARE(c.decoded, 6);
    QCOMPARE(c.value[CorrectionBlock::Corr2C], 225);

    // One-byte and two-byte fields are mixed: 05, 0A, 5A, then 01 08 (264) and 00 AC (172), then
    // 01 and 02.
    const auto p = decodeParameter(withCrc(header + QByteArray::fromHex("050A5A010800AC0102")));
    QVERIFY(p.complete());
    QCOMPARE(p.Abnormal1Delay, 5);
    QCOMPARE(p.Abnormal2Delay, 10);
    QCOMPARE(p.StopDelay, 90);
    QCOMPARE(*p.OverVoltage, 264);
    QCOMPARE(*p.UnderVoltage, 172);
    QCOMPARE(p.AcSystem, 1);
    QCOMPARE(p.Priority, 2);

    // As a set: the code 2 (source II main) is Option2.
    const std::optional<ParameterSet> set = p.set();
    QVERIFY(set);
    QCOMPARE(set->abnormal1Delay, 5);
    QCOMPARE(set->abnormal2Delay, 10);
    QCOMPARE(set->stopDelay, 90);
    QCOMPARE(set->overVoltage, 264);
    QCOMPARE(set->underVoltage, 172);
    QCOMPARE(set->acSystem, 1);
    QCOMPARE(set->priorityOption, 2);
    // Code 2 and option 2 are the same number, so this cannot show a mix-up of the two;
    // priorityMapping covers codes 3 and 1, where they differ.
    QCOMPARE(set->priorityCode(), 2);

    // Only the overvoltage changes, to 81 08, which overflows. The one-byte fields still decode,
    // but set() gives nothing rather than a partial set.
    const auto overflow = decodeParameter(withCrc(header + QByteArray::fromHex("050A5A810800AC0102")));
    QVERIFY(!overflow.complete());
    QVERIFY(!overflow.OverVoltage);
    QCOMPARE(overflow.StopDelay, 90);
    QVERIFY(!overflow.set());
}

void TestFrames::priorityMapping_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("option"); // 0: none
    // Codes and options run in opposite directions: 3, 2, 1 map to 1, 2, 3. Other codes have no
    // option.
    QTest::newRow("source I main") << 3 << 1;
    QTest::newRow("source II main") << 2 << 2;
    QTest::newRow("no main") << 1 << 3;
    QTest::newRow("code 0") << 0 << 0;
    QTest::newRow("code 4") << 4 << 0;
    QTest::newRow("code 255") << 255 << 0;
}

void TestFrames::priorityMapping()
{
    QFETCH(int, code);
    QFETCH(int, option);
    QCOMPARE(priority::optionOfCode(code).value_or(0), option);
    if (option != 0)
        QCOMPARE(priority::codeOfOption(option), code);
    // A block with that code: an option that is none of 1, 2, 3 is 0.
    QByteArray reply = QByteArray(6, '\0') + QByteArray::fromHex("050A5A010800AC01");
    reply.append(char(code));
    const std::optional<ParameterSet> set = datamap::decodeParameter(withCrc(reply)).set();
    // An unknown priority code does not void the set, unlike an overflowing voltage. The code
    // itself is lost, though: 255 comes back from priorityCode() as 0.
    QVERIFY(set);
    QCOMPARE(set->priorityOption, option);
    QCOMPARE(set->priorityCode(), option != 0 ? code : 0);
}

void TestFrames::valueConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: not sent
    QTest::newRow("220") << "220" << 220;
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    QTest::newRow("2.5 to even") << "2.5" << 2;
    QTest::newRow("3.5 to even") << "3.5" << 4;
    QTest::newRow("2.51 up") << "2.51" << 3;
    // The number at the start counts and the rest is dropped. Text with no number at its start
    // gives 0, not "not sent".
    QTest::newRow("12abc") << "12abc" << 12;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("leading blanks") << "   42" << 42;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("-1") << "-1" << -1;
    // Rounding comes before the range check: -0.4 becomes 0 and is accepted, while 32767.5 becomes
    // 32768 and is refused.
    QTest::newRow("-0.4 rounds to 0") << "-0.4" << 0;
    QTest::newRow("40000") << "40000" << -1;
    QTest::newRow("32767") << "32767" << 32767;
    QTest::newRow("32767.5 rounds past") << "32767.5" << -1;
    QTest::newRow("point only") << "." << 0;
    QTest::newRow(".5 to even") << ".5" << 0;
    // 400 nines are beyond the range of a double, and must still end as no value.
    QTest::newRow("huge") << QString(400, u'9') << -1;
    QTest::newRow("blank inside") << "1 2" << 1;
}

void TestFrames::valueConversion()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto v = textnumber::registerValueFromText(text);
    QCOMPARE(v.has_value(), value >= 0);
    if (v)
        QCOMPARE(int(*v), value);
}

// Runs on QCoreApplication, so these tests need no display; a test that uses widgets would need
// QTEST_MAIN.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
