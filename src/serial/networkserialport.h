// SPDX-License-Identifier: MIT
#pragma once

#include "networkportaddress.h"
#include "serialport.h"
#include "tcptransport.h"

#include <memory>

// SerialPort on a serial device server across the network, one address,
// opened as port 1 (see TcpTransport for the two kinds). Open starts the
// connection and returns at once: the port is open from then on, bytes
// written meanwhile wait until the server is ready, and a connection that
// does not come about within three seconds fails the port (failed(), once,
// as a vanished device does). So does a connection the server drops later.
class NetworkSerialPort : public SerialPort
{
    Q_OBJECT
public:
    using Failure = TcpTransport::Failure;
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
    bool connecting() const override { return IsOpen() && !isReady(); }
    bool opensInBackground(int n) const override { return n == kFirstPort; }
    bool reopen(int n) override;

    bool isReady() const { return m_transport && m_transport->isReady(); }
    // Why the port last failed; None while it has not.
    Failure failure() const { return m_transport ? m_transport->failure() : Failure::None; }
    // What the server refused, e.g. "stop bits 2 (the server set 1)".
    QString refusedSetting() const { return m_transport ? m_transport->refusedSetting() : QString(); }
    bool serverSpeaksRfc2217() const { return m_transport && m_transport->serverSpeaksRfc2217(); }

signals:
    // The port is ready: bytes now go out as they are written.
    void ready();

private:
    NetworkPortAddress m_address;
    std::unique_ptr<TcpTransport> m_transport;
    bool m_holdUntilReady = false; // opened by reopen: nothing is written before the connection
};
