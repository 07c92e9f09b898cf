// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Where a serial device server is reached: host, TCP port and how the bytes
// travel. "tcp://HOST:PORT" passes the bytes through as they are (the line
// settings are made on the server); "rfc2217://HOST:PORT" speaks Telnet with
// the COM-PORT-OPTION, so the tool sets the line itself. An IPv6 host is
// written in brackets: "tcp://[::1]:4001".
struct NetworkPortAddress
{
    enum class Kind { RawTcp, Rfc2217 };

    Kind kind = Kind::RawTcp;
    QString host;
    quint16 port = 0;

    // A URL as above. Nothing else is accepted: no user, path or query, a
    // port of 1..65535, a host that is an IP address or a DNS name.
    static std::optional<NetworkPortAddress> parse(const QString &url);
    // The parts as a dialog takes them; the same checks as parse.
    static std::optional<NetworkPortAddress> make(Kind kind, const QString &host, int port);
    // True for an IPv4 or IPv6 address or a name of letters, digits, hyphens
    // and dots (labels of 1..63, 253 in all).
    static bool isValidHost(const QString &host);

    // "tcp://10.0.0.5:4001", "rfc2217://[fe80::1]:4001".
    QString url() const;
    // host:port, with brackets for IPv6.
    QString hostAndPort() const;

    bool operator==(const NetworkPortAddress &o) const
    {
        return kind == o.kind && port == o.port && host.compare(o.host, Qt::CaseInsensitive) == 0;
    }
    bool operator!=(const NetworkPortAddress &o) const { return !(*this == o); }
};
