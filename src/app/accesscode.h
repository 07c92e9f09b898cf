// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The service access code. It is kept as a setting holding a salted PBKDF2
// hash, never the code itself; without the setting the code is the factory
// one. The typed text is compared in constant time and never stored.
namespace accesscode {

struct Stored
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

// The setting in force: the organisation's own when it set one, else the
// factory code's hash.
Stored current();
Stored factoryDefault();

// Derives the hash of `code` with the salt and iterations of `stored`.
QByteArray derive(const QString &code, const QByteArray &salt, int iterations);

// True when `typed` is exactly the access code: same length, same
// characters, case counts, nothing trimmed. A character the comparison form
// cannot hold (its code raised by 10 is no character) never matches.
bool matches(const QString &typed, const Stored &stored);
inline bool matches(const QString &typed)
{
    return matches(typed, current());
}

// Stores a new code as a fresh salted hash in the user's settings.
void store(const QString &code);
// Removes the organisation's code so the factory one holds again.
void reset();

// Where the setting lives, for the documentation and the setter tool.
QString settingsLocation();

} // namespace accesscode
