// SPDX-License-Identifier: MIT
#include "commands.h"

#include "accesscode.h"
#include "adapteridentity.h"
#include "clioutput.h"
#include "cliports.h"
#include "configfile.h"
#include "controllerlink.h"
#include "correctionwrites.h"
#include "datamap.h"
#include "exitcode.h"
#include "interruption.h"
#include "linediagnosis.h"
#include "liveread.h"
#include "parameterexchange.h"
#include "parameterset.h"
#include "pollcycle.h"
#include "switchcommands.h"
#include "textnumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace commands {

namespace {

// A command-line program has nothing else to do while an operation runs:
// the event loop runs until its answer came. `start(context, done)` queues
// it; an answer after this returned is not told (the context is gone).
template <typename Start> ControllerLink::Outcome awaitOutcome(Start start)
{
    // The context is declared last and so destroyed first, before got and loop, the two locals the
    // callback holds by reference. Keep this order, or a late answer could reach locals that are
    // already gone.
    QEventLoop loop;
    std::optional<ControllerLink::Outcome> got;
    QObject context;
    start(&context, [&](ControllerLink::Outcome outcome) {
        got = outcome;
        loop.quit();
    });
    // The answer may come while start() still runs. quit() has no effect on a loop that is not
    // running yet, so exec() entered after that would wait for an answer already given.
    if (!got)
        loop.exec();
    return *got;
}

// Gives tr() to code that is not in a QObject: Runner and the free functions here call Cli::tr().
// The name is also the translation context, so renaming it detaches the strings from their
// translations.
class Cli
{
    Q_DECLARE_TR_FUNCTIONS(Cli)
};

using clioutput::err;
using clioutput::Format;
using clioutput::out;
using clioutput::Parameters;
using Outcome = ControllerLink::Outcome;

// parse() refuses any command not in this list, and Runner::run() picks the handler. A name added
// here also needs its branch in run(), which otherwise treats it as the last case, monitor.
const QStringList kCommands{QStringLiteral("ports"),        QStringLiteral("read"),   QStringLiteral("params"),
                            QStringLiteral("write-params"), QStringLiteral("switch"), QStringLiteral("corrections"),
                            QStringLiteral("diagnose"),     QStringLiteral("find"),   QStringLiteral("monitor")};

// The poll's timer, as the tool's: a tick every second, none while one runs.
constexpr int kTickIntervalMs = 1000;
// Ticks after a switch command in which its change is looked for.
constexpr int kSwitchTicks = 3;
// The environment variable an access code may come in.
constexpr char kCodeVariable[] = "KSW560M_ACCESS_CODE";

// The parameter screen's ranges (its bars' and list's), which a file's values must lie in.
struct Range
{
    // Index into the values of a configuration file. writeParams() adds one to it for its message,
    // so people count the values from 1.
    configfile::Field field;
    int minimum;
    int maximum;
};
// Only the seven values that writeParams() sends are listed. The correction values of a file are
// neither checked against a range here nor written by that command. Both limits are allowed
// values: 60 passes as an abnormal delay, 61 is refused.
constexpr Range kFileRanges[] = {{configfile::Abnormal1Delay, 0, 60}, {configfile::Abnormal2Delay, 0, 60},
                                 {configfile::StopDelay, 0, 90},      {configfile::OverVoltage, 50, 300},
                                 {configfile::UnderVoltage, 50, 300}, {configfile::AcSystem, 0, 1},
                                 {configfile::PriorityOption, 1, 3}};

// The parameter each register of a parameter write holds.
int fieldOfRegister(quint16 reg)
{
    // Joins the register order of the exchange to the index order of Parameters: writeParams()
    // uses it to pick the value to send and to name the register just written. The under-voltage
    // limit has no case of its own and is reached through default, so a further register needs its
    // own case.
    switch (reg) {
    case datamap::kRegPriority:
        return Parameters::Priority;
    case datamap::kRegAcSystem:
        return Parameters::AcSystem;
    case datamap::kRegAbnormal1Delay:
        return Parameters::Abnormal1Delay;
    case datamap::kRegAbnormal2Delay:
        return Parameters::Abnormal2Delay;
    case datamap::kRegStopDelay:
        return Parameters::StopDelay;
    case datamap::kRegOverVoltage:
        return Parameters::OverVoltage;
    default:
        return Parameters::UnderVoltage;
    }
}

// Carries out one command on one port. The link, the line watch and the poll are shared by its
// methods, each of which returns the exit code of the program. A method that does an exchange and
// turns its outcome into an exit code resets m_watch first, so that the code is judged on that
// exchange alone.
class Runner
{
public:
    // JSON is tested before CSV, but parse() has already refused both together. The invocation is
    // kept by reference and must outlive the Runner.
    explicit Runner(const Invocation &inv)
        : m_inv(inv)
        , m_format(inv.json  ? Format::Json
                   : inv.csv ? Format::Csv
                             : Format::Text)
        , m_ports(inv.ports)
        , m_link(m_ports.port())
        , m_watch(m_link)
        , m_poll(m_link)
    {
        // The live reads take the corrections only where they are asked for.
        m_poll.setCorrectionsLoaded(1);
    }
    // The body runs while all members still exist, so the link can finish its output on an open
    // port. Every return path of a command ends here, which is why most commands do not close the
    // port themselves.
    ~Runner()
    {
        // The last request leaves the port before it closes.
        liveread::waitForOutput(m_link);
        m_ports.close();
    }

    int run();

private:
    int ports();
    int read();
    int params();
    int writeParams();
    int switchCommand();
    int corrections();
    int diagnose();
    int find();
    int monitor();

    // Opens the port the command works on; says so and returns false when none opens.
    bool openPort();
    // What went wrong, told on the standard error (and as an error object with --json).
    int fail(int code, const QString &text);
    // Chooses the exit code and the message for an exchange that did not succeed; `what` names the
    // exchange at the start of the message.
    int failExchange(Outcome outcome, const QString &what);
    bool waitForNextTick(const QElapsedTimer &rhythm);
    // With `partial`, a block whose voltage limit overflows gives what came before it (the rest -1).
    std::optional<Parameters> readParameters(int &code, bool partial = false);
    // Asks on the standard error and reads one line from the standard input; only y or Y agrees.
    bool confirm(const QString &question);
    std::optional<QString> accessCode(QString &error);

