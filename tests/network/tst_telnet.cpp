// SPDX-License-Identifier: MIT
// Telnet framing and network addresses, byte for byte.
#include "networkportaddress.h"
#include "telnetcodec.h"

#include <QTest>

using telnet::Event;
using T = Event::Type;

Q_DECLARE_METATYPE(QList<Event>)

namespace {
QByteArray hex(const char *h)
{
    // fromHex skips characters that are not hex digits, so a mistyped row gives shorter bytes and
    // not an error.
    return QByteArray::fromHex(h);
}
// Pieces as they might come from the socket: "|" marks a split between reads.
QList<QByteArray> pieces(const char *h)
{
    QList<QByteArray> out;
    // Each piece is converted on its own, so a bar has to stand between whole bytes: "ff|fd2c"
    // gives FF, then FD 2C. Text without a bar gives a single read.
    for (const QByteArray &p : QByteArray(h).split('|'))
        out << QByteArray::fromHex(p);
    return out;
}
} // namespace

// Checks the codec in both directions and the address parser without a socket: tables of wire
// bytes go through telnet::Decoder, data goes through telnet::escape and back, and URLs go through
// parse and url(). Qt Test runs a slot ending in _data first, then the slot without that ending
// once per row.
class TestTelnet : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void decodeByteByByte();
    void escape_data();
    void escape();
    void subnegotiationEscapes();
    void address_data();
    void address();
};

void TestTelnet::decode_data()
{
    QTest::addColumn<QList<QByteArray>>("in");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<Event>>("events");

    const QList<Event> none;
    // clang-format off
    QTest::newRow("plain bytes") << pieces("0103180001") << true << hex("0103180001") << none;
    QTest::newRow("doubled IAC is one FF") << pieces("01ffff02") << true << hex("01ff02") << none;
    // The first read ends in a lone FF, so the decoder has to carry it over to the next feed call
    // before it can tell data from a command.
    QTest::newRow("doubled IAC split across reads") << pieces("01ff|ff02") << true << hex("01ff02") << none;
    QTest::newRow("FF FF FF FF") << pieces("ffffffff") << true << hex("ffff") << none;
    QTest::newRow("WILL BINARY") << pieces("41fffb0042") << true << hex("4142") << QList<Event>{{T::Will, 0, {}}};
    QTest::newRow("DO COM-PORT split after IAC") << pieces("ff|fd2c") << true << QByteArray()
                                                  << QList<Event>{{T::Do, 44, {}}};
    QTest::newRow("DONT split after verb") << pieces("fffe|2c") << true << QByteArray()
                                           << QList<Event>{{T::Dont, 44, {}}};
    QTest::newRow("WONT ECHO") << pieces("fffc01") << true << QByteArray() << QList<Event>{{T::Wont, 1, {}}};
    // The payload starts after the option byte 2C (44) and ends before FF F0. Its last four bytes,
    // 00 00 25 80, are 9600 with the high byte first.
    QTest::newRow("baud confirmation") << pieces("fffa2c6500002580fff0") << true << QByteArray()
                                       << QList<Event>{{T::Sub, 44, hex("6500002580")}};
    QTest::newRow("subnegotiation split everywhere") << pieces("ff|fa|2c|65|00|00|25|80|ff|f0|07") << true
                                                      << hex("07")
                                                      << QList<Event>{{T::Sub, 44, hex("6500002580")}};
    QTest::newRow("FF doubled inside a subnegotiation") << pieces("fffa2c65ff|ff0000fff0") << true << QByteArray()
                                                        << QList<Event>{{T::Sub, 44, hex("65ff0000")}};
    // F1 and F9 take no option byte, so the 02 and 03 behind them have to stay data.
    QTest::newRow("NOP and GA are dropped") << pieces("01fff102fff903") << true << hex("010203") << none;
    QTest::newRow("stray SE is dropped") << pieces("01fff002") << true << hex("0102") << none;
    // FF FD inside the open subnegotiation ends it: the 65 00 collected so far is discarded, FD
    // takes 00 as its option, and 09 is data again.
    QTest::newRow("broken-off subnegotiation, then a command")
        << pieces("fffa2c6500fffd0009") << true << hex("09") << QList<Event>{{T::Do, 0, {}}};
    QTest::newRow("empty subnegotiation") << pieces("fffafff001") << true << hex("01") << none;
    QByteArray tooLong = "fffa2c";
    for (int i = 0; i < telnet::kMaxSubnegotiation + 10; ++i)
        tooLong += "41";
    // The command behind the overlong subnegotiation shows that the decoder still finds its end.
    // None of the 41 bytes may turn up as data.
    tooLong += "fff0fffb03";
    QTest::newRow("overlong subnegotiation dropped whole")
        << QList<QByteArray>{QByteArray::fromHex(tooLong)} << true << QByteArray() << QList<Event>{{T::Will, 3, {}}};
    QTest::newRow("data, commands and data interleaved")
        << pieces("0aff|fb00ff|fd|000bfffa2c0c01fff00c") << true << hex("0a0b0c")
        << QList<Event>{{T::Will, 0, {}}, {T::Do, 0, {}}, {T::Sub, 44, hex("0c01")}};
    QTest::newRow("not binary: CR NUL is CR") << pieces("0d0001") << false << hex("0d01") << none;
    // The CR has to be remembered across the reads, or the NUL in the second one would pass as
    // data.
    QTest::newRow("not binary: CR NUL split") << pieces("0d|0001") << false << hex("0d01") << none;
    QTest::newRow("not binary: CR LF stays") << pieces("0d0a") << false << hex("0d0a") << none;
    QTest::newRow("binary: CR NUL stays") << pieces("0d00") << true << hex("0d00") << none;
    // clang-format on
}

