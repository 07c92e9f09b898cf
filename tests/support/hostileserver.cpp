// SPDX-License-Identifier: MIT
#include "hostileserver.h"

#include "telnetcodec.h"

#include <QTcpSocket>

namespace {
// The most line data one turn of pump() builds at once; the option storm makes up its own, smaller
// block.
constexpr qint64 kChunk = 64 * 1024;
// Checked before a block is written, so a turn that starts at exactly 256 KiB still adds its 64
// KiB.
constexpr qint64 kMaxWaiting = 256 * 1024;
constexpr quint8 kServerOffset = 100;
} // namespace

// Completed here so that the header needs no telnet types. The decoder lives across reads, and
// onConnection() resets it for each new client.
struct HostileServer::Telnet
{
    telnet::Decoder decoder;
};

HostileServer::HostileServer(Mode mode, bool rfc2217, quint16 controllerPort)
    : m_mode(mode)
    , m_rfc2217(rfc2217)
    , m_controllerPort(controllerPort)
    , m_telnet(std::make_unique<Telnet>())
{
    // Without a port number the system picks a free one, which port() and url() read back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &HostileServer::onConnection);
    // An interval of 0 fires once per turn of the event loop, so relaying goes on between two
    // blocks of a flood.
    m_pump.setInterval(0);
    connect(&m_pump, &QTimer::timeout, this, &HostileServer::pump);
}

// The destructor has to stand after the definition of Telnet, since std::unique_ptr can delete
// only a complete type.
HostileServer::~HostileServer()
{
    dropClient();
}

QString HostileServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
        .arg(port());
}

void HostileServer::onConnection()
{
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        // One tool at a time: a new connection replaces the old one.
        dropClient();
        m_client = next;
        ++m_connections;
        // What was half decoded from the previous client must not run on into the bytes of this
        // one.
        m_telnet->decoder.reset();
        m_replies = 0;
        m_controller = new QTcpSocket(this);
        connect(m_controller, &QTcpSocket::readyRead, this, &HostileServer::fromController);
        m_controller->connectToHost(QHostAddress::LocalHost, m_controllerPort);
        connect(m_client, &QTcpSocket::readyRead, this, &HostileServer::fromClient);
        connect(m_client, &QTcpSocket::disconnected, this, &HostileServer::dropClient);
        // A tool that reconnects before the deadline gets the flood again, as dropClient() stopped
        // the timer.
        if (misbehaving() && pumps())
            m_pump.start();
    }
}

// A second call counts its time from now and replaces the earlier deadline. Without a client only
// the deadline is set, and onConnection() starts the pump.
void HostileServer::misbehaveFor(int ms)
{
    m_misbehaving = true;
    m_until = QDeadlineTimer(ms);
    if (m_client && pumps())
        m_pump.start();
}

void HostileServer::dropClient()
{
    m_pump.stop();
    if (m_client) {
        // abort() makes a connected socket emit disconnected, which would call dropClient() again
        // from within itself.
        m_client->disconnect(this);
        m_client->abort();
        // Deleted later because this can run from a signal of that very socket.
        m_client->deleteLater();
    }
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->abort();
        m_controller->deleteLater();
    }
}

void HostileServer::pump()
{
    if (!m_client)
        return;
    // The first turn past the deadline ends the flood. readyRead comes only with new data, so
    // requests skipped during an option storm have to be fetched here.
    if (!misbehaving()) {
        m_pump.stop();
        fromClient(); // what the storm left unread
        return;
    }
    if (m_client->bytesToWrite() > kMaxWaiting)
        return;
    QByteArray flood;
    switch (m_mode) {
    case Mode::RawFlood:
        flood = QByteArray(kChunk, '\x5A');
        break;
    case Mode::IacPairs:
        // The block has an even length, so it holds 32768 whole pairs and none is split between
        // two blocks.
        flood = QByteArray(kChunk, char(telnet::IAC));
        break;
    case Mode::EndlessSub:
        if (m_floodBytes == 0)
            flood = QByteArray{} + char(telnet::IAC) + char(telnet::SB) + char(telnet::kComPortOption);
        flood += QByteArray(kChunk, '\x01');
        break;
    case Mode::OptionStorm:
        // 64 rounds of 35 options make 2240 commands a turn, DO in even rounds and WILL in odd
        // ones.
        for (int i = 0; i < 64; ++i) {
            for (quint8 x = 5; x <= 39; ++x)
                flood += telnet::command(i % 2 ? telnet::WILL : telnet::DO, x);
        }
        break;
    default:
        return;
    }
    m_floodBytes += flood.size();
    m_client->write(flood);
}

void HostileServer::fromClient()
{
    if (!m_client || !m_controller)
        return;
    if (m_mode == Mode::OptionStorm && misbehaving())
        return; // reads nothing while it storms
    const QByteArray in = m_client->readAll();
    if (!m_rfc2217) {
        m_controller->write(in);
        return;
    }
    negotiate(in);
}

void HostileServer::negotiate(const QByteArray &bytes)
{
    using namespace telnet;
    QByteArray data;
    QList<Event> events;
    m_telnet->decoder.feed(bytes, data, events);
    for (const Event &e : std::as_const(events)) {
        if (e.type == Event::Type::Will
            && (e.option == kComPortOption || e.option == kBinary || e.option == kSuppressGoAhead))
            m_client->write(command(DO, e.option));
        else if (e.type == Event::Type::Do && (e.option == kBinary || e.option == kSuppressGoAhead))
            m_client->write(command(WILL, e.option));
        else if (e.type == Event::Type::Sub && e.option == kComPortOption && !e.payload.isEmpty()) {
            // The payload goes back as it came except for its command byte, which confirms the
            // value asked for: command 1 returns as 101.
            QByteArray answer = e.payload;
            answer[0] = char(quint8(answer[0]) + kServerOffset);
            m_client->write(subnegotiation(kComPortOption, answer));
        }
    }
    if (!data.isEmpty())
        m_controller->write(data);
}

void HostileServer::fromController()
{
    if (!m_controller || !m_client)
        return;
    const QByteArray reply = m_controller->readAll();
    toClient(reply);
    // The count rises only while misbehaving, because && stops before it otherwise; replies 5, 10,
    // 15 of a connection are followed by the megabyte.
    if (m_mode == Mode::MegabyteReplies && misbehaving() && ++m_replies % 5 == 0) {
        const QByteArray megabyte(1024 * 1024, '\x33');
        m_floodBytes += megabyte.size();
        toClient(megabyte);
    }
}

void HostileServer::toClient(const QByteArray &lineBytes)
{
    // In telnet a data byte 0xFF has to be escaped, or the client would take it for the start of a
    // command.
    m_client->write(m_rfc2217 ? telnet::escape(lineBytes, true) : lineBytes);
}