    // The members from here on are built in the order they are declared: the link takes its port
    // from m_ports, and the watch and the poll take the link. Moving one ahead of what it uses
    // would hand it an object not yet built.
    const Invocation &m_inv;
    const Format m_format;
    CliPorts m_ports;
    ControllerLink m_link;
    LineWatch m_watch;
    PollCycle m_poll; // its ticks only; its timer is not started
    // The port that openPort() opened. It stays null when none opened, and also in ports and find,
    // which go through the entries themselves.
    const CliPorts::Entry *m_entry = nullptr;
};

int Runner::fail(int code, const QString &text)
{
    // The text goes to the standard error in every format, so the standard output holds only
    // results. With JSON a reader also gets an object with a fixed English key there. The code is
    // handed back so that callers can write "return fail(...)".
    err(text);
    if (m_format == Format::Json) {
        const char *key = code == exitcode::NoPort        ? "no_port"
                          : code == exitcode::NoReply     ? "no_reply"
                          : code == exitcode::LineGarbled ? "line_garbled"
                          : code == exitcode::Interrupted ? "interrupted"
                          : code == exitcode::Usage       ? "usage"
                                                          : "check_failed";
        out(clioutput::json({{QStringLiteral("error"), QLatin1String(key)}, {QStringLiteral("exit_code"), code}}));
    }
    return code;
}

int Runner::failExchange(Outcome outcome, const QString &what)
{
    // The watch chooses the code rather than the outcome alone, so silence and wrong bytes on the
    // line can end in different exit codes. This relies on the caller having reset the watch
    // before the exchange.
    const int code = m_watch.codeFor(outcome);
    switch (code) {
    case exitcode::NoPort:
        return fail(code, Cli::tr("%1：端口出错或已断开").arg(what));
    case exitcode::NoReply:
        return fail(code, Cli::tr("%1：控制器在应答窗口内没有应答").arg(what));
    case exitcode::LineGarbled:
        return fail(code, Cli::tr("%1：线路上收到的不是控制器的应答（“ksw560m-cli diagnose”可说明原因）").arg(what));
    default:
        return fail(code, Cli::tr("%1：未完成").arg(what));
    }
}

bool Runner::openPort()
{
    m_entry = m_ports.openFirst();
    return m_entry != nullptr;
}

int Runner::run()
{
    const QString &c = m_inv.command;
    // These three come before openPort() because they deal with ports themselves: ports and find
    // go through all entries, and diagnose reports a port that does not open as a finding instead
    // of an error.
    if (c == QLatin1String("ports"))
        return ports();
    if (c == QLatin1String("find"))
        return find();
    if (c == QLatin1String("diagnose"))
        return diagnose();
    if (!openPort())
        return fail(exitcode::NoPort, m_ports.given() ? Cli::tr("无法打开所给的端口（不存在，或被其他程序占用）")
                                                      : Cli::tr("没有可以打开的串口"));
    if (c == QLatin1String("read"))
        return read();
    if (c == QLatin1String("params"))
        return params();
    if (c == QLatin1String("write-params"))
        return writeParams();
    if (c == QLatin1String("switch"))
        return switchCommand();
    if (c == QLatin1String("corrections"))
        return corrections();
    // No comparison is left to make: parse() lets only the names in kCommands through, and all the
    // others are handled above.
    return monitor();
}

// --- ports ---------------------------------------------------------------------------------

int Runner::ports()
{
    QJsonArray list;
    if (m_format == Format::Csv)
        out(QStringLiteral("port,device,manufacturer,product,serial_number,opens,problem"));
    for (const CliPorts::Entry &e : m_ports.entries()) {
        // This opens the device for a moment and closes it again. A network entry is not tried and
        // gives an empty problem, so its emptiness says nothing about the connection.
        const QString problem = m_ports.openProblem(e);
        const AdapterIdentity id = e.network ? AdapterIdentity() : AdapterIdentity::of(e.device);
        const bool opens = problem.isEmpty();
        if (m_format == Format::Json) {
            out(clioutput::json({{QStringLiteral("port"), e.name},
                                 {QStringLiteral("device"), e.device},
                                 {QStringLiteral("network"), e.network},
                                 {QStringLiteral("manufacturer"), id.manufacturer},
                                 {QStringLiteral("product"), id.description},
                                 {QStringLiteral("serial_number"), id.serialNumber},
                                 {QStringLiteral("opens"), opens},
                                 {QStringLiteral("problem"), problem}}));
        } else if (m_format == Format::Csv) {
            // Doubles the quotes inside a quoted field, so a"b is written as "a""b". USB names
            // come from the device and may hold commas.
            const auto field = [](const QString &t) {
                // One field: quoted when it holds a comma, a quote or a line break.
                if (!t.contains(u',') && !t.contains(u'"') && !t.contains(u'\n') && !t.contains(u'\r'))
                    return t;
                return u'"' + QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
            };
            out(QStringList{field(e.name), field(e.device), field(id.manufacturer), field(id.description),
                            field(id.serialNumber), opens ? QStringLiteral("1") : QStringLiteral("0"), field(problem)}
                    .join(u','));
        } else {
            QStringList usb;
            // An adapter may lack some of these; the empty ones are left out so that no stray
            // commas appear, and with none at all the brackets go too.
            for (const QString &part : {id.manufacturer, id.description, id.serialNumber}) {
                if (!part.isEmpty())
                    usb << part;
            }
            // The network case is tested first: its problem text is empty because it was not
            // tried, and it would otherwise be shown as a port that opens.
            const QString state = e.network ? Cli::tr("网络端口（未试连接）") : opens ? Cli::tr("可以打开") : problem;
            // One arg() call takes all four texts, so a % sign inside a device name or URL is not
            // taken for a place marker by a later call. The width of 5 fits COM17; longer names
            // push the line to the right.
            out(QStringLiteral("%1  %2%3  %4")
                    .arg(e.name.leftJustified(5), e.device,
                         usb.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(usb.join(QStringLiteral(", "))),
                         state));
        }
    }
    if (m_ports.entries().isEmpty() && m_format == Format::Text)
        err(Cli::tr("系统没有列出串口"));
    return exitcode::Done;
}

// --- read ----------------------------------------------------------------------------------

// The poll's rhythm: a tick on every whole second since `rhythm` started,
// none while one runs (a tick that takes 1.2 s leaves out the second after
// it, as the tool's one-second timer does). Waits for the next one; false
// after Ctrl-C. One timer armed for the wait alone, so nothing wakes the
// program in the middle of a tick.
bool Runner::waitForNextTick(const QElapsedTimer &rhythm)
{
    // A Ctrl-C that came during the tick is seen here; its signal has already passed, and the loop
    // below would not be woken by it.
    if (Interruption::requested())
        return false;
    const qint64 now = rhythm.elapsed();
    // The next whole second strictly after now. With 1200 ms elapsed, 1200 / 1000 + 1 = 2 gives
    // 2000, a wait of 800 ms. At exactly 2000 it gives 3000, so the wait is never zero and a late
    // tick does not shift the later ones.
    const qint64 next = (now / kTickIntervalMs + 1) * kTickIntervalMs;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, 50 ms in a second, and could fire
    // before the second is full. The following call would then compute the same second again and
    // tick twice within it.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Without an Interruption object below the application the wait still works; it then just runs
    // its full time.
    if (Interruption *interruption = QCoreApplication::instance()->findChild<Interruption *>())
        QObject::connect(interruption, &Interruption::raised, &loop, &QEventLoop::quit);
    timer.start(int(next - now));
    loop.exec();
    return !Interruption::requested();
}

int Runner::read()
{
    // Without --watch and --count both numbers are 0, and a single reading is taken and printed in
    // its long text form. With both given, whichever limit is reached first ends the loop.
    const bool watching = m_inv.watchSeconds > 0 || m_inv.count > 0;
    if (m_format == Format::Csv)
        out(clioutput::readingCsvHeader());
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    int code = exitcode::Done;
    for (;;) {
        // The first tick runs at once; only the later ones wait. Ctrl-C leaves here with the code
        // of the last tick, not with the code for an interruption.
        if (ticks > 0 && !waitForNextTick(clock))
            break;
        // Checked after the wait and before the tick. With --watch 3 and short ticks, readings are
        // taken at about 0, 1 and 2 s; at 3 s the elapsed time is no longer below the limit and
        // the loop ends.
        if (m_inv.watchSeconds > 0 && clock.elapsed() >= qint64(m_inv.watchSeconds) * 1000)
            break;
        m_watch.reset();
        // A tick runs to its end (Ctrl-C waits for it: its exchanges follow each other closely).
        const LiveTick t = liveread::tick(m_poll, m_link);
        ++ticks;
        const QDateTime now = QDateTime::currentDateTime();
        if (t.complete()) {
            // The exit code is that of the last tick, so a good reading clears an earlier failure.
            // A watch that lost one answer in the middle still ends with Done.
            code = exitcode::Done;
            if (m_format == Format::Json)
                out(clioutput::json(clioutput::readingObject(now, t.reading)));
            else if (m_format == Format::Csv)
                out(clioutput::readingCsvRow(now, t.reading));
            else
                out(watching ? clioutput::readingTextRow(now, t.reading) : clioutput::readingText(t.reading));
        } else if (t.overflow) {
            // The answer arrived but holds a number that cannot be processed. That counts as a
            // failed check and not as a line fault, so the watch is not asked for a code.
            code = fail(exitcode::CheckFailed, Cli::tr("控制器送来的数值超出了工具能处理的范围"));
        } else {
            // A tick can be incomplete without having recorded a failed exchange. Passing Good on
            // would make no sense in a failure message, so it is told as no reply.
            code = failExchange(t.failure == Outcome::Good ? Outcome::NoReply : t.failure, Cli::tr("读取"));
        }
        // Only a port failure ends a watch early; a missing or garbled answer is reported and the
        // next tick tries again. Failed ticks count towards --count as well.
        if (!watching || code == exitcode::NoPort || (m_inv.count > 0 && ticks >= m_inv.count))
            break;
    }
    return code;
}

// --- parameters ----------------------------------------------------------------------------

std::optional<Parameters> Runner::readParameters(int &code, bool partial)
{
    // One block read gives all seven parameters. On failure the message is already told and `code`
    // holds the exit code, so a caller only returns it; on success `code` is set to Done, whatever
    // it held before.
    m_watch.reset();
    const ControllerLink::Read r =
        liveread::run(m_link, ControllerLink::Request::blockRead(datamap::kParameterBlock));
    if (r.outcome != Outcome::Good) {
        code = failExchange(r.outcome, Cli::tr("读取参数"));
        return std::nullopt;
    }
    const datamap::ParameterBlock block = datamap::decodeParameter(r.reply);
    // An incomplete block is an error for a plain read and for the read-back after a write. Only
    // the read before a write accepts it, with -1 for what could not be decoded.
    if (!block.complete() && !partial) {
        code = fail(exitcode::CheckFailed, Cli::tr("控制器送来的电压限值超出了工具能处理的范围"));
        return std::nullopt;
    }
    code = exitcode::Done;
    return Parameters::fromBlock(block);
}

int Runner::params()
{
    int code = exitcode::Done;
    const std::optional<Parameters> p = readParameters(code);
    if (!p)
        return code;
    // The corrections are an extra here: when they cannot be read, or Ctrl-C came after the
    // parameters, the command still prints the parameters and can end with Done.
    std::optional<datamap::CorrectionBlock> corrections;
    if (!Interruption::requested()) {
        const ControllerLink::Read r = liveread::readCorrections(m_link);
        if (r.outcome == Outcome::Good)
            corrections = datamap::decodeCorrection(r.reply);
    }
    if (m_format == Format::Json)
        out(clioutput::json(clioutput::parametersObject(*p, corrections)));
    else if (m_format == Format::Csv)
        out(clioutput::parametersCsv(*p, corrections));
    else
        out(clioutput::parametersText(*p, corrections));

    if (m_inv.save.isEmpty())
        return exitcode::Done;
    configfile::Fields fields{};
    // Relies on the correction fields of the file following each other from Corr1A on, in the
    // order of the block. Values that were not read or not decoded are stored as 0, since the file
    // has a place for each of them.
    for (int i = 0; i < datamap::CorrectionBlock::FieldCount; ++i)
        fields[size_t(configfile::Corr1A + i)] =
            corrections && i < corrections->decoded ? corrections->value[size_t(i)] : 0;
    fields[configfile::Abnormal1Delay] = p->value[Parameters::Abnormal1Delay];
    fields[configfile::Abnormal2Delay] = p->value[Parameters::Abnormal2Delay];
    fields[configfile::StopDelay] = p->value[Parameters::StopDelay];
    fields[configfile::OverVoltage] = p->value[Parameters::OverVoltage];
    fields[configfile::UnderVoltage] = p->value[Parameters::UnderVoltage];
    fields[configfile::AcSystem] = p->value[Parameters::AcSystem];
    // The controller holds a priority code while the file holds the number of an option, so it is
    // converted here and back in writeParams(). A code without an option becomes 0, which lies
    // outside the 1 to 3 that writeParams() accepts.
    fields[configfile::PriorityOption] = priority::optionOfCode(p->value[Parameters::Priority]).value_or(0);
    if (!corrections)
        err(Cli::tr("校正值没有读到：文件中的校正值为 0"));
    // The parameters were already printed above, so a file that cannot be written changes the exit
    // code but does not lose the reading.
    if (!configfile::writeLine(m_inv.save, configfile::buildLine(fields)))
        return fail(exitcode::CheckFailed, Cli::tr("无法写入文件 %1").arg(m_inv.save));
    if (m_format == Format::Text)
        err(Cli::tr("已保存到 %1").arg(m_inv.save));
    return exitcode::Done;
}

bool Runner::confirm(const QString &question)
{
    // Asked on the standard error, so that with --json or --csv the question does not get between
    // the results.
    err(question);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return false;
    // At most 64 bytes are read, and the line end and spaces are trimmed. An empty line, the end
    // of the input or the word "yes" all count as no, so a script without --yes does not write by
    // accident.
    const QByteArray answer = in.readLine(64).trimmed();
    return answer == "y" || answer == "Y";
}

int Runner::writeParams()
{
    const QString path = m_inv.arguments.value(0);
    // All checks of the file come before the first exchange: an unreadable file, a missing
    // signature, a number that does not parse or one out of range leaves the controller untouched.
    const std::optional<QString> text = configfile::readPrefix(path);
    if (!text)
        return fail(exitcode::Usage, Cli::tr("无法读取文件 %1").arg(path));
    if (!configfile::hasSignature(*text))
        return fail(exitcode::CheckFailed, Cli::tr("%1 不是配置文件").arg(path));
    const std::optional<configfile::Fields> fields = configfile::parseFields(*text);
    if (!fields)
        return fail(exitcode::CheckFailed, Cli::tr("%1 中有超出范围的数值").arg(path));
    for (const Range &r : kFileRanges) {
        // Compared as 64-bit numbers, before the casts to int below. Since every value sent has a
        // range in kFileRanges, those casts cannot cut anything off.
        const qint64 v = (*fields)[size_t(r.field)];
        if (v < r.minimum || v > r.maximum)
            return fail(exitcode::CheckFailed, Cli::tr("%1 的第 %2 个数值 %3 不在 %4 到 %5 之间：未写入")
                                                   .arg(path)
                                                   .arg(int(r.field) + 1)
                                                   .arg(v)
                                                   .arg(r.minimum)
                                                   .arg(r.maximum));
    }
    Parameters wanted;
    // Filled by position, so the list must follow the index order of Parameters. A swapped pair
    // would compile and send one limit to the register of another. The last entry turns the option
    // number into the code that the controller holds.
    wanted.value = {int((*fields)[configfile::Abnormal1Delay]),
                    int((*fields)[configfile::Abnormal2Delay]),
                    int((*fields)[configfile::StopDelay]),
                    int((*fields)[configfile::OverVoltage]),
                    int((*fields)[configfile::UnderVoltage]),
                    int((*fields)[configfile::AcSystem]),
                    priority::codeOfOption(int((*fields)[configfile::PriorityOption]))};

    // A controller whose limits cannot be read is what a file is written to mend.
    int code = exitcode::Done;
    const std::optional<Parameters> held = readParameters(code, true);
    if (!held)
        return code;

    // The differences, before anything is written.
    QJsonArray differences;
    QStringList lines;
    for (int i = 0; i < Parameters::Count; ++i) {
        // A value that could not be decoded is -1. No voltage limit from the file can equal it, as
        // those start at 50, so an unreadable limit always shows up as a difference and gets
        // written.
        const int now = held->value[size_t(i)];
        const int then = wanted.value[size_t(i)];
        if (now == then)
            continue;
        // JSON gives null for a controller value that could not be decoded, so a reader cannot
        // mistake it for a real number.
        differences.append(QJsonObject{{QStringLiteral("key"), clioutput::parameterKey(i)},
                                       {QStringLiteral("controller"), now < 0 ? QJsonValue() : QJsonValue(now)},
                                       {QStringLiteral("file"), then}});
        lines << Cli::tr("%1：控制器 %2，文件 %3")
                     .arg(clioutput::parameterName(i), clioutput::parameterValueText(i, now),
                          clioutput::parameterValueText(i, then));
    }
    if (m_format == Format::Json)
        out(clioutput::json({{QStringLiteral("differences"), differences}}));
    else if (m_format == Format::Csv) {
        out(QStringLiteral("key,controller,file"));
        for (const QJsonValue &d : differences)
            out(QStringLiteral("%1,%2,%3")
                    .arg(d[QLatin1String("key")].toString())
                    .arg(d[QLatin1String("controller")].toInt())
                    .arg(d[QLatin1String("file")].toInt()));
    } else {
        for (const QString &l : lines)
            out(l);
    }
    // With nothing to change the command ends here: no question is asked and no register is
    // written.
    if (differences.isEmpty()) {
        if (m_format == Format::Text)
            out(Cli::tr("控制器已保存文件中的值，不需要写入"));
        return exitcode::Done;
    }
    // The differences are printed even with --yes, which only skips the question. An answer other
    // than y counts as a failed check, so scripts can tell it from a finished write.
    if (!m_inv.yes && !confirm(Cli::tr("把文件中的参数写入控制器？输入 y 并回车确认：")))
        return fail(exitcode::CheckFailed, Cli::tr("没有确认：未写入"));

    // The parameter screen's write: its seven registers in order, the file's
    // values; Ctrl-C stops it before the next register.
    ParameterExchange exchange(m_link);
    // These three are set from the callbacks during the exchange and read after it: how many
    // registers were confirmed, which one failed, and whether Ctrl-C was the reason it stopped.
    int written = 0;
    quint16 failedReg = 0;
    bool interrupted = false;
    QObject::connect(&exchange, &ParameterExchange::registerWritten, &exchange,
                     [&](quint16 reg, const QString &, Outcome outcome) {
                         const int field = fieldOfRegister(reg);
                         if (outcome != Outcome::Good) {
                             failedReg = reg;
                             return;
                         }
                         ++written;
                         if (m_format == Format::Text)
                             out(Cli::tr("已写入%1").arg(clioutput::parameterName(field)));
                     });
    m_watch.reset();
    const Outcome outcome = awaitOutcome([&](QObject *context, const std::function<void(Outcome)> &done) {
        exchange.write(
            [&](quint16 reg) -> std::optional<QString> {
                // Asked for the value just before each register is sent, so this is the place to
                // stop between two writes. Returning no value ends the exchange; registers written
                // before it keep their new values.
                if (Interruption::requested()) {
                    interrupted = true;
                    return std::nullopt;
                }
                // Reset for each register, so a failure is judged by what the line showed for this
                // one and not by the earlier ones.
                m_watch.reset();
                return QString::number(wanted.value[size_t(fieldOfRegister(reg))]);
            },
            {}, context, done);
    });
    exchange.finishWrite(outcome == Outcome::Good);
    // Checked before the outcome, because stopping on purpose also ends the exchange without a
    // full success and would otherwise be told as a fault of the line.
    if (interrupted)
        return fail(exitcode::Interrupted, Cli::tr("已中断：7 个参数中已写入 %1 个").arg(written));
    if (outcome != Outcome::Good)
        return failExchange(
            outcome,
            Cli::tr("写入%1（寄存器 %2）").arg(clioutput::parameterName(fieldOfRegister(failedReg))).arg(failedReg));
    // The rest of the last echo window first, then the read-back.
    liveread::run(m_link, ControllerLink::Request::echoRest());
    // Without `partial`: after the write both limits must decode. The echoes only show that the
    // commands arrived, so the result rests on reading the values again.
    const std::optional<Parameters> back = readParameters(code);
    if (!back)
        return code;
    // Compares all seven values, including those that already matched before the write.
    const bool holds = *back == wanted;
    if (m_format == Format::Json)
        out(clioutput::json({{QStringLiteral("written"), written},
                             {QStringLiteral("holds_file"), holds},
                             {QStringLiteral("read_back"), clioutput::parametersObject(*back, std::nullopt)}}));
    else if (m_format == Format::Csv)
        out(QStringLiteral("written,holds_file\n%1,%2").arg(written).arg(holds ? 1 : 0));
    else
        out(holds ? Cli::tr("读回：控制器保存了文件中的值") : Cli::tr("读回：控制器的值与文件不同"));
    if (!holds && m_format == Format::Text) {
        for (int i = 0; i < Parameters::Count; ++i) {
            if (back->value[size_t(i)] != wanted.value[size_t(i)])
                out(Cli::tr("%1：控制器 %2，文件 %3")
                        .arg(clioutput::parameterName(i), clioutput::parameterValueText(i, back->value[size_t(i)]),
                             clioutput::parameterValueText(i, wanted.value[size_t(i)])));
        }
    }
    // A controller that confirmed each write but holds other values ends with CheckFailed, and in
    // text form the values that differ are listed.
    return holds ? exitcode::Done : exitcode::CheckFailed;
}

// --- switch --------------------------------------------------------------------------------

int Runner::switchCommand()
{
    const QString target = m_inv.arguments.value(0);
    struct Target
    {
        const char *name;
        quint16 coil;
        // Tells from a polled status whether the command has taken effect. It looks at the state
        // and not at a transition, so a switch that was already in the wanted position passes at
        // the first poll.
        bool (*seen)(const datamap::StatusBlock &);
    };
    // State 0 is what counts as reached for the two sources; for the mode, ManualMode 0 is
    // automatic and any other value manual. The names must match those that parse() accepts.
    static const Target kTargets[] = {
        {"1", datamap::kCoilCloseSource1, [](const datamap::StatusBlock &s) { return s.Switch1State == 0; }},
        {"2", datamap::kCoilCloseSource2, [](const datamap::StatusBlock &s) { return s.Switch2State == 0; }},
        {"auto", datamap::kCoilAutomatic, [](const datamap::StatusBlock &s) { return s.ManualMode == 0; }},
        {"manual", datamap::kCoilManual, [](const datamap::StatusBlock &s) { return s.ManualMode != 0; }},
    };
    const Target *t = nullptr;
    for (const Target &candidate : kTargets) {
        if (target == QLatin1String(candidate.name))
            t = &candidate;
    }
    Q_ASSERT(t); // parse() accepts nothing else

    // As the switch buttons do: what is still queued goes, a request on the
    // line ends, then one attempt of the coil command.
    SwitchCommands switches(m_link, m_poll);
    m_watch.reset();
    const Outcome outcome = awaitOutcome(
        [&](QObject *context, const std::function<void(Outcome)> &done) { switches.send(t->coil, context, done); });
    switches.finish(false);
    const bool echoed = outcome == Outcome::Good;
    if (m_format == Format::Text)
        out(echoed ? Cli::tr("控制器回送了命令（线圈 %1）").arg(t->coil)
                   : Cli::tr("控制器没有正确回送命令（线圈 %1）").arg(t->coil));
    // Without a correct echo no poll follows: the command ends with the code for that exchange.
    if (!echoed) {
        if (m_format == Format::Json)
            out(clioutput::json({{QStringLiteral("coil"), int(t->coil)}, {QStringLiteral("echo"), false}}));
        return failExchange(outcome, Cli::tr("命令"));
    }

    // The next polls, on the poll's rhythm: did the status show the change?
    QElapsedTimer rhythm;
    rhythm.start();
    // 0 means not seen; otherwise the number of the poll that showed it, counted from 1. A change
    // seen in the second poll gives seen = true and polls = 2.
    int seenAfter = 0;
    int polls = 0;
    PollReading last;
    for (int tick = 1; tick <= kSwitchTicks && !Interruption::requested(); ++tick) {
        // The first poll follows the echo at once and the other two come on the next whole
        // seconds, so the change is looked for over about two seconds.
        if (tick > 1 && !waitForNextTick(rhythm))
            break;
        const LiveTick lt = liveread::tick(m_poll, m_link);
        ++polls;
        if (lt.reading.statusGood) {
            // Keeps the newest status that was read well, so one lost answer does not take the
            // status out of the JSON result. With no good poll at all the object has no status.
            last = lt.reading;
            if (t->seen(lt.reading.status)) {
                seenAfter = tick;
                break;
            }
        }
    }
    if (m_format == Format::Json) {
        QJsonObject o{{QStringLiteral("coil"), int(t->coil)},
                      {QStringLiteral("echo"), true},
                      {QStringLiteral("seen"), seenAfter > 0},
                      {QStringLiteral("polls"), polls}};
        if (last.statusGood)
            o.insert(QStringLiteral("status"), clioutput::readingObject(QDateTime::currentDateTime(), last));
        out(clioutput::json(o));
    } else if (m_format == Format::Csv) {
        out(QStringLiteral("coil,echo,seen,polls\n%1,1,%2,%3").arg(t->coil).arg(seenAfter > 0 ? 1 : 0).arg(polls));
    } else if (seenAfter > 0) {
        out(Cli::tr("第 %1 次轮询看到了变化").arg(seenAfter));
    }
    if (seenAfter > 0)
        return exitcode::Done;
    // The echo was correct but the state did not follow, which is a failed check and not a line
    // error: in automatic mode the controller may keep its own position.
    return fail(exitcode::CheckFailed,
                Cli::tr("之后 %1 次轮询都没有看到变化（自动方式下控制器自行决定开关位置）").arg(polls));
}

// --- corrections ---------------------------------------------------------------------------

std::optional<QString> Runner::accessCode(QString &error)
{
    // From a descriptor, a file, the command line or the environment; the
    // first line, without its line end. The code itself is never printed.
    QByteArray bytes;
    // Strips both kinds of line end, so "abc\r\n" gives "abc". Spaces are kept, as they could
    // belong to the code.
    const auto firstLine = [](QIODevice &device) {
        QByteArray line = device.readLine(1024);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    // The sources are tried in a fixed order: descriptor, file, command line, environment. The
    // first one given decides; if it cannot be read, that is an error and the next one is not
    // tried.
    if (m_inv.codeFd >= 0) {
        QFile f;
        if (!f.open(m_inv.codeFd, QIODevice::ReadOnly)) {
            error = Cli::tr("无法从文件描述符 %1 读取访问码").arg(m_inv.codeFd);
            return std::nullopt;
        }
        bytes = firstLine(f);
    } else if (!m_inv.codeFile.isEmpty()) {
        QFile f;
        // A single dash stands for the standard input. Otherwise the name is set first and the
        // file then opened, both within the one expression so that `opened` covers either way.
        const bool opened = m_inv.codeFile == QLatin1String("-")
                                ? f.open(stdin, QIODevice::ReadOnly)
                                : (f.setFileName(m_inv.codeFile), f.open(QIODevice::ReadOnly));
        if (!opened) {
            error = Cli::tr("无法读取访问码文件 %1").arg(m_inv.codeFile);
            return std::nullopt;
        }
        // Qt leaves a stream or descriptor that it was handed open when the QFile goes, so this
        // closes only a file opened by name.
        bytes = firstLine(f);
    } else if (m_inv.codeGiven) {
        // codeGiven and not the text decides, so a code given as an empty string is still the
        // user's choice and does not fall through to the environment.
        return m_inv.code;
    } else if (qEnvironmentVariableIsSet(kCodeVariable)) {
        return qEnvironmentVariable(kCodeVariable);
    } else {
        error = Cli::tr("写入校正值需要访问码：用 --code-file、--code-fd 或环境变量 %1 给出")
                    .arg(QLatin1String(kCodeVariable));
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

int Runner::corrections()
{
    // What to write: "1A=230,2B=231", each 0..999 as the correction boxes take it.
    std::array<std::optional<int>, datamap::CorrectionBlock::FieldCount> values;
    if (!m_inv.write.isEmpty()) {
        for (const QString &item : m_inv.write.split(u',', Qt::SkipEmptyParts)) {
            // Names are compared in upper case and without spaces, so "1a = 230" works. Everything
            // after the first = is the value, so "1A=2=3" leaves "2=3", which is not a number and
            // is refused.
            const QString name = item.section(u'=', 0, 0).trimmed().toUpper();
            const QString valueText = item.section(u'=', 1).trimmed();
            int field = -1;
            for (int i = 0; i < datamap::CorrectionBlock::FieldCount; ++i) {
                if (name == clioutput::correctionLabel(i))
                    field = i;
            }
            bool ok = false;
            const double number = valueText.toDouble(&ok);
            // The range is checked after rounding: 999.4 becomes 999 and is taken, 999.6 becomes
            // 1000 and is refused. Text that is no number becomes -1 and fails the same test.
            const qint64 rounded = ok ? textnumber::roundHalfEven(number) : -1;
            if (field < 0 || !item.contains(u'=') || rounded < 0 || rounded > 999)
                return fail(
                    exitcode::Usage,
                    Cli::tr("--write 的 “%1” 不可用：应为 1A、1B、1C、2A、2B 或 2C，等号后为 0 到 999").arg(item));
            values[size_t(field)] = int(rounded);
        }
        // Reached only when every item was understood, so a typing error in the last one does not
        // leave the earlier ones written. The code is checked before the first write for the same
        // reason.
        QString error;
        const std::optional<QString> code = accessCode(error);
        if (!code)
            return fail(exitcode::Usage, error);
        if (!accesscode::matches(*code))
            return fail(exitcode::CheckFailed, Cli::tr("访问码不对：未写入任何值"));
        // The correction panel's writes, one register each, then what a
        // confirmed write leaves: the rest of its echo window.
        CorrectionWrites writes(m_link, m_poll);
        Outcome outcome = Outcome::Good;
        for (int i = 0; i < datamap::CorrectionBlock::FieldCount; ++i) {
            if (!values[size_t(i)])
                continue;
            // Ctrl-C takes effect between two registers. Values written before it stay in the
            // controller, and there is no read-back.
            if (Interruption::requested())
                return fail(exitcode::Interrupted, Cli::tr("已中断"));
            m_watch.reset();
            // Needed only for the message: writeOne() takes the index of the field. The correction
            // registers follow each other from kRegCorr1A in the order of the fields.
            const quint16 reg = quint16(datamap::kRegCorr1A + i);
            outcome = awaitOutcome([&](QObject *context, const std::function<void(Outcome)> &done) {
                writes.writeOne(i, QString::number(*values[size_t(i)]), {}, context, done);
            });
            if (outcome != Outcome::Good)
                return failExchange(
                    outcome, Cli::tr("写入校正值 %1（寄存器 %2）").arg(clioutput::correctionLabel(i)).arg(reg));
            if (m_format == Format::Text)
                out(Cli::tr("已写入校正值 %1 = %2").arg(clioutput::correctionLabel(i)).arg(*values[size_t(i)]));
        }
        // settle() calls back without an outcome, while awaitOutcome() waits for one, so a Good is
        // supplied. A failed write has already returned above, so `outcome` is Good here.
        awaitOutcome([&](QObject *context, const std::function<void(Outcome)> &done) {
            writes.settle(outcome, false, context, [done] { done(Outcome::Good); });
        });
        writes.finish(true);
    }
    m_watch.reset();
    // Both uses meet here: without --write this is the reading itself, with it the read-back that
    // the written values are compared with.
    const ControllerLink::Read r = liveread::readCorrections(m_link);
    if (r.outcome != Outcome::Good)
        return failExchange(r.outcome, Cli::tr("读取校正值"));
    const datamap::CorrectionBlock c = datamap::decodeCorrection(r.reply);
    bool holds = true;
    for (int i = 0; i < datamap::CorrectionBlock::FieldCount; ++i) {
        // A written value that did not decode in the read-back counts as not held, since nothing
        // shows that it arrived.
        if (values[size_t(i)] && (i >= c.decoded || c.value[size_t(i)] != *values[size_t(i)]))
            holds = false;
    }
    QJsonObject o;
    QStringList labels;
    QStringList numbers;
    QStringList text;
    // Only the decoded values are given out, so a reader may find fewer than the full number of
    // keys. The CSV heading is built from the same loop and always matches the row below it.
    for (int i = 0; i < c.decoded; ++i) {
        o.insert(clioutput::correctionKey(i), c.value[size_t(i)]);
        labels << clioutput::correctionKey(i);
        numbers << QString::number(c.value[size_t(i)]);
        text << QStringLiteral("%1 %2").arg(clioutput::correctionLabel(i)).arg(c.value[size_t(i)]);
    }
    if (!m_inv.write.isEmpty())
        o.insert(QStringLiteral("holds_written"), holds);
    if (m_format == Format::Json)
        out(clioutput::json(o));
    else if (m_format == Format::Csv)
        out(labels.join(u',') + u'\n' + numbers.join(u','));
    else
        out(Cli::tr("校正值：%1").arg(text.join(QStringLiteral("  "))));
    if (!holds)
        return fail(exitcode::CheckFailed, Cli::tr("读回：控制器的校正值与写入的不同"));
    // A partly decoded block is printed first and then ends with CheckFailed, so what could be
    // read is not lost.
    return c.decoded == datamap::CorrectionBlock::FieldCount
               ? exitcode::Done
               : fail(exitcode::CheckFailed, Cli::tr("控制器送来的校正值超出了工具能处理的范围"));
}

// --- diagnosis -----------------------------------------------------------------------------

int codeOfCause(LineDiagnosis::Cause cause)
{
    using C = LineDiagnosis::Cause;
    // Folds the causes into the exit codes that scripts see. There is no default, so compilers
    // that check enum switches point out a new cause. Bytes that are not the controller's count as
    // LineGarbled, silence as NoReply; a cancelled diagnosis falls to CheckFailed.
    switch (cause) {
    case C::Found:
        return exitcode::Done;
    case C::NoAnswer:
        return exitcode::NoReply;
    case C::Echo:
    case C::ModbusDevice:
    case C::WrongSpeed:
    case C::NoisyLine:
        return exitcode::LineGarbled;
    case C::PortFailed:
    case C::NotOpen:
        return exitcode::NoPort;
    case C::Cancelled:
        break;
    }
    return exitcode::CheckFailed;
}

namespace {
// The command line has nothing else to do meanwhile: the event loop runs
// until the diagnosis has its finding.
LineDiagnosis::Finding diagnoseNow(ControllerLink &link, int rounds)
{
    QEventLoop loop;
    LineDiagnosis::Finding finding;
    // A separate flag, since a finding that was never filled in looks like any other. As in
    // awaitOutcome(), the loop must not be entered when the answer came during run().
    bool told = false;
    LineDiagnosis::run(link, rounds, &loop, [&](const LineDiagnosis::Finding &f) {
        finding = f;
        told = true;
        loop.quit();
    });
    if (!told)
        loop.exec();
    return finding;
}
} // namespace

int Runner::diagnose()
{
    LineDiagnosis::Finding finding;
    // A port that does not open becomes a finding with its own cause, so all three formats keep
    // their usual shape and no error object is printed. The exit code is still NoPort, by way of
    // codeOfCause().
    if (openPort())
        finding = diagnoseNow(m_link, LineDiagnosis::kDiagnosisRounds);
    else
        finding.cause = LineDiagnosis::Cause::NotOpen;
    if (m_format == Format::Json) {
        QJsonObject o = clioutput::findingObject(finding);
        if (m_entry) {
            o.insert(QStringLiteral("port"), m_entry->name);
            o.insert(QStringLiteral("device"), m_entry->device);
        }
        out(clioutput::json(o));
    } else if (m_format == Format::Csv) {
        out(QStringLiteral("port,device,cause,good,bad,version,round_trip_ms"));
        out(QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                .arg(m_entry ? m_entry->name : QString(), m_entry ? m_entry->device : QString(),
                     clioutput::causeKey(finding.cause))
                .arg(finding.good)
                .arg(finding.bad)
                .arg(finding.version >= 0 ? QString::number(finding.version / 10.0) : QString())
                .arg(finding.roundTripMs >= 0 ? QString::number(finding.roundTripMs) : QString()));
    } else {
        if (m_entry)
            out(Cli::tr("端口 %1（%2）：").arg(m_entry->name, m_entry->device));
        out(LineDiagnosis::sentence(finding));
    }
    return codeOfCause(finding.cause);
}

int Runner::find()
{
    // Points into the entry list of m_ports, which outlives this method. Only the first port with
    // a controller is kept, but the search goes on so that every port gets its line.
    const CliPorts::Entry *found = nullptr;
    bool anyOpened = false;
    bool anyGarbled = false;
    if (m_format == Format::Csv)
        out(QStringLiteral("port,device,cause,summary"));
    for (const CliPorts::Entry &e : m_ports.entries()) {
        if (Interruption::requested())
            return fail(exitcode::Interrupted, Cli::tr("已中断"));
        LineDiagnosis::Finding finding;
        const QString problem = m_ports.openProblem(e);
        // openProblem() gives the reason in words, but the port can still be taken between that
        // test and open(), and a network entry is first tried by open(). Either failure makes the
        // entry NotOpen.
        if (!problem.isEmpty() || !m_ports.open(e)) {
            finding.cause = LineDiagnosis::Cause::NotOpen;
        } else {
            anyOpened = true;
            finding = diagnoseNow(m_link, LineDiagnosis::kScanRounds);
            // The output has to leave before the port closes, and the port has to be closed before
            // the next entry is opened, as the one link serves them all in turn.
            liveread::waitForOutput(m_link);
            m_ports.close();
        }
        if (codeOfCause(finding.cause) == exitcode::LineGarbled)
            anyGarbled = true;
        if (finding.cause == LineDiagnosis::Cause::Found && !found)
            found = &e;
        // The reason from openProblem() is more exact than the general sentence for NotOpen, so it
        // is preferred when there is one.
        const QString summary = problem.isEmpty() ? LineDiagnosis::summary(finding) : problem;
        if (m_format == Format::Json) {
            QJsonObject o = clioutput::findingObject(finding);
            o.insert(QStringLiteral("port"), e.name);
            o.insert(QStringLiteral("device"), e.device);
            o.insert(QStringLiteral("summary"), summary);
            out(clioutput::json(o));
        } else if (m_format == Format::Csv) {
            out(QStringLiteral("%1,%2,%3,\"%4\"")
                    .arg(e.name, e.device, clioutput::causeKey(finding.cause),
                         QString(summary).replace(u'"', QStringLiteral("\"\""))));
        } else {
            out(QStringLiteral("%1  %2  %3").arg(e.name.leftJustified(5), e.device, summary));
        }
    }
    // The most useful answer wins: a controller found on any port is success, whatever the others
    // did. After that come no port at all, then a garbled line, and silence only when nothing else
    // was noticed.
    if (found) {
        if (m_format == Format::Text)
            out(Cli::tr("控制器在 %1（%2）").arg(found->name, found->device));
        return exitcode::Done;
    }
    if (!anyOpened)
        return fail(exitcode::NoPort, Cli::tr("没有可以打开的端口"));
    return fail(anyGarbled ? exitcode::LineGarbled : exitcode::NoReply, Cli::tr("没有找到控制器"));
}

// --- monitor -------------------------------------------------------------------------------

int Runner::monitor()
{
    if (m_format == Format::Csv)
        out(clioutput::frameCsvHeader());
    // Frames are printed as the link reports them, during the ticks below; events that make no
    // frame are passed over. The connection is kept so that it can be cut at the end.
    const QMetaObject::Connection frames =
        QObject::connect(&m_link, &ControllerLink::lineEvent, &m_link, [this](const LineEvent &e) {
            const std::optional<LineFrame> f = LineFrame::of(e, QDateTime::currentMSecsSinceEpoch());
            if (!f)
                return;
            if (m_format == Format::Json)
                out(clioutput::json(clioutput::frameObject(*f)));
            else if (m_format == Format::Csv)
                out(clioutput::frameCsvRow(*f));
            else
                out(clioutput::frameText(*f));
        });
    // The tool's poll: the corrections in the first tick, until they came.
    m_poll.setCorrectionsLoaded(0);
    QElapsedTimer clock;
    clock.start();
    int code = exitcode::Done;
    for (int ticks = 0;; ++ticks) {
        if (ticks > 0 && !waitForNextTick(clock))
            break;
        if (m_inv.seconds > 0 && clock.elapsed() >= qint64(m_inv.seconds) * 1000)
            break;
        const LiveTick t = liveread::tick(m_poll, m_link);
        // Only a failed port ends the monitor. A missing or garbled answer is what the frames are
        // meant to show, so it does not change the exit code.
        if (t.failure == Outcome::NotOpen || t.failure == Outcome::PortFailed) {
            code = fail(exitcode::NoPort, Cli::tr("端口出错或已断开"));
            break;
        }
        // Saves the wait after a tick that Ctrl-C interrupted. Ending this way, or by --seconds,
        // gives Done.
        if (Interruption::requested())
            break;
    }
    // From here on nothing is printed, even if the link still reports events while the destructor
    // waits for the output to leave.
    QObject::disconnect(frames);
    return code;
}

bool positiveNumber(const QString &text, int &value)
{
    // Zero is refused because it stands for "not given" in read() and monitor(). Text that is no
    // number or does not fit an int, such as 3000000000, fails as well.
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0;
}

} // namespace

QString usage()
{
    return Cli::tr("用法：ksw560m-cli [--port 端口]... 命令 [选项]\n"
                   "\n"
                   "命令：\n"
                   "  ports                      列出串口：设备、USB 厂商/产品/序列号，能否打开\n"
                   "  read [--watch 秒] [--count 次]  读取实时数值（一次，或每次轮询一行）\n"
                   "  params [--save 文件.Qcf]    读取七个参数（及校正值）\n"
                   "  write-params 文件.Qcf [--yes]  显示差异，确认后写入，再读回核对\n"
                   "  switch 1|2|auto|manual     发出开关或方式命令，查看回送和之后的轮询\n"
                   "  corrections [--write 1A=230,...]  读取（或写入）校正值；写入需要访问码\n"
                   "  diagnose                   诊断线路，给出原因和处理办法\n"
                   "  find                       在每个端口上查找控制器\n"
                   "  monitor [--seconds 秒]     显示线路上的每一帧\n"
                   "\n"
                   "端口：COM3、/dev/ttyUSB0、tcp://主机:端口 或 rfc2217://主机:端口；可给出多个。\n"
                   "不给出时使用系统的 COM 列表中第一个能打开的端口。\n"
                   "--json 每行一个 JSON 对象，--csv 逗号分隔，键为固定的英文。\n"
                   "访问码：--code-file 文件（- 为标准输入）、--code-fd 描述符，或环境变量 KSW560M_ACCESS_CODE；\n"
                   "--code 码 也可以，但其他用户能在进程列表中看到它。\n"
                   "\n"
                   "退出码：0 完成，1 控制器拒绝或核对不符，2 用法错误，3 没有端口，4 没有应答，5 线路乱码，\n"
                   "130 被 Ctrl-C 中断。");
}

// Fills in the invocation and checks it before a port is touched. On false, `error` holds the text
// for the user and the invocation may be only partly filled. The handlers rely on these checks,
// for instance on the number of arguments and the targets of switch.
bool parse(const QStringList &arguments, Invocation &inv, QString &error)
{
    QCommandLineParser p;
    // Makes -json mean --json; otherwise Qt would read it as the single letters j, s, o and n.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption csv(QStringLiteral("csv"));
    const QCommandLineOption watch(QStringLiteral("watch"), QString(), QStringLiteral("seconds"));
    const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("n"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("n"));
    const QCommandLineOption save(QStringLiteral("save"), QString(), QStringLiteral("file"));
    const QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")});
    const QCommandLineOption write(QStringLiteral("write"), QString(), QStringLiteral("list"));
    const QCommandLineOption code(QStringLiteral("code"), QString(), QStringLiteral("code"));
    const QCommandLineOption codeFile(QStringLiteral("code-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption codeFd(QStringLiteral("code-fd"), QString(), QStringLiteral("fd"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    p.addOptions({port, json, csv, watch, count, seconds, save, yes, write, code, codeFile, codeFd, help, version});
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    inv.help = p.isSet(help);
    inv.version = p.isSet(version);
    // Help and version need no command, so they succeed before the checks. The command is then
    // still empty, and the caller has to look at these two flags before it calls run().
    if (inv.help || inv.version)
        return true;

    const QStringList positional = p.positionalArguments();
    if (positional.isEmpty()) {
        error = Cli::tr("缺少命令");
        return false;
    }
    inv.command = positional.first();
    inv.arguments = positional.mid(1);
    if (!kCommands.contains(inv.command)) {
        error = Cli::tr("没有这个命令：%1").arg(inv.command);
        return false;
    }
    inv.ports = p.values(port);
    if (const QString problem = CliPorts::check(inv.ports); !problem.isEmpty()) {
        error = problem;
        return false;
    }
    inv.json = p.isSet(json);
    inv.csv = p.isSet(csv);
    if (inv.json && inv.csv) {
        error = Cli::tr("--json 和 --csv 只能选一个");
        return false;
    }

    // Each option belongs to its commands.
    const auto only = [&](const QCommandLineOption &option, std::initializer_list<const char *> commands) {
        // An option that was not given fits every command. The options port, json and csv are not
        // put through this test, because all commands accept them.
        if (!p.isSet(option))
            return true;
        for (const char *c : commands) {
            if (inv.command == QLatin1String(c))
                return true;
        }
        // The last name is the long one: for the option with the names y and yes, the message says
        // --yes.
        error = Cli::tr("--%1 不能用于 %2").arg(option.names().constLast(), inv.command);
        return false;
    };
    if (!only(watch, {"read"}) || !only(count, {"read"}) || !only(seconds, {"monitor"}) || !only(save, {"params"})
        || !only(yes, {"write-params"}) || !only(write, {"corrections"}) || !only(code, {"corrections"})
        || !only(codeFile, {"corrections"}) || !only(codeFd, {"corrections"}))
        return false;
    if (p.isSet(watch) && !positiveNumber(p.value(watch), inv.watchSeconds)) {
        error = Cli::tr("--watch 需要一个正整数（秒）");
        return false;
    }
    if (p.isSet(count) && !positiveNumber(p.value(count), inv.count)) {
        error = Cli::tr("--count 需要一个正整数");
        return false;
    }
    if (p.isSet(seconds) && !positiveNumber(p.value(seconds), inv.seconds)) {
        error = Cli::tr("--seconds 需要一个正整数");
        return false;
    }
    if (p.isSet(codeFd)) {
        bool ok = false;
        inv.codeFd = p.value(codeFd).toInt(&ok);
        // A negative number is refused because accessCode() takes one to mean that no descriptor
        // was given.
        if (!ok || inv.codeFd < 0) {
            error = Cli::tr("--code-fd 需要一个文件描述符");
            return false;
        }
    }
    // Counts how many were given; two or more would leave it unclear which code is meant. The
    // environment variable does not count, as it is only used when none of these is given.
    if (int(p.isSet(code)) + int(p.isSet(codeFile)) + int(p.isSet(codeFd)) > 1) {
        error = Cli::tr("--code、--code-file 和 --code-fd 只能选一个");
        return false;
    }
    // Options that were not given return empty text, and the handlers build on that: an empty save
    // writes no file, and an empty write makes corrections a plain reading.
    inv.save = p.value(save);
    inv.yes = p.isSet(yes);
    inv.write = p.value(write);
    inv.codeGiven = p.isSet(code);
    inv.code = p.value(code);
    inv.codeFile = p.value(codeFile);

    // write-params takes its file and switch its target, while the others take nothing. A stray
    // word is refused rather than ignored, since it may be an option typed without its dashes.
    const int wanted = inv.command == QLatin1String("write-params") || inv.command == QLatin1String("switch") ? 1 : 0;
    if (inv.arguments.size() != wanted) {
        error = wanted ? Cli::tr("%1 需要一个参数").arg(inv.command) : Cli::tr("%1 不带参数").arg(inv.command);
        return false;
    }
    // first() is safe to call here because the count was checked just above. switchCommand() looks
    // the same four names up in its table and relies on finding one.
    if (inv.command == QLatin1String("switch")
        && !QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("auto"), QStringLiteral("manual")}
                .contains(inv.arguments.first())) {
        error = Cli::tr("switch 的参数为 1、2、auto 或 manual");
        return false;
    }
    return true;
}

int run(const Invocation &invocation)
{
    // The Runner lives only for this call, so its destructor has let the last request out and
    // closed the port by the time the exit code reaches the caller.
    Runner runner(invocation);
    return runner.run();
}

} // namespace commands
