// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// ksw560m-cli's commands: what the command line asks (parsed by parse()) and
// the run of it (run()), which returns the program's exit code (exitcode.h).
namespace commands {

struct Invocation
{
    QString command;       // ports, read, params, write-params, switch, corrections, diagnose, find, monitor
    QStringList arguments; // what follows the command (the file of write-params, the target of switch)
    QStringList ports;     // --port values, in order
    bool json = false;
    bool csv = false;
    int watchSeconds = 0; // read --watch
    int count = 0;        // read --count
    int seconds = 0;      // monitor --seconds
    QString save;         // params --save
    bool yes = false;     // write-params --yes
    QString write;        // corrections --write
    QString code;         // corrections --code (visible to other users: prefer the others)
    bool codeGiven = false;
    QString codeFile; // corrections --code-file ("-": standard input)
    int codeFd = -1;  // corrections --code-fd
    bool help = false;
    bool version = false;
};

// The command line (arguments[0] is the program). On a usage error returns
// false with the reason in `error`.
bool parse(const QStringList &arguments, Invocation &invocation, QString &error);
QString usage();

int run(const Invocation &invocation);

} // namespace commands
