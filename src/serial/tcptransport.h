// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"
#include "telnetcodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The connection to a serial device server on QTcpSocket, one address. open()
// starts the connection and returns at once; bytes written meanwhile wait
// until the server is ready, and a connection that does not come about within
// three seconds fails (once, as a vanished device does). So does a connection
// that the server drops later.
//
// Raw TCP: the bytes pass through as they are; the line settings are the
// server's own.
// RFC 2217: Telnet with the COM-PORT-OPTION. configure() sets baud rate, data
// bits, parity and stop bits on the server's port, and the transport is ready
// once the server has confirmed each; a server that sets something else
// refuses the setting and fails the connection. 0xFF in data travels doubled
// both ways. discardInput and discardOutput also purge the server's buffers.
// Options other than these are refused once each (RFC 1143: an answer only
// when the state would change), and the answers of one read go out together;
// a server that asks for refused options again more than kMaxAskedAgain
// times in one connection floods.
//
// Bounded: the socket buffers at most kSocketBufferBytes, and line bytes not
// yet taken are at most kMaxInputBytes (a reply is well under 300 bytes).
// A server that sends more than that unasked, or a subnegotiation longer
// than kMaxSubnegotiationRun bytes, floods: the connection fails as one
// that the server dropped, and the port is taken back as a lost line is.
// The next connection to a server that flooded is ready only after
// kProbationMs without a flood, so that a server that floods again at once
// is not told as a line lost and back every second.
class TcpTransport : public QObject
{
public:
    enum class Failure {
        None,
        Refused,        // nothing listens at that port
        NoRoute,        // network or host unreachable
        HostNotFound,   // the name does not resolve
        TimedOut,       // no connection within the time
        NotRfc2217,     // connected, but no COM-PORT-OPTION
        SettingRefused, // the server set another line setting
        Dropped,        // the connection ended while open
        Error,          // anything else the socket reports
    };
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kMaxInputBytes = 4096;
    static constexpr int kSocketBufferBytes = 16384;
    static constexpr int kMaxSubnegotiationRun = 1024;
    static constexpr int kProbationMs = 1000;
    static constexpr int kMaxAskedAgain = 256;

    TcpTransport(bool rfc2217, QString host, quint16 port);
    ~TcpTransport() override;

    // Starts the connection; false only when it cannot even be tried.
    bool open();
    void close();
    bool isOpen() const;
    bool isReady() const { return m_state == State::Ready && !m_onProbation; }
    void configure(const LineSettings &settings);
    bool write(const QByteArray &bytes);
    qint64 bytesWaiting();
    QByteArray readAll();
    bool discardInput();
    bool discardOutput();
    Failure failure() const { return m_failure; }
    QString refusedSetting() const { return m_refused; }
    bool serverSpeaksRfc2217() const { return m_comPortAgreed; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

    // Told from the event loop: ready once per connection; failed once, the
    // transport closed by then.
    std::function<void()> onReady;
    std::function<void(const QString &reason)> onFailed;
    // Bytes were added to what is waiting.
    std::function<void()> onInput;

private:
    enum class State { Closed, Connecting, Negotiating, Ready };

    void onConnected();
    void onSocketError(int error);
    void onReadable();
    void onDeadline();
    void fail(Failure failure, const QString &reason);
    void dropFailedPort();
    void pull();
    void handle(const telnet::Event &event);
    void sendComPortSettings();
    void confirmSetting(quint8 command, const QByteArray &value);
    void becomeReady();
    void sendRaw(const QByteArray &bytes);
    void flushGathered();
    void refuseOnce(quint8 verb, quint8 option);
    bool rfc2217() const { return m_rfc2217; }

    bool m_rfc2217 = false;
    QString m_host;
    quint16 m_port = 0;
    QTcpSocket *m_socket = nullptr;
    QTimer m_deadline;
    QTimer m_probation;
    bool m_onProbation = false;
    bool m_floodedBefore = false; // the last connection ended in a flood
    int m_connectTimeoutMs = kConnectTimeoutMs;
    State m_state = State::Closed;
    bool m_failed = false;
    Failure m_failure = Failure::None;
    QString m_failReason;
    QString m_refused;

    QByteArray m_input;   // line bytes received, not yet taken
    QByteArray m_pending; // line bytes written before the port was ready

    // Telnet (RFC 2217 only)
    telnet::Decoder m_decoder;
    bool m_weBinary = false;   // we send binary
    bool m_theyBinary = false; // the server sends binary
    bool m_comPortAgreed = false;
    bool m_settingsSent = false;
    bool m_haveSettings = false;
    LineSettings m_settings;
    int m_unconfirmed = 0; // settings sent and not yet confirmed (bit per command)
    bool m_gathering = false;
    QByteArray m_gathered; // answers of the read being handled
    quint8 m_refusedOptions[2][32]{};
    int m_askedAgain = 0; // options refused (WONT, DONT): bit per option
};
