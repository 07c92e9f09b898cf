// SPDX-License-Identifier: MIT
// ksw560m-access-code: sets the organisation's own service access code.
// The code is read from the terminal without echo (or from standard input
// when that is not a terminal) and stored only as a salted hash.
#include "accesscode.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

// Asks for a new access code twice, checks it and has accesscode store it, or removes the stored
// one with --reset. readHidden reads each entry and main runs the checks, which end the program
// before store is called. Prompts and errors go to standard error. The exit status is 0 on
// success, 1 for a refused code or a failed write and 2 for an unknown argument.
static std::string readHidden(const char *prompt)
{
    std::cerr << prompt << std::flush;
    std::string line;
#ifdef Q_OS_UNIX
    termios old{};
    // False for piped input, which is then read without touching any terminal settings.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, line);
    if (tty) {
        // The echo setting outlives the program, so it is put back before returning. The user's
        // Enter was not shown either, hence the line break.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << '\n';
    }
#else
    std::getline(std::cin, line);
#endif
    // getline takes off only the line feed. With input "abc" ended by CR LF, the CR would
    // otherwise become a fourth character of the code.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::cout << "Usage: ksw560m-access-code [--reset]\n"
                     "Sets the service access code of the KSW560M service tool for this user.\n"
                     "The code is asked for twice and stored only as a salted hash in\n  "
                  << accesscode::settingsLocation().toStdString()
                  << "\n--reset  removes the stored code; the factory code holds again.\n";
        return 0;
    }
    // Found anywhere in the list and handled before the check for unknown arguments.
    if (args.contains(QStringLiteral("--reset"))) {
        if (!accesscode::reset()) {
            std::cerr << "Cannot write " << accesscode::settingsLocation().toStdString() << "; nothing changed.\n";
            return 1;
        }
        std::cout << "Factory access code restored.\n";
        return 0;
    }
    if (!args.isEmpty()) {
        std::cerr << "Unknown argument. See --help.\n";
        return 2;
    }
    const QString first = QString::fromStdString(readHidden("New access code: "));
    const QString second = QString::fromStdString(readHidden("Again: "));
    if (first != second) {
        std::cerr << "The two entries differ; nothing changed.\n";
        return 1;
    }
    // accesscode::matches refuses typed text with a NUL, so such a code could never be entered.
    if (first.contains(QChar(0))) {
        std::cerr << "The code must not contain a NUL character; nothing changed.\n";
        return 1;
    }
    // At end of input both reads give an empty text; these are equal, pass the comparison above
    // and stop here. 16 is also the length limit of txtPassword in FrmLanguage, so both must
    // change together.
    if (first.isEmpty() || first.size() > 16) {
        std::cerr << "The code must have 1 to 16 characters (the start form takes at most 16); nothing changed.\n";
        return 1;
    }
    if (!accesscode::store(first)) {
        std::cerr << "Cannot write " << accesscode::settingsLocation().toStdString() << "; nothing changed.\n";
        return 1;
    }
    std::cout << "Access code stored in " << accesscode::settingsLocation().toStdString() << '\n';
    return 0;
}
