// SPDX-License-Identifier: MIT
// ksw560m-demo: the service tool with its COM list taken from the command
// line, or with a simulated controller of its own as COM1, so the whole tool
// can be tried and shown without hardware.
#include "commandlineports.h"
#include "screenshots.h"
#include "startup.h"

#include "aboutwindow.h"
#include "appicon.h"
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before the application is made, so that
    // --help, --version and a wrong option answer without a display.
    QCoreApplication::setApplicationName(QStringLiteral("ksw560m-demo"));
    QCoreApplication::setApplicationVersion(AboutWindow::version());
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The KSW560M service tool with its serial ports given on the command line.\n"
                       "Without --port it runs a simulated controller of its own as COM1."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption = commandlineports::option();
    const QCommandLineOption shotsOption(
        QStringLiteral("screenshots"),
        QStringLiteral("Drive the tool headless through its screens, save PNGs into <dir> and exit."),
        QStringLiteral("dir"));
    parser.addOption(portOption);
    parser.addOption(shotsOption);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "ksw560m-demo: %s\nTry ksw560m-demo --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application the parser does not know the program's name.
        QString help = parser.helpText();
        help.replace(QStringLiteral("<executable_name>"), QStringLiteral("ksw560m-demo"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("ksw560m-demo %s (build %s)\n", qPrintable(AboutWindow::version()),
                    qPrintable(AboutWindow::build()));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "ksw560m-demo: unexpected argument %s\nTry ksw560m-demo --help.\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    const QStringList devices = parser.values(portOption);
    if (const QString error = commandlineports::check(devices); !error.isEmpty()) {
        std::fprintf(stderr, "ksw560m-demo: %s\n", qPrintable(error));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(appIcon());
    const startup::PortFactory makePort = commandlineports::factory(devices);

    if (parser.isSet(shotsOption))
        return demo::takeScreenshots(parser.value(shotsOption), makePort);

    startup::Main(makePort);
    return app.exec();
}
