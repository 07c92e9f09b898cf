// SPDX-License-Identifier: MIT
#include "tcpendpoint.h"

#include <QTcpServer>
#include <QTcpSocket>

// Carries the raw bytes of the line between the simulator and one TCP client. After listen
// succeeds, onNewConnection makes the newest socket m_client; its input leaves through received,
// and write sends to that same socket. m_client is a QPointer and turns null once a disconnected
// socket has been deleted, so write then drops its bytes.
TcpEndpoint::TcpEndpoint(QObject *parent)
    : LineEndpoint(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpEndpoint::onNewConnection);
}

TcpEndpoint::~TcpEndpoint() = default;

bool TcpEndpoint::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_server->listen(address, port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1 port %2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_server->errorString());
        return false;
    }
    return true;
}

QString TcpEndpoint::path() const
{
    const QHostAddress a = m_server->serverAddress();
    const QString host =
        a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString();
    return QStringLiteral("tcp://%1:%2").arg(host).arg(m_server->serverPort());
}

void TcpEndpoint::onNewConnection()
{
    // Several connections may be waiting by now; each replaces the one before, so the last one
    // stays.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_client) {
            // Cut before the abort, so nothing more from the old socket reaches this endpoint.
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        // Sends short frames at once instead of letting TCP hold them back to fill a packet.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == m_client)
                emit received(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TcpEndpoint::write(const QByteArray &bytes)
{
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void TcpEndpoint::shutdown()
{
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
    }
    m_server->close();
}
