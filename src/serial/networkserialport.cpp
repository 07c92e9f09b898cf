// SPDX-License-Identifier: MIT
#include "networkserialport.h"

// Presents one network address as a serial port by handing the work to a TcpTransport, whose
// callbacks become the port's signals. The transport is made by the first Open of the port and
// kept for later ones, so until then the port counts as closed and calls for data fail or return
// nothing. Configure and Write need a successful Open first.
NetworkSerialPort::NetworkSerialPort(NetworkPortAddress address, QObject *parent)
    : SerialPort(parent)
    , m_address(std::move(address))
{
}

NetworkSerialPort::~NetworkSerialPort()
{
    // The callbacks capture this, so they are dropped before close: a late report must not emit
    // from an object being destroyed.
    if (m_transport) {
        m_transport->onReady = nullptr;
        m_transport->onFailed = nullptr;
        m_transport->close();
    }
}

bool NetworkSerialPort::reopen(int n)
{
    const bool opened = Open(n);
    // Set only after Open, which clears the flag; set earlier, it would be lost.
    m_holdUntilReady = opened;
    return opened;
}

bool NetworkSerialPort::Open(int n)
{
    // Closing comes before the number check, so even an Open that is refused ends the current
    // connection.
    Close();
    m_holdUntilReady = false;
    if (n != kFirstPort)
        return false;
    if (!m_transport) {
        m_transport = std::make_unique<TcpTransport>(m_address.kind == NetworkPortAddress::Kind::Rfc2217,
                                                     m_address.host, m_address.port);
        m_transport->setConnectTimeout(kConnectTimeoutMs);
        m_transport->onReady = [this] {
            emit ready();
            emit connected();
        };
        m_transport->onFailed = [this](const QString &reason) { emit failed(reason); };
        m_transport->onInput = [this] { emit bytesArrived(); };
    }
    return m_transport->open();
}

void NetworkSerialPort::Close()
{
    if (m_transport)
        m_transport->close();
}

bool NetworkSerialPort::IsOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool NetworkSerialPort::Configure(const QString &settings)
{
    LineSettings s;
    if (!IsOpen() || !LineSettings::parse(settings, s))
        return false;
    m_transport->configure(s);
    return true;
}

bool NetworkSerialPort::Write(const QByteArray &bytes)
{
    // After a reopen a write fails until the connection is ready, where after a plain Open it goes
    // to the transport.
    if (m_holdUntilReady && !isReady())
        return false;
    return IsOpen() && m_transport->write(bytes);
}

qint64 NetworkSerialPort::BytesWaiting()
{
    // -1 tells a closed port from an open one with nothing to read, which gives 0.
    return IsOpen() ? m_transport->bytesWaiting() : -1;
}

QByteArray NetworkSerialPort::ReadAll()
{
    return IsOpen() ? m_transport->readAll() : QByteArray();
}

bool NetworkSerialPort::DiscardInput()
{
    return IsOpen() && m_transport->discardInput();
}

bool NetworkSerialPort::DiscardOutput()
{
    return IsOpen() && m_transport->discardOutput();
}

QString NetworkSerialPort::deviceName(int n) const
{
    return n == kFirstPort ? m_address.url() : QString();
}
