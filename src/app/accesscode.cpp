// SPDX-License-Identifier: MIT
#include "accesscode.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

#include <optional>

namespace accesscode {

namespace {
constexpr int kHashLength = 32;
constexpr int kMinSaltLength = 8;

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

namespace {

const QString kGroup = QStringLiteral("ServiceAccess");

// Hex text of exactly `bytes` bytes (any count of at least `bytes` when
// `atLeast`); fromHex alone would skip what is no hex digit.
std::optional<QByteArray> hexValue(const QVariant &value, int bytes, bool atLeast)
{
    const QByteArray text = value.toByteArray();
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    const QByteArray raw = QByteArray::fromHex(text);
    if (atLeast ? raw.size() < bytes : raw.size() != bytes)
        return std::nullopt;
    return raw;
}

struct Reading
{
    State state = State::Factory;
    Stored stored;
};

// The settings file as QSettings writes it: blank lines, comments, [groups]
// and key=value lines, keys in printable ASCII, no control characters.
// Qt's reader takes nearly anything, also a file of random bytes, which then
// holds no access-code setting and would give the factory code back.
bool wellFormed(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    constexpr qint64 kMaxSettingsBytes = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsBytes)
        return false;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : std::as_const(line)) {
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7f)
                return false;
        }
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || (t.startsWith('[') && t.endsWith(']')))
            continue;
        const int equals = int(t.indexOf('='));
        if (equals <= 0)
            return false;
        for (const char c : t.left(equals)) {
            if (uchar(c) >= 0x80)
                return false;
        }
    }
    return true;
}

Reading read()
{
    QSettings s = settings();
    if (s.status() != QSettings::NoError || !wellFormed(s.fileName()))
        return {State::Damaged, {}};
    s.beginGroup(kGroup);
    const QStringList keys = s.childKeys();
    if (keys.isEmpty())
        return {State::Factory, factoryDefault()};
    const std::optional<QByteArray> salt = hexValue(s.value(QStringLiteral("salt")), kMinSaltLength, true);
    const std::optional<QByteArray> hash = hexValue(s.value(QStringLiteral("hash")), kHashLength, false);
    bool isNumber = false;
    const int iterations = s.value(QStringLiteral("iterations")).toString().toInt(&isNumber);
    if (!salt || !hash || !isNumber || iterations < kMinIterations || iterations > kMaxIterations)
        return {State::Damaged, {}};
    return {State::Organisation, {*salt, *hash, iterations}};
}

} // namespace

State state()
{
    return read().state;
}

Stored current()
{
    return read().stored;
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
    // A damaged setting: nothing matches, and nothing is derived.
    if (stored.hash.size() != kHashLength || stored.salt.isEmpty() || stored.iterations < kMinIterations
        || stored.iterations > kMaxIterations)
        return false;
    // Hash whatever was typed so the time taken does not depend on how much matched.
    const QByteArray hash = derive(typed, stored.salt, stored.iterations);
    const bool equal = equalConstantTime(hash, stored.hash);
    // HMAC pads a short key with zero bytes, so a code followed by NUL
    // characters hashes like the code itself. No stored code holds a NUL.
    return equal && representable(typed) && !typed.contains(QChar(0));
}

bool store(const QString &code)
{
    if (settings().status() == QSettings::FormatError || !wellFormed(settingsLocation()))
        reset(); // a damaged file: moved aside first
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    QSettings s = settings();
    s.remove(kGroup);
    s.setValue(QStringLiteral("ServiceAccess/salt"), salt.toHex());
    s.setValue(QStringLiteral("ServiceAccess/hash"), derive(code, salt, kIterations).toHex());
    s.setValue(QStringLiteral("ServiceAccess/iterations"), kIterations);
    s.sync();
    return s.status() == QSettings::NoError;
}

bool reset()
{
    QSettings s = settings();
    if (s.status() == QSettings::FormatError || !wellFormed(s.fileName())) {
        // Qt does not write over a file it could not parse.
        const QString path = s.fileName();
        QFile::remove(path + QStringLiteral(".damaged"));
        if (!QFile::rename(path, path + QStringLiteral(".damaged")))
            return false;
        QSettings fresh = settings();
        fresh.remove(kGroup);
        fresh.sync();
        return fresh.status() == QSettings::NoError;
    }
    s.remove(kGroup);
    s.sync();
    return s.status() == QSettings::NoError;
}

QString settingsLocation()
{
    return settings().fileName();
}

} // namespace accesscode
