// SPDX-License-Identifier: MIT
#pragma once

#include "lineendpoint.h"

#include <QHostAddress>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

// The controller behind a serial device server in raw TCP mode: a listening
// socket on one address; each connection carries the line's bytes as they
// are. One tool at a time: a new connection replaces the one before, as a
// device server that drops its old user does.
class TcpEndpoint : public LineEndpoint
{
    Q_OBJECT
public:
    explicit TcpEndpoint(QObject *parent = nullptr);
    ~TcpEndpoint() override;

    // Port 0 takes a free port; path() then tells which.
    bool listen(const QHostAddress &address, quint16 port, QString *error);

    // "tcp://ADDRESS:PORT"
    QString path() const override;
    void write(const QByteArray &bytes) override;
    // Drops the connection and stops listening: the server is gone.
    void shutdown() override;

private:
    void onNewConnection();

    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_client;
};
