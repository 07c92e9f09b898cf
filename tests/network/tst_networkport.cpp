// SPDX-License-Identifier: MIT
// The network port against small servers on loopback written for each case:
// what goes over the wire, what the tool reads, and how a connection that
// fails or ends is reported.
#include "networkserialport.h"
#include "telnetcodec.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
// QByteArray::fromHex turns each pair of digits into one byte, so hex("01ffff02") is the four
// bytes 01 ff ff 02.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}
// The first payload byte is the command and the rest its value. sub("0208") goes out as ff fa 2c
// 02 08 ff f0, where 2c is option 44.
QByteArray sub(const char *payloadHex)
{
    return telnet::subnegotiation(telnet::kComPortOption, hex(payloadHex));
}

// A server on 127.0.0.1 that takes one connection and keeps everything it
// receives. In RFC 2217 mode it answers the tool's negotiation the way the
// test asks it to.
class Peer : public QObject
{
public:
    enum class Mode { Raw, Rfc2217, Silent, RefuseComPort };
    explicit Peer(Mode mode)
        : m_mode(mode)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] { onBytes(m_socket->readAll()); });
            if (m_mode == Mode::Rfc2217)
                send(telnet::command(telnet::WILL, telnet::kEcho)); // as some servers do; must be declined
        });
    }
    NetworkPortAddress address(NetworkPortAddress::Kind kind) const
    {
        return *NetworkPortAddress::make(kind, QStringLiteral("127.0.0.1"), m_server.serverPort());
    }
    void send(const QByteArray &bytes)
    {
        // The client may hear that it is connected before the server has
        // taken the connection in (on Windows it often does).
        QVERIFY(QTest::qWaitFor([this] { return !m_socket.isNull(); }, 3000));
        m_socket->write(bytes);
        m_socket->flush();
    }
    // The stop bits the server claims to have set (2 is what was asked).
    quint8 confirmedStopBits = 2;
    QByteArray received; // everything, as it came over the wire
    QPointer<QTcpSocket> m_socket;

private:
    void onBytes(const QByteArray &bytes)
    {
        // Stored before decoding, so the tests see doubled ff bytes and negotiation exactly as
        // they were sent.
        received += bytes;
        if (m_mode == Mode::Silent || m_mode == Mode::Raw)
            return;
        QByteArray data;
        QList<telnet::Event> events;
        // The decoder is a member because a command may be cut between two reads; its state has to
        // outlast this call. The decoded data is dropped, as the tests look at `received`.
        m_decoder.feed(bytes, data, events);
        for (const telnet::Event &e : events) {
            if (e.type == telnet::Event::Type::Will && e.option == telnet::kComPortOption)
                send(telnet::command(m_mode == Mode::RefuseComPort ? telnet::DONT : telnet::DO, e.option));
            else if (e.type == telnet::Event::Type::Will && e.option == telnet::kBinary)
                send(telnet::command(telnet::DO, e.option));
            else if (e.type == telnet::Event::Type::Do && e.option == telnet::kBinary)
                send(telnet::command(telnet::WILL, e.option));
            else if (e.type == telnet::Event::Type::Sub && !e.payload.isEmpty()) {
                // An RFC 2217 server confirms a command by sending it back with 100 added: 02 08
                // is answered with 66 08. Only command 4, the stop bits, gets a value chosen by
                // the test, so with confirmedStopBits at 1 the request 04 02 is answered with 68
                // 01.
                QByteArray answer = e.payload;
                answer[0] = char(quint8(answer[0]) + 100);
                if (quint8(e.payload[0]) == 4)
                    answer[1] = char(confirmedStopBits);
                send(telnet::subnegotiation(telnet::kComPortOption, answer));
            }
        }
    }
    Mode m_mode;
    QTcpServer m_server;
    telnet::Decoder m_decoder;
};

// Binds a port to learn a number that was free, then releases it. With no listener behind it, a
// connection to it is refused at once instead of timing out.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}
} // namespace

using Kind = NetworkPortAddress::Kind;
using Failure = NetworkSerialPort::Failure;
// Lets the enum be a column type in the data tables below; it has to stand outside any function.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Failure)

class TestNetworkPort : public QObject
{
    Q_OBJECT
private slots:
    void rawPassesBytesAsTheyAre();
    void rfc2217SetsTheLineAndEscapes();
    void optionsRefusedOnce();
    void rfc2217Refusals_data();
    void rfc2217Refusals();
    void refusedConnection_data();
    void refusedConnection();
    void droppedConnectionFailsOnce_data();
    void droppedConnectionFailsOnce();
};

