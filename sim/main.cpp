// SPDX-License-Identifier: MIT
// ksw560m-sim: a simulated KSW560M controller on a pty, a real serial port or
// a TCP port (as behind a serial device server in raw TCP mode).

#include "controllermodel.h"
#include "deviceendpoint.h"
#include "lineserver.h"
#include "tcpendpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include "ptyendpoint.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Turns the command line into a running simulator: a ControllerModel with its faults, one endpoint
// (pty, TCP or serial device) and a LineServer joining the two on the Qt event loop. main() opens
// the endpoint, connects the ways out and hooks the signals, and only then prints the PORT line.
// Signals reach the loop as bytes on a socket pair, where they either quit it or run the drop and
// restore function made for --link. One clock, started first, is shared by the server and the
// RESTORED message.
const char *const kDescription =
    "Simulated KSW560M transfer-switch controller on a serial line.\n"
    "\n"
    "It answers as the controller does, with the CRC high byte first:\n"
    "  block read      01 03 00 0b 00 00 CRC (b = 0..4)  -> the block's reply of 24, 16, 11, 20 or 17 bytes\n"
    "  coil command    01 05 07 Dx 00 01 CRC (x = 0..3)  -> echo; close onto I, onto II, automatic, manual\n"
    "  register write  00 06 03 rr vv vv CRC (E8..F4)    -> echo; the six corrections, the seven parameters\n"
    "Anything else (wrong CRC or CRC low byte first, address, function, number or value) gets no answer.\n"
    "Bytes arriving with a pause of more than 5 ms between them start a new frame; every eight bytes\n"
    "collected are one request. Answers go out at the line rate of 9600 baud 8N2, about 1.146 ms a byte,\n"
    "after the request's own line time and 1 ms, unless --fast.\n"
    "\n"
    "With --tcp PORT it listens as a serial device server in raw TCP mode does: on 127.0.0.1 unless\n"
    "--listen names another address, one connection at a time (a new one replaces the one before).\n"
    "Port 0 takes a free port.\n"
    "\n"
    "The first line on standard output is \"PORT <device>\", the device the tool opens (with --tcp\n"
    "\"PORT tcp://ADDRESS:PORT\"). With --trace,\n"
    "one line per frame follows: \"<milliseconds since start> RX|TX <hex bytes>\", RX when a request\n"
    "(or a shorter piece before a pause) is in, TX when the last byte of an answer is out. On a pty,\n"
    "--trace-line adds \"<ms> LINE <baud>,<parity>,<data bits>,<stop bits>\" after the first request\n"
    "and after each request that finds the settings the other side gave the line changed.\n"
    "\n"
    "Faults (--fault KIND); the request itself is still carried out:\n"
    "  silent       no answer\n"
    "  bad-crc      the last CRC byte is wrong\n"
    "  swapped-crc  the CRC low byte first, as a standard Modbus device sends it\n"
    "  short        the last byte is missing\n"
    "  long         one byte too many\n"
    "  wrong-echo   an echo with its last byte changed; a block reply with a data byte changed\n"
    "  late         the answer starts 450 ms after a read, 550 ms after a write\n"
    "  trickle      one byte every 30 ms or slower, so that the answer outlasts the reply window\n"
    "  gone         the line goes away once the request is in (the pty vanishes, the connection\n"
    "               drops); the program ends\n"
    "  echo         the request itself comes back instead of the answer, as over a loopback plug\n"
    "  wrong-speed  what a receiver at 9600 baud makes of the answer sent at twice the rate: about\n"
    "               half as many bytes, fitting no frame\n"
    "  noise        one bit changed in the first answer hit and in every second one after it, as on\n"
    "               a noisy line (the CRC no longer holds); the others come through\n"
    "--fault-on says which requests a fault hits: block0..block4, coil, register or any (default).\n"
    "--fault-count N limits it to the next N of them (default: all). --fault may be given several\n"
    "times; the n-th --fault-on and --fault-count belong to the n-th --fault.\n"
    "\n"
    "With --pty, --link PATH keeps a symbolic link at PATH to the pty, and two signals drop the line\n"
    "and bring it back on purpose, as when a USB adapter is pulled and plugged in again: SIGUSR1 closes\n"
    "the pty (the tool's device goes away) and removes the link, printing \"DROPPED\"; SIGUSR2 serves\n"
    "a new pty, points the link at it and prints \"RESTORED <device> <ms>\" (milliseconds on the clock of the\n"
    "trace). The tool opens PATH throughout.\n"
    "\n"
    "Ends on SIGINT or SIGTERM and after \"gone\" with status 0; 1 when the line fails; 2 on bad options.";

