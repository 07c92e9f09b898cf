// SPDX-License-Identifier: MIT
// Linked into every test program: before main() the process gets a home of
// its own in a temporary folder (HOME and the XDG folders), removed again at
// its end, and QStandardPaths' test mode. Whatever a test or a program it
// starts writes under the user's folders (the tool's settings, the session
// records, Qt's own QtProject.conf of the file dialog, fontconfig's cache)
// then lands there, never in the user's own files. A test that needs other
// folders sets them after this.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct TestHome
{
    QTemporaryDir dir;

    TestHome()
        : dir(QDir::tempPath() + QStringLiteral("/ksw560m-test-home-XXXXXX"))
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "no temporary home for the test: %s\n", qPrintable(dir.errorString()));
            std::abort();
        }
        const QByteArray home = QFile::encodeName(dir.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
        QStandardPaths::setTestModeEnabled(true);
        // The tool's settings are an INI file for the user: on Windows in
        // %APPDATA%, which neither HOME nor the test mode moves.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + QStringLiteral("/.config"));
    }
};

const TestHome testHome;

} // namespace