void TestTelnet::decode()
{
    QFETCH(QList<QByteArray>, in);
    QFETCH(bool, binary);
    QFETCH(QByteArray, data);
    QFETCH(QList<Event>, events);
    telnet::Decoder d;
    d.setBinary(binary);
    // Both outputs live across the loop, so feed has to append to them and not start afresh.
    QByteArray gotData;
    QList<Event> gotEvents;
    for (const QByteArray &piece : in)
        d.feed(piece, gotData, gotEvents);
    QCOMPARE(gotData.toHex(' '), data.toHex(' '));
    // QCOMPARE leaves the function on a mismatch, so the loop below never reads past the end of
    // gotEvents.
    QCOMPARE(gotEvents.size(), events.size());
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(int(gotEvents[i].type), int(events[i].type));
        QCOMPARE(gotEvents[i].option, events[i].option);
        QCOMPARE(gotEvents[i].payload.toHex(' '), events[i].payload.toHex(' '));
    }
}

void TestTelnet::decodeByteByByte()
{
    // Every way of cutting the same stream gives the same result.
    const QByteArray stream = hex("01ffff02fffb00fffa2c66ffff08fff0fffd2cff03ffff");
    telnet::Decoder whole;
    whole.setBinary(true);
    QByteArray wholeData;
    QList<Event> wholeEvents;
    whole.feed(stream, wholeData, wholeEvents);
    QCOMPARE(wholeData.toHex(' '), QByteArray("01 ff 02 ff"));
    // These are WILL 0, the subnegotiation with payload 66 FF 08, and DO 44. The FF 03 near the
    // end gives neither data nor an event.
    QCOMPARE(wholeEvents.size(), 3);
    // From 1 to size - 1 neither read is empty: 23 bytes give 22 cuts. A fresh decoder in each
    // round keeps the state of one cut out of the next.
    for (int cut = 1; cut < stream.size(); ++cut) {
        telnet::Decoder d;
        d.setBinary(true);
        QByteArray data;
        QList<Event> events;
        d.feed(stream.left(cut), data, events);
        d.feed(stream.mid(cut), data, events);
        QCOMPARE(data, wholeData);
        QVERIFY2(events == wholeEvents, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

void TestTelnet::escape_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("nothing to escape") << hex("0103000000") << true << hex("0103000000");
    QTest::newRow("FF in a value") << hex("000603e800ff") << true << hex("000603e800ffff");
    QTest::newRow("FF FF") << hex("ffff") << true << hex("ffffffff");
    QTest::newRow("binary: CR as it is") << hex("0d") << true << hex("0d");
    QTest::newRow("not binary: CR NUL") << hex("0d0a0d") << false << hex("0d000a0d00");
}

void TestTelnet::escape()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, binary);
    QFETCH(QByteArray, wire);
    QCOMPARE(telnet::escape(data, binary).toHex(' '), wire.toHex(' '));
    // And back again.
    telnet::Decoder d;
    // Has to be the mode used for escaping: a binary decoder would keep the NUL behind a CR.
    d.setBinary(binary);
    QByteArray back;
    QList<Event> events;
    d.feed(wire, back, events);
    QCOMPARE(back.toHex(' '), data.toHex(' '));
    QVERIFY(events.isEmpty());
}

void TestTelnet::subnegotiationEscapes()
{
    QCOMPARE(telnet::subnegotiation(44, hex("01000025ff")).toHex(' '),
             QByteArray("ff fa 2c 01 00 00 25 ff ff ff f0"));
    QCOMPARE(telnet::command(telnet::WILL, 44).toHex(' '), QByteArray("ff fb 2c"));
}

void TestTelnet::address_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("normal");
    QTest::newRow("raw IPv4") << "tcp://10.0.0.5:4001" << true << "tcp://10.0.0.5:4001";
    QTest::newRow("rfc2217 name") << "rfc2217://nport-3.plant.example:950" << true
                                  << "rfc2217://nport-3.plant.example:950";
    QTest::newRow("scheme in capitals") << "TCP://127.0.0.1:1" << true << "tcp://127.0.0.1:1";
    QTest::newRow("IPv6 in brackets") << "tcp://[::1]:4001" << true << "tcp://[::1]:4001";
    // ::1:4001 is an IPv6 address as it stands, so the port cannot be told from it without
    // brackets.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << false << "";
    QTest::newRow("port 0") << "tcp://10.0.0.5:0" << false << "";
    QTest::newRow("port 65536") << "tcp://10.0.0.5:65536" << false << "";
    QTest::newRow("port with sign") << "tcp://10.0.0.5:+80" << false << "";
    QTest::newRow("no port") << "tcp://10.0.0.5" << false << "";
    // Must not be taken for a host name just because it is no IPv4 address.
    QTest::newRow("bad IPv4") << "tcp://10.0.0.256:4001" << false << "";
    QTest::newRow("path after port") << "tcp://10.0.0.5:4001/x" << false << "";
    QTest::newRow("user part") << "tcp://me@10.0.0.5:4001" << false << "";
    QTest::newRow("other scheme") << "telnet://10.0.0.5:4001" << false << "";
    QTest::newRow("space in name") << "tcp://a b:4001" << false << "";
    QTest::newRow("label starts with hyphen") << "tcp://-a.example:4001" << false << "";
    QTest::newRow("scope id") << "tcp://[fe80::1%eth0]:4001" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestTelnet::address()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, normal);
    const auto a = NetworkPortAddress::parse(url);
    // Also guards the access below: a row marked valid that fails to parse ends here, before a->
    // is used.
    QCOMPARE(a.has_value(), valid);
    if (valid)
        QCOMPARE(a->url(), normal);
}

QTEST_APPLESS_MAIN(TestTelnet)
#include "tst_telnet.moc"