// Flushes after each line because standard output into a pipe is fully buffered: without it a
// program waiting for PORT, DROPPED or RESTORED would see nothing until the buffer fills or the
// simulator ends.
void printLine(const QString &line, FILE *stream)
{
    std::fputs(qPrintable(line), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    printLine(QStringLiteral("ksw560m-sim: %1").arg(message), stderr);
    return 2;
}

#ifdef Q_OS_UNIX
// Socket pair between the signal handler and the event loop: onSignal() writes to [0], the
// notifier in watchSignals() reads from [1]. It is global because a signal handler has no argument
// through which it could be passed.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where write() is allowed but Qt calls, printing and memory allocation
// are not. So it only passes on the signal number as one byte, and the notifier does the work
// later on the event loop.
void onSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

// Signals are handled from a notifier on the event loop: SIGINT and SIGTERM
// end it, so everything is closed by the normal way out; SIGUSR1 and SIGUSR2
// go to `lineControl` (drop and restore), when given.
void watchSignals(QCoreApplication &app, std::function<void(int)> lineControl)
{
    // Without the pair no handlers are installed, and the signals keep the action they had, which
    // by default ends the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(qintptr(g_signalPipe[1]), QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, lineControl] {
        char c = 0;
        // One byte is taken per activation. If two signals came in quick succession, the second
        // byte keeps the socket readable and the notifier fires again.
        if (::read(g_signalPipe[1], &c, 1) != 1)
            return;
        if (c == SIGUSR1 || c == SIGUSR2) {
            if (lineControl)
                lineControl(c);
            return;
        }
        app.quit();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // SIGUSR1 and SIGUSR2 are hooked only when there is something to drop and restore. Without
    // --link they keep the action they had, which by default ends the process.
    if (lineControl) {
        ::sigaction(SIGUSR1, &sa, nullptr);
        ::sigaction(SIGUSR2, &sa, nullptr);
    }
}

// Points the symbolic link at `target`, replacing what was there.
bool pointLink(const QString &link, const QString &target)
{
    // QFile::link() does not overwrite, so the old entry has to go first. The result of remove()
    // is ignored because there may be nothing at the path yet; an entry that could not be removed
    // makes link() fail.
    QFile::remove(link);
    return QFile::link(target, link);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Started before anything else, since trace times and RESTORED count from here. LineServer
    // keeps a reference to it, so it must outlive the server.
    QElapsedTimer clock;
    clock.start();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ksw560m-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSW560M_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption ptyOption(QStringLiteral("pty"),
                                       QStringLiteral("Serve a new pseudo-terminal; the tool opens its slave."));
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("Serve the serial port <path> at 9600 8N2."),
                                          QStringLiteral("path"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Print every frame: <ms> RX|TX <hex bytes>."));
    const QCommandLineOption fastOption(QStringLiteral("fast"),
                                        QStringLiteral("Answer at once instead of at the line rate."));
    const QCommandLineOption frozenOption(
        QStringLiteral("frozen"), QStringLiteral("Keep voltages, states and delays still (commands still act)."));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"), QStringLiteral("Misbehave: %1.").arg(ControllerModel::faultNames().join(u'|')),
        QStringLiteral("kind"));
    const QCommandLineOption faultOnOption(QStringLiteral("fault-on"),
                                           QStringLiteral("Requests the fault hits: %1 (default any).")
                                               .arg(ControllerModel::requestKindNames().join(u'|')),
                                           QStringLiteral("requests"));
    const QCommandLineOption faultCountOption(QStringLiteral("fault-count"),
                                              QStringLiteral("Only the next <n> such requests (default all)."),
                                              QStringLiteral("n"));
    const QCommandLineOption tcpOption(
        QStringLiteral("tcp"),
        QStringLiteral("Serve raw TCP on <port> (0: a free one), on 127.0.0.1 unless --listen."),
        QStringLiteral("port"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("With --tcp: listen on <address> instead of 127.0.0.1."),
                                          QStringLiteral("address"));
    const QCommandLineOption traceLineOption(QStringLiteral("trace-line"),
                                             QStringLiteral("On a pty: print the line settings when they change."));
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("With --pty: keep a symbolic link <path> to the pty; SIGUSR1 drops the line, SIGUSR2 "
                       "restores it."),
        QStringLiteral("path"));
    const QCommandLineOption versionTenthsOption(
        QStringLiteral("software-version"),
        QStringLiteral("The software version the status block reports, in tenths (default 12: 1.2)."),
        QStringLiteral("tenths"));
    parser.addOptions({ptyOption, deviceOption, tcpOption, listenOption, traceOption, traceLineOption, fastOption,
                       frozenOption, faultOption, faultOnOption, faultCountOption, linkOption, versionTenthsOption});
    // process() answers --help and --version by itself and exits, so nothing below runs for them.
    // Option values can be read only after this call.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    // Each isSet() counts as 0 or 1, so the sum is 1 for exactly one kind of line: --pty alone
    // passes, --pty with --tcp gives 2, and none of them gives 0. The endpoint choice below relies
    // on this when its last branch takes --device as given.
    if (int(parser.isSet(ptyOption)) + int(parser.isSet(deviceOption)) + int(parser.isSet(tcpOption)) != 1)
        return usageError(QStringLiteral("give one of --pty, --device PATH or --tcp PORT (see --help)"));
    if (parser.isSet(listenOption) && !parser.isSet(tcpOption))
        return usageError(QStringLiteral("--listen belongs to --tcp"));
    if (parser.isSet(linkOption) && !parser.isSet(ptyOption))
        return usageError(QStringLiteral("--link goes with --pty"));

    ControllerModel model;
    model.setFrozen(parser.isSet(frozenOption));
    if (parser.isSet(versionTenthsOption)) {
        bool ok = false;
        const int tenths = parser.value(versionTenthsOption).toInt(&ok);
        // toInt() clears ok for text that is not a whole number. The range is checked before the
        // cast to quint8, which would otherwise cut 300 down to 44.
        if (!ok || tenths < 1 || tenths > 127)
            return usageError(QStringLiteral("--software-version takes tenths from 1 to 127"));
        model.setSoftwareVersion(quint8(tenths));
    }

    // values() lists the repeats of an option in command-line order, and the three lists are
    // paired by index, not by which options stand side by side. With `--fault late --fault silent
    // --fault-on block1`, block1 goes to late, while silent gets Any and kForever. To restrict
    // only the second fault, the first needs `--fault-on any` written out.
    const QStringList faults = parser.values(faultOption);
    const QStringList faultOn = parser.values(faultOnOption);
    const QStringList faultCounts = parser.values(faultCountOption);
    if (faultOn.size() > faults.size() || faultCounts.size() > faults.size())
        return usageError(QStringLiteral("--fault-on and --fault-count each belong to a --fault"));
    for (int i = 0; i < faults.size(); ++i) {
        const auto fault = ControllerModel::faultFromName(faults.at(i));
        if (!fault)
            return usageError(
                QStringLiteral("unknown fault %1 (%2)").arg(faults.at(i), ControllerModel::faultNames().join(u'|')));
        auto on = ControllerModel::RequestKind::Any;
        if (i < faultOn.size()) {
            const auto kind = ControllerModel::requestKindFromName(faultOn.at(i));
            if (!kind)
                return usageError(QStringLiteral("unknown request kind %1 (%2)")
                                      .arg(faultOn.at(i), ControllerModel::requestKindNames().join(u'|')));
            on = *kind;
        }
        int count = ControllerModel::kForever;
        if (i < faultCounts.size()) {
            bool ok = false;
            count = faultCounts.at(i).toInt(&ok);
            if (!ok || count < 1)
                return usageError(QStringLiteral("--fault-count needs a whole number of 1 or more"));
        }
        model.addFault(*fault, on, count);
    }

    std::unique_ptr<LineEndpoint> endpoint;
    QString error;
    const QString linkPath = parser.value(linkOption);
    // Stays empty unless --pty and --link are both given; watchSignals() then leaves SIGUSR1 and
    // SIGUSR2 alone.
    std::function<void(int)> lineControl;
    if (parser.isSet(ptyOption)) {
#ifdef Q_OS_UNIX
        auto pty = std::make_unique<PtyEndpoint>();
        if (!pty->open(&error)) {
            printLine(QStringLiteral("ksw560m-sim: %1").arg(error), stderr);
            return 1;
        }
        if (!linkPath.isEmpty()) {
            if (!pointLink(linkPath, pty->path())) {
                printLine(QStringLiteral("ksw560m-sim: cannot make the link %1").arg(linkPath), stderr);
                return 1;
            }
            // Drop: the pty goes (the tool's device hangs up) and the link
            // with it. Restore: a new pty behind the same link.
            PtyEndpoint *served = pty.get();
            // served is a plain pointer to the pty, which `endpoint` owns after the move below;
            // the move hands over ownership and leaves the object at its address. The function is
            // called only from the event loop, while main() still holds the endpoint and the clock
            // it refers to.
            lineControl = [served, linkPath, &clock](int signal) {
                if (signal == SIGUSR1) {
                    served->shutdown();
                    QFile::remove(linkPath);
                    printLine(QStringLiteral("DROPPED"), stdout);
                    return;
                }
                // SIGUSR2 without a drop before it does nothing. open() stores new descriptors and
                // a new notifier without closing the old ones, so it may only follow a shutdown().
                if (served->isOpen())
                    return;
                QString why;
                // The link is made only after open() has succeeded, because path() then names the
                // new slave, which may differ from the one before.
                if (!served->open(&why) || !pointLink(linkPath, served->path())) {
                    printLine(QStringLiteral("ksw560m-sim: restore failed: %1").arg(why), stderr);
                    return;
                }
                printLine(QStringLiteral("RESTORED %1 %2").arg(served->path()).arg(clock.elapsed()), stdout);
            };
        }
        endpoint = std::move(pty);
#else
        return usageError(QStringLiteral("--pty needs a system with pseudo-terminals"));
#endif
    } else if (parser.isSet(tcpOption)) {
        bool ok = false;
        const int port = parser.value(tcpOption).toInt(&ok);
        // The range is checked before the cast to quint16, which would wrap 65536 to 0 and so ask
        // for a free port.
        if (!ok || port < 0 || port > 65535)
            return usageError(QStringLiteral("--tcp needs a port number of 0..65535"));
        QHostAddress address(QHostAddress::LocalHost);
        if (parser.isSet(listenOption) && !address.setAddress(parser.value(listenOption)))
            return usageError(QStringLiteral("--listen needs an IP address of this machine"));
        auto tcp = std::make_unique<TcpEndpoint>();
        if (!tcp->listen(address, quint16(port), &error)) {
            printLine(QStringLiteral("ksw560m-sim: %1").arg(error), stderr);
            return 1;
        }
        endpoint = std::move(tcp);
    } else {
        auto device = std::make_unique<DeviceEndpoint>();
        if (!device->open(parser.value(deviceOption), &error)) {
            printLine(QStringLiteral("ksw560m-sim: %1").arg(error), stderr);
            return 1;
        }
        endpoint = std::move(device);
    }

    // Declared after the model, the endpoint and the clock because it keeps references to all
    // three; it is destroyed before them.
    LineServer server(model, *endpoint, clock);
    server.setFast(parser.isSet(fastOption));
    server.setTrace(parser.isSet(traceOption));
    server.setTraceLine(parser.isSet(traceLineOption));

    // Remembers a failed line separately, because a further exit() or quit() before the loop
    // returns replaces the exit code: after exit(1) and then quit(), rc is 0 but the program still
    // ends with 1.
    int status = 0;
    QObject::connect(&server, &LineServer::lineGone, &app, [] {
        printLine(QStringLiteral("ksw560m-sim: the line went away"), stderr);
        QCoreApplication::exit(0);
    });
    QObject::connect(endpoint.get(), &LineEndpoint::failed, &app, [&status](const QString &reason) {
        printLine(QStringLiteral("ksw560m-sim: %1").arg(reason), stderr);
        status = 1;
        QCoreApplication::exit(1);
    });
#ifdef Q_OS_UNIX
    watchSignals(app, lineControl);
#endif

    // Printed once the endpoint is open and the signals are hooked, so whoever reads this line can
    // open the path or send SIGUSR1 at once. Requests that arrive before exec() wait for the event
    // loop.
    printLine(QStringLiteral("PORT %1").arg(endpoint->path()), stdout);
    const int rc = app.exec();
    endpoint->shutdown();
    // After a drop the link is gone already and remove() merely returns false; after a restore it
    // is there again and has to be cleared away.
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return status != 0 ? status : rc;
}
