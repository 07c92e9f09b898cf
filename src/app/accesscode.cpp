// SPDX-License-Identifier: MIT
#include "accesscode.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>

namespace accesscode {

namespace {
constexpr int kIterations = 20000;
constexpr int kHashLength = 32;

// Salt and PBKDF2-HMAC-SHA256 hash (20000 iterations) of the factory code.
constexpr char kFactorySaltHex[] = "6b73773536306d2d666163746f72792d";
constexpr char kFactoryHashHex[] = "9d10ba3d5b82a6daf3da08616be55b1a80157f9ba5f9d742066699b20e004708";

QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KSW560M"),
                     QStringLiteral("ksw560m"));
}

bool representable(const QString &text)
{
    for (QChar c : text) {
        const uint raised = uint(c.unicode()) + 10;
        if (raised > 0xFFFF || (raised >= 0xD800 && raised <= 0xDFFF) || c.isSurrogate())
            return false;
    }
    return true;
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

Stored factoryDefault()
{
    return {QByteArray::fromHex(kFactorySaltHex), QByteArray::fromHex(kFactoryHashHex), kIterations};
}

Stored current()
{
    QSettings s = settings();
    Stored stored;
    stored.salt = QByteArray::fromHex(s.value(QStringLiteral("ServiceAccess/salt")).toByteArray());
    stored.hash = QByteArray::fromHex(s.value(QStringLiteral("ServiceAccess/hash")).toByteArray());
    stored.iterations = s.value(QStringLiteral("ServiceAccess/iterations"), kIterations).toInt();
    if (stored.salt.isEmpty() || stored.hash.size() != kHashLength || stored.iterations < 1
        || stored.iterations > 10'000'000)
        return factoryDefault();
    return stored;
}

// PBKDF2 (RFC 8018) with HMAC-SHA256, from QtCore alone: QtNetwork's
// QPasswordDigestor would bring a dozen libraries into every start of the tool.
QByteArray derive(const QString &code, const QByteArray &salt, int iterations)
{
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, code.toUtf8());
    QByteArray key;
    for (quint32 block = 1; key.size() < kHashLength; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    key.truncate(kHashLength);
    return key;
}

bool matches(const QString &typed, const Stored &stored)
{
    // Hash whatever was typed so the time taken does not depend on how much matched.
    const QByteArray hash = derive(typed, stored.salt, stored.iterations);
    const bool equal = equalConstantTime(hash, stored.hash);
    // HMAC pads a short key with zero bytes, so a code followed by NUL
    // characters hashes like the code itself. No stored code holds a NUL.
    return equal && representable(typed) && !typed.contains(QChar(0));
}

void store(const QString &code)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    QSettings s = settings();
    s.setValue(QStringLiteral("ServiceAccess/salt"), salt.toHex());
    s.setValue(QStringLiteral("ServiceAccess/hash"), derive(code, salt, kIterations).toHex());
    s.setValue(QStringLiteral("ServiceAccess/iterations"), kIterations);
    s.sync();
}

void reset()
{
    QSettings s = settings();
    s.remove(QStringLiteral("ServiceAccess"));
    s.sync();
}

QString settingsLocation()
{
    return settings().fileName();
}

} // namespace accesscode
