// SPDX-License-Identifier: MIT
#include "networkportaddress.h"

#include <QStringList>

#ifdef Q_OS_WIN
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace {
// Turns the URL of a serial device server into a checked address and back again. Parsing picks the
// kind from the scheme, splits the rest into host and port text, and passes both to make, which
// applies the range and host checks, so a dialog's parts and a typed URL meet the same rules. Any
// failure gives an empty optional, never a half-filled address. Writing puts back the brackets
// that parsing took off.
constexpr auto kRawScheme = "tcp://";
constexpr auto kRfc2217Scheme = "rfc2217://";

bool isDnsName(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(u'.');
    for (const QString &label : labels) {
        // An empty label means a leading, trailing or doubled dot, so "host." is refused too.
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
            if (!ok)
                return false;
        }
    }
    // All digits and dots looks like an IPv4 address; it must then be one.
    bool allNumeric = true;
    for (const QChar c : host)
        allNumeric = allNumeric && (c.isDigit() || c == u'.');
    return !allNumeric;
}
} // namespace

bool NetworkPortAddress::isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253 || host.contains(u'%'))
        return false; // no scope ids: they name an interface of this machine
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    // A colon cannot occur in a DNS name, so such a host is IPv6 or nothing, with no fall through
    // to the name check.
    if (host.contains(u':'))
        return inet_pton(AF_INET6, text.constData(), buffer) == 1;
    if (inet_pton(AF_INET, text.constData(), buffer) == 1)
        return true;
    return isDnsName(host);
}

std::optional<NetworkPortAddress> NetworkPortAddress::make(Kind kind, const QString &host, int port)
{
    if (port < 1 || port > 65535 || !isValidHost(host))
        return std::nullopt;
    NetworkPortAddress a;
    a.kind = kind;
    a.host = host;
    a.port = quint16(port);
    return a;
}

std::optional<NetworkPortAddress> NetworkPortAddress::parse(const QString &url)
{
    Kind kind;
    QString rest;
    if (url.startsWith(QLatin1String(kRawScheme), Qt::CaseInsensitive)) {
        kind = Kind::RawTcp;
        rest = url.mid(int(qstrlen(kRawScheme)));
    } else if (url.startsWith(QLatin1String(kRfc2217Scheme), Qt::CaseInsensitive)) {
        kind = Kind::Rfc2217;
        rest = url.mid(int(qstrlen(kRfc2217Scheme)));
    } else {
        return std::nullopt;
    }
    QString host;
    QString portText;
    if (rest.startsWith(u'[')) {
        const int close = rest.indexOf(u']');
        // For "[::1]:4001" close is 4: the host is the three characters from 1, the colon must
        // stand at 5 and the port text starts at 6.
        if (close < 0 || rest.mid(close + 1, 1) != u":")
            return std::nullopt;
        host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
        if (!host.contains(u':'))
            return std::nullopt; // brackets only around IPv6
    } else {
        // Splitting at the last colon leaves any earlier one in the host, so "::1:4001" is refused
        // below instead of being guessed at.
        const int colon = rest.lastIndexOf(u':');
        if (colon < 0)
            return std::nullopt;
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(u':'))
            return std::nullopt; // IPv6 without brackets
    }
    // Five digits at most keep toInt far from overflow; 65536 to 99999 still get through here and
    // are refused by make.
    if (portText.isEmpty() || portText.size() > 5)
        return std::nullopt;
    for (const QChar c : portText) {
        // isDigit also accepts digits of other scripts; the upper bound leaves only 0 to 9.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    return make(kind, host, portText.toInt());
}

QString NetworkPortAddress::hostAndPort() const
{
    const QString h = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

QString NetworkPortAddress::url() const
{
    return QLatin1String(kind == Kind::RawTcp ? kRawScheme : kRfc2217Scheme) + hostAndPort();
}
