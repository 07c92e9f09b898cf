// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

// A serial device server that misbehaves, on 127.0.0.1 only. It stands in
// front of a controller served over raw TCP (ksw560m-sim --tcp) and relays
// the line both ways, raw or as an RFC 2217 server (it agrees to the
// COM-PORT-OPTION and confirms every line setting). For the time given to
// misbehaveFor() it also does what its mode says, to whatever connection
// the tool has (also one it makes anew meanwhile); after that it behaves,
// so a tool that dropped it can come back.
//
// Each flood is paced by what the tool takes off the socket (at most 256 KiB
// waiting to go out), so the server's own memory stays small whatever the
// tool does.
class HostileServer : public QObject
{
public:
    enum class Mode {
        Behave,
        RawFlood,        // 64 KiB of line bytes after 64 KiB, without pause
        IacPairs,        // RFC 2217: IAC IAC (a 0xFF data byte) without pause
        EndlessSub,      // RFC 2217: IAC SB COM-PORT-OPTION that never ends
        OptionStorm,     // RFC 2217: IAC DO x / IAC WILL x, x = 5..39, reading nothing meanwhile
        MegabyteReplies, // every fifth reply of the controller followed by a megabyte
    };

    HostileServer(Mode mode, bool rfc2217, quint16 controllerPort);
    void misbehaveFor(int ms);
    ~HostileServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QString url() const;
    // Connections the tool made so far.
    int connections() const { return m_connections; }
    // Bytes the server sent that the mode added.
    qint64 floodBytes() const { return m_floodBytes; }

private:
    void onConnection();
    void dropClient();
    void fromClient();
    void fromController();
    void pump();
    void toClient(const QByteArray &lineBytes);
    void negotiate(const QByteArray &bytes);
    bool pumps() const { return m_mode != Mode::Behave && m_mode != Mode::MegabyteReplies; }
    bool misbehaving() const { return m_misbehaving && !m_until.hasExpired(); }

    Mode m_mode;
    bool m_rfc2217;
    quint16 m_controllerPort;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_controller;
    QTimer m_pump;
    QDeadlineTimer m_until;
    bool m_misbehaving = false;
    int m_connections = 0;
    qint64 m_floodBytes = 0;
    int m_replies = 0;
    struct Telnet;
    std::unique_ptr<Telnet> m_telnet;
};