void TestNetworkPort::rawPassesBytesAsTheyAre()
{
    Peer peer(Peer::Mode::Raw);
    NetworkSerialPort port(peer.address(Kind::RawTcp));
    // The spy is set up before Open so that a signal sent early cannot be missed.
    QSignalSpy ready(&port, &NetworkSerialPort::ready);
    QVERIFY(port.Open(1));
    QVERIFY(port.IsOpen()); // at once, while the connection is still being made
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    // The settings text is checked even for raw TCP, where it is not sent: the peer later receives
    // just the four data bytes.
    QVERIFY(!port.Configure(QStringLiteral("9600,x,8,2")));
    // Written before the connection is ready; the port has to keep the bytes and send them
    // afterwards.
    QVERIFY(port.Write(hex("0103ff00")));
    QVERIFY(ready.wait(3000));
    QTRY_COMPARE(peer.received.toHex(' '), QByteArray("01 03 ff 00"));

    // Both ff and 0d have a special meaning in Telnet. On a raw connection three bytes sent must
    // be three bytes read.
    peer.send(hex("ff0dff"));
    QTRY_COMPARE(port.BytesWaiting(), 3);
    QCOMPARE(port.ReadAll().toHex(' '), QByteArray("ff 0d ff"));
    QCOMPARE(port.BytesWaiting(), 0);
    peer.send(hex("0102"));
    QTRY_COMPARE(port.BytesWaiting(), 2);
    QVERIFY(port.DiscardInput());
    QCOMPARE(port.BytesWaiting(), 0);
    QCOMPARE(port.deviceName(1), peer.address(Kind::RawTcp).url());
    port.Close();
    QVERIFY(!port.IsOpen());
    // A closed port reports -1, which sets it apart from an open port with nothing to read, which
    // reports 0.
    QCOMPARE(port.BytesWaiting(), -1);
    QVERIFY(!port.Write(hex("01")));
}

void TestNetworkPort::rfc2217SetsTheLineAndEscapes()
{
    Peer peer(Peer::Mode::Rfc2217);
    NetworkSerialPort port(peer.address(Kind::Rfc2217));
    QSignalSpy ready(&port, &NetworkSerialPort::ready);
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    QVERIFY(port.Write(hex("01ff02"))); // waits until the line is set
    QVERIFY(ready.wait(3000));
    QVERIFY(port.serverSpeaksRfc2217());

    // Offer first, then the four settings and no flow control, then the data.
    const QByteArray settings = sub("0100002580") + sub("0208") + sub("0301") + sub("0402") + sub("0501");
    QTRY_VERIFY(peer.received.contains(hex("01ffff02")));
    // Copied once the data has arrived, so the copy holds the whole negotiation that came before
    // it.
    const QByteArray wire = peer.received;
    QVERIFY(wire.startsWith(telnet::command(telnet::WILL, telnet::kComPortOption)));
    // The five settings must follow each other without a gap. They read 00002580 for 9600 baud, 08
    // data bits, 01 for no parity, 02 stop bits and 01 for no flow control.
    QVERIFY2(wire.contains(settings), wire.toHex(' ').constData());
    QVERIFY(wire.indexOf(settings) < wire.indexOf(hex("01ffff02")));
    QVERIFY(wire.contains(telnet::command(telnet::DONT, telnet::kEcho)));

    // 0xFF in a value and a CRC: doubled on the wire, single in what is read.
    peer.received.clear();
    QVERIFY(port.Write(hex("000603f100ff59ff")));
    QTRY_COMPARE(peer.received.toHex(' '), QByteArray("00 06 03 f1 00 ff ff 59 ff ff"));
    peer.send(hex("000603f100ffff59ffff"));
    // The count is taken after decoding: ten bytes on the wire leave eight to read.
    QTRY_COMPARE(port.BytesWaiting(), 8);
    QCOMPARE(port.ReadAll().toHex(' '), QByteArray("00 06 03 f1 00 ff 59 ff"));

    // A server notice in the middle of data is not data.
    peer.send(hex("0102") + sub("6a60") + hex("03"));
    // The notice takes seven of the ten bytes on the wire. It must neither be counted nor split
    // the data around it.
    QTRY_COMPARE(port.BytesWaiting(), 3);
    QCOMPARE(port.ReadAll().toHex(' '), QByteArray("01 02 03"));

    // Discarding purges the server's buffers too.
    peer.received.clear();
    QVERIFY(port.DiscardInput());
    QVERIFY(port.DiscardOutput());
    QTRY_COMPARE(peer.received.toHex(' '), (sub("0c01") + sub("0c02")).toHex(' '));
    // Ready is announced once per connection; neither later writes nor the purges may repeat it.
    QCOMPARE(ready.size(), 1);
}

// RFC 1143: an option asked for again after its refusal gets no second
// answer; a server that keeps asking floods and loses the connection.
void TestNetworkPort::optionsRefusedOnce()
{
    Peer peer(Peer::Mode::Rfc2217);
    NetworkSerialPort port(peer.address(Kind::Rfc2217));
    QSignalSpy ready(&port, &NetworkSerialPort::ready);
    QSignalSpy failed(&port, &SerialPort::failed);
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    QVERIFY(ready.wait(3000));
    peer.received.clear();
    QByteArray asks;
    for (int i = 0; i < 3; ++i)
        asks += telnet::command(telnet::DO, 24) + telnet::command(telnet::WILL, telnet::kEcho);
    peer.send(asks);
    QTRY_VERIFY(peer.received.contains(telnet::command(telnet::WONT, 24)));
    QTest::qWait(100);
    // One WONT for the new option; echo was refused at the start already.
    QCOMPARE(peer.received.toHex(' '), telnet::command(telnet::WONT, 24).toHex(' '));
    QVERIFY(port.IsOpen());

    QByteArray storm;
    for (int i = 0; i < 300; ++i)
        storm += telnet::command(telnet::DO, 24);
    peer.send(storm);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(port.failure(), Failure::Dropped);
    QCOMPARE(peer.received.toHex(' '), telnet::command(telnet::WONT, 24).toHex(' '));
}

