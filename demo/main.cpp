// SPDX-License-Identifier: MIT
// ksw560m-demo: the service tool with its COM list taken from the command
// line, or with a simulated controller of its own as COM1, so the whole tool
// can be tried and shown without hardware.
#include "commandlineports.h"
#include "screenshots.h"
#include "startup.h"

#include "appicon.h"
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ksw560m-demo"));
    QApplication::setWindowIcon(appIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The KSW560M service tool with its serial ports given on the command line.\n"
                       "Without --port it runs a simulated controller of its own as COM1."));
    parser.addHelpOption();
    const QCommandLineOption portOption = commandlineports::option();
    const QCommandLineOption shotsOption(
        QStringLiteral("screenshots"),
        QStringLiteral("Drive the tool headless through its screens, save PNGs into <dir> and exit."),
        QStringLiteral("dir"));
    parser.addOption(portOption);
    parser.addOption(shotsOption);
    parser.process(app);

    const QStringList devices = parser.values(portOption);
    if (const QString error = commandlineports::check(devices); !error.isEmpty()) {
        std::fprintf(stderr, "ksw560m-demo: %s\n", qPrintable(error));
        return 2;
    }
    const startup::PortFactory makePort = commandlineports::factory(devices);

    if (parser.isSet(shotsOption))
        return demo::takeScreenshots(parser.value(shotsOption), makePort);

    startup::Main(makePort);
    return app.exec();
}
