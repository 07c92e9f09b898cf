// SPDX-License-Identifier: MIT
// ksw560m-cli: the bench's command line. It reads, writes, checks and
// watches a KSW560M controller from a script, on the same link and
// libraries as the tool, without a window.
#include "clioutput.h"
#include "commands.h"
#include "exitcode.h"
#include "interruption.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// A code given with --code is visible to every user of the machine while the
// program runs (its command line); it goes from there as soon as it is read.
void wipeCodeArgument(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        char *a = argv[i];
        if ((std::strcmp(a, "--code") == 0 || std::strcmp(a, "-code") == 0) && i + 1 < argc)
            std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
        else if (std::strncmp(a, "--code=", 7) == 0)
            std::memset(a + 7, 'x', std::strlen(a + 7));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ksw560m-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSW560M_VERSION));

    // The texts are Chinese; any other locale reads them in English.
    QTranslator english;
    if (QLocale().language() != QLocale::Chinese && english.load(QStringLiteral(":/i18n/ksw560m_en.qm")))
        QCoreApplication::installTranslator(&english);

    commands::Invocation invocation;
    QString error;
    const bool parsed = commands::parse(QCoreApplication::arguments(), invocation, error);
    wipeCodeArgument(argc, argv);
    if (!parsed) {
        clioutput::err(QStringLiteral("ksw560m-cli: ") + error);
        clioutput::err(QCoreApplication::translate("Cli", "“ksw560m-cli --help” 列出命令和选项"));
        return exitcode::Usage;
    }
    if (invocation.help) {
        clioutput::out(commands::usage());
        return exitcode::Done;
    }
    if (invocation.version) {
        clioutput::out(QStringLiteral("ksw560m-cli ") + QCoreApplication::applicationVersion());
        return exitcode::Done;
    }
    if (invocation.codeGiven)
        clioutput::err(QCoreApplication::translate(
            "Cli", "提示：--code 给出的访问码在命令行上，其他用户可以看到；请改用 --code-file、--code-fd 或环境变量 "
                   "KSW560M_ACCESS_CODE"));

    new Interruption(&app);
    return commands::run(invocation);
}