void TestNetworkPort::rfc2217Refusals_data()
{
    // Passed as int, so Peer::Mode needs no metatype declaration.
    QTest::addColumn<int>("mode");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("minMs");
    // clang-format off
    QTest::newRow("server sets 1 stop bit") << int(Peer::Mode::Rfc2217) << Failure::SettingRefused
                                            << QStringLiteral("stop bits 2 (the server set 1)") << 0;
    QTest::newRow("server refuses the option") << int(Peer::Mode::RefuseComPort) << Failure::NotRfc2217 << QString()
                                               << 0;
    // With no answer at all only the port's own time limit can end the wait, hence the lower bound
    // of 2800 ms.
    QTest::newRow("server accepts and never answers")
        << int(Peer::Mode::Silent) << Failure::NotRfc2217 << QString() << 2800;
    // clang-format on
}

void TestNetworkPort::rfc2217Refusals()
{
    QFETCH(int, mode);
    QFETCH(Failure, failure);
    QFETCH(QString, refused);
    QFETCH(int, minMs);
    Peer peer{Peer::Mode(mode)};
    peer.confirmedStopBits = 1;
    NetworkSerialPort port(peer.address(Kind::Rfc2217));
    QSignalSpy failed(&port, &SerialPort::failed);
    QSignalSpy ready(&port, &NetworkSerialPort::ready);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(port.Open(1));
    // Configure and Write succeed although the server will refuse. The connection is still being
    // made, so the refusal can only be reported later, through failed().
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    QVERIFY(port.Write(hex("0103000000")));
    // Waits longer than the 3600 ms allowed below, so a late failure is reported with its measured
    // time.
    QVERIFY(failed.wait(4000));
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms >= minMs && ms < 3600, qPrintable(QString::number(ms)));
    QCOMPARE(port.failure(), failure);
    QCOMPARE(port.refusedSetting(), refused);
    QVERIFY(!port.IsOpen());
    QCOMPARE(ready.size(), 0);
    // Nothing of the data went out on a line that is not set as asked.
    QVERIFY(!peer.received.contains(hex("0103000000")));
    // Leaves time for a wrong second report to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(failed.size(), 1);
}

void TestNetworkPort::refusedConnection_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("raw") << Kind::RawTcp;
    QTest::newRow("rfc2217") << Kind::Rfc2217;
}

void TestNetworkPort::refusedConnection()
{
    QFETCH(Kind, kind);
    NetworkSerialPort port(*NetworkPortAddress::make(kind, QStringLiteral("127.0.0.1"), closedPort()));
    QSignalSpy failed(&port, &SerialPort::failed);
    // Opening only starts the connection, so it returns true even though nobody listens.
    QVERIFY(port.Open(1));
    QVERIFY(failed.wait(3000));
    QCOMPARE(port.failure(), Failure::Refused);
    QVERIFY(!port.IsOpen());
    QTest::qWait(50);
    QCOMPARE(failed.size(), 1);
}

void TestNetworkPort::droppedConnectionFailsOnce_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("raw") << Kind::RawTcp;
    QTest::newRow("rfc2217") << Kind::Rfc2217;
}

void TestNetworkPort::droppedConnectionFailsOnce()
{
    QFETCH(Kind, kind);
    Peer peer(kind == Kind::RawTcp ? Peer::Mode::Raw : Peer::Mode::Rfc2217);
    NetworkSerialPort port(peer.address(kind));
    QSignalSpy ready(&port, &NetworkSerialPort::ready);
    QSignalSpy failed(&port, &SerialPort::failed);
    QVERIFY(port.Open(1));
    QVERIFY(port.Configure(QStringLiteral("9600,n,8,2")));
    // Ready means the peer has its socket and, under RFC 2217, that the settings are done. Only
    // then is it right to send plain data.
    QVERIFY(ready.wait(3000));
    peer.send(hex("0102"));
    QTRY_COMPARE(port.BytesWaiting(), 2);
    // Two bytes are still unread here. Closing from the far side must make BytesWaiting -1, not
    // leave it at 2.
    peer.m_socket->abort();
    // Asked while the connection goes: no crash, no second report.
    QTRY_VERIFY(!port.IsOpen());
    QCOMPARE(port.BytesWaiting(), -1);
    QVERIFY(!port.Write(hex("01")));
    // Waited for separately, so the test holds whether the signal comes before or after IsOpen
    // turns false.
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(port.failure(), Failure::Dropped);
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
}

// The sockets and the spies' waits need an event loop, but no display.
QTEST_GUILESS_MAIN(TestNetworkPort)
#include "tst_networkport.moc"
