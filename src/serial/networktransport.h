// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The connection to a serial device server, as the network support module
// (libksw560m-network, the only code on Qt Network) provides it. The tool
// loads that module the first time it reaches for a network port, so a
// start that uses only local ports does not load Qt Network at all. The
// interface is plain C++ with inline members only: both sides compile it.
class NetworkTransport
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
        Unavailable,    // the network support module is missing
    };

    virtual ~NetworkTransport() = default;

    // Starts the connection; false only when it cannot even be tried.
    virtual bool open() = 0;
    virtual void close() = 0;
    // From open() until close() or a failure.
    virtual bool isOpen() const = 0;
    // Connected and, for RFC 2217, the line settings confirmed.
    virtual bool isReady() const = 0;
    virtual void configure(const LineSettings &settings) = 0;
    // Bytes written before the transport is ready wait for it.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;
    virtual bool discardInput() = 0;
    virtual bool discardOutput() = 0;

    virtual Failure failure() const = 0;
    virtual QString refusedSetting() const = 0;
    virtual bool serverSpeaksRfc2217() const = 0;
    virtual void setConnectTimeout(int ms) = 0;

    // Told from the event loop: ready once per connection; failed once, the
    // transport closed by then.
    std::function<void()> onReady;
    std::function<void(const QString &reason)> onFailed;
};

// The module's one entry point: a transport to host:port, kind 0 raw TCP, 1 RFC 2217.
using CreateNetworkTransport = NetworkTransport *(*)(int kind, const QString &host, quint16 port);
inline constexpr const char *kCreateNetworkTransportSymbol = "ksw560m_create_network_transport";
