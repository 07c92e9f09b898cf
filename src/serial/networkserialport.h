#pragma once

#include "networkportaddress.h"
#include "serialport.h"
#include "telnetcodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

class QTcpSocket;

// SerialPort on a serial device server across the network, one address,
// opened as port 1. Open starts the connection and returns at once: the
// port is open from then on, bytes written meanwhile wait until the server
// is ready, and a connection that does not come about within three seconds
// fails the port (failed(), once, as a vanished device does). So does a
// connection that the server drops later.
//
// Raw TCP: the bytes pass through as they are; Configure only checks the
// text, the line settings are the server's own.
// RFC 2217: Telnet with the COM-PORT-OPTION. Configure sets baud rate, data
// bits, parity and stop bits on the server's port, and the port is ready once
// the server has confirmed each; a server that sets something else refuses
// the setting and fails the port. 0xFF in data travels doubled both ways.
// DiscardInput and DiscardOutput also purge the server's buffers.
class NetworkSerialPort : public SerialPort
{
    Q_OBJECT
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

    explicit NetworkSerialPort(NetworkPortAddress address, QObject *parent = nullptr);
    ~NetworkSerialPort() override;

    const NetworkPortAddress &address() const { return m_address; }

    bool Open(int n) override;
    void Close() override;
    bool IsOpen() const override;
    bool Configure(const QString &settings) override;
    bool Write(const QByteArray &bytes) override;
    qint64 BytesWaiting() override;
    QByteArray ReadAll() override;
    bool DiscardInput() override;
    bool DiscardOutput() override;
    QString deviceName(int n) const override;

    // Connected and, for RFC 2217, the line settings confirmed.
    bool isReady() const { return m_state == State::Ready; }
    // Why the port last failed; None while it has not.
    Failure failure() const { return m_failure; }
    // What the server refused, e.g. "stop bits 2 (the server set 1)".
    QString refusedSetting() const { return m_refused; }
    // Whether the server agreed to the COM-PORT-OPTION on this connection.
    bool serverSpeaksRfc2217() const { return m_comPortAgreed; }

    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

signals:
    // The port is ready: bytes now go out as they are written.
    void ready();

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
    bool rfc2217() const { return m_address.kind == NetworkPortAddress::Kind::Rfc2217; }

    NetworkPortAddress m_address;
    QTcpSocket *m_socket = nullptr;
    QTimer m_deadline;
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
};
