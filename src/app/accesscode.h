// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The service access code. It is kept as a setting holding a salted PBKDF2
// hash, never the code itself; without the setting the code is the factory
// one. The typed text is compared in constant time and never stored.
//
// A setting that is there but damaged (a hash or salt that is no hex of the
// right length, iterations that are no number or out of range, a settings
// file that cannot be read or parsed) fails closed: no code opens service
// mode, the factory code included, until the setting is repaired
// (ksw560m-access-code, or --reset).
namespace accesscode {

// One check takes about 100 ms at this count on a current desktop, and stays
// within 0.5 s on a laptop five times slower. A stored setting always holds
// kIterations.
constexpr int kIterations = 20000;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 100000;

enum class State { Factory, Organisation, Damaged };

struct Stored
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

// What the settings hold: no code of the organisation's, its code, or a
// damaged setting.
State state();
// The setting in force: the organisation's own when it set one, else the
// factory code's hash. For a damaged setting: one that no code matches.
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

// Stores a new code as a fresh salted hash in the user's settings. False
// when the settings file could not be written (a folder in its place, no
// right to write, on Windows a file another program holds open): the code
// stored before holds still.
bool store(const QString &code);
// Removes the organisation's code so the factory one holds again. A
// settings file that cannot be parsed is first moved aside (its name and
// ".damaged"): the tool's other settings in it are not lost for good. False
// when the file could not be written, as for store().
bool reset();

// Where the setting lives, for the documentation and the setter tool.
QString settingsLocation();

} // namespace accesscode
