// SPDX-License-Identifier: MIT
// ksw560m-bench: the service tool driven for bench/run.sh. It goes through
// the start form by itself, runs what the options ask (writes, the parameter
// screen, the line monitor) and prints time marks; the bench reads CPU,
// memory and the line from outside. Not installed: it is no part of the tool.
#include "commandlineports.h"
#include "startup.h"

#include "appicon.h"
#include "controllerlink.h"
#include "correctionwrites.h"
#include "diagnosewindow.h"
#include "frmlanguage.h"
#include "livescreen.h"
#include "mainform.h"
#include "parameterexchange.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "records.h"
#include "serialport.h"
#include "servicesession.h"
#include "sessionrecords.h"
#include "toolsmenu.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// --- Instrumentation for bench/run.sh ---------------------------------------
// Marks go to standard output as "MARK <monotonic ns> <what>": the steady
// clock, on Linux CLOCK_MONOTONIC, the clock of the bench's own time stamps
// (Python's time.monotonic_ns()).
namespace bench {

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void mark(const QString &what, qint64 ns = monotonicNs())
{
    std::printf("MARK %lld %s\n", static_cast<long long>(ns), qPrintable(what));
    std::fflush(stdout);
}

// Runs `then` once, when `widget`'s window is first exposed: on a windowing
// system that is when it has been mapped.
void onFirstExpose(QWidget *widget, std::function<void()> then)
{
    class Watch : public QObject
    {
    public:
        Watch(QWindow *window, std::function<void()> then)
            : QObject(window)
            , m_then(std::move(then))
        {
            window->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *window = static_cast<QWindow *>(watched);
            if (event->type() == QEvent::Expose && window->isExposed() && m_then) {
                const auto then = std::move(m_then);
                m_then = nullptr;
                window->removeEventFilter(this);
                deleteLater();
                then();
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    widget->winId(); // makes the window handle
    new Watch(widget->windowHandle(), std::move(then));
}

// Answers each message box with its accepting button (OK, Retry) as soon as
// it is shown, as a user who always agrees would.
class BoxAnswerer : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                mark(QStringLiteral("box %1").arg(box->objectName()));
                QTimer::singleShot(0, box, [box] {
                    for (QAbstractButton *b : box->buttons()) {
                        if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                            b->click();
                            return;
                        }
                    }
                });
            }
        }
        return false;
    }
};

// The tool's port with the time of every Open recorded, for the probe.
class TimedPort : public SerialPort
{
public:
    explicit TimedPort(std::unique_ptr<SerialPort> inner)
        : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &SerialPort::failed, this, &SerialPort::failed);
        connect(m_inner.get(), &SerialPort::bytesArrived, this, &SerialPort::bytesArrived);
    }
    bool Open(int n) override
    {
        const qint64 t0 = monotonicNs();
        const bool ok = m_inner->Open(n);
        if (m_recording)
            m_opens << QStringLiteral("open COM%1 %2 us %3").arg(n).arg((monotonicNs() - t0) / 1000).arg(ok);
        return ok;
    }
    void Close() override { m_inner->Close(); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    bool Configure(const QString &settings) override { return m_inner->Configure(settings); }
    bool Write(const QByteArray &bytes) override { return m_inner->Write(bytes); }
    qint64 BytesWaiting() override { return m_inner->BytesWaiting(); }
    QByteArray ReadAll() override { return m_inner->ReadAll(); }
    bool DiscardInput() override { return m_inner->DiscardInput(); }
    bool DiscardOutput() override { return m_inner->DiscardOutput(); }
    qint64 outputPending() override { return m_inner->outputPending(); }
    QString deviceName(int n) const override { return m_inner->deviceName(n); }
    QString deviceToolTip(int n) const override { return m_inner->deviceToolTip(n); }
    bool deviceBack(int n) override { return m_inner->deviceBack(n); }

    // Prints the recorded opens and stops recording.
    void report()
    {
        m_recording = false;
        for (const QString &line : std::as_const(m_opens))
            mark(line);
        m_opens.clear();
    }

private:
    std::unique_ptr<SerialPort> m_inner;
    QStringList m_opens;
    bool m_recording = true;
};

struct Options
{
    QString start;  // "zh" or "en": pick it on the start form and press Continue
    QString code;   // typed into the access-code box first
    QString screen; // "parameters": show the parameter screen once the window is up
    QString write;  // "parameters", "corrections" or "race": run that write `writes` times
    int writes = 1;
    bool traceLink = false;   // a mark for every request and every tick of Rxd_Timer
    QString records;          // "on" or "off": write the session records or not
    bool monitor = false;     // open the line monitor once the window is up
    bool allTools = false;    // open every Tools window once the window is up
    bool fullRecords = false; // fill the monitor's ring and the trend's day after the first good tick
    QString diagnose;         // "line" or "scan": Diagnose line or Find the controller, `diagnoseRuns` times
    int diagnoseRuns = 1;
};

// Runs of Tools -> Diagnose line (or its Find the controller), one after the
// other with a second between them, then the program ends.
void runDiagnoses(MainForm *window, const Options &o, int done = 0)
{
    if (done == o.diagnoseRuns) {
        mark(QStringLiteral("diagnoses-done"));
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // Between two poll ticks, as a click most often comes: the run starts at
    // once and the click returns when it is over.
    auto *connection = new QMetaObject::Connection;
    *connection =
        QObject::connect(&window->service().poll(), &PollCycle::tickFinished, window, [window, o, done, connection] {
            QObject::disconnect(*connection);
            delete connection;
            QTimer::singleShot(0, window, [window, o, done] {
                window->tools().openDiagnosis();
                DiagnoseWindow *diagnosis = window->tools().diagnoseWindow();
                mark(QStringLiteral("diagnose-begin %1").arg(o.diagnose));
                if (o.diagnose == u"scan")
                    diagnosis->findController();
                else
                    diagnosis->diagnose();
                mark(QStringLiteral("diagnose-end %1 %2").arg(o.diagnose).arg(diagnosis->sentenceLabel()->text()));
                QTimer::singleShot(1000, window, [window, o, done] { runDiagnoses(window, o, done + 1); });
            });
        });
}

// Correction writes of the first box started at random moments soon after a
// poll request, while its reply may still be coming in, and confirmed at
// once, as automation or a person holding Enter would. Each begins after one
// of the next four poll requests (chosen at random), 0 to 60 ms after it.
void runRaceWrites(MainForm *window, const Options &o, int done = 0)
{
    if (done == o.writes) {
        mark(QStringLiteral("writes-done"));
        std::fflush(nullptr);
        std::_Exit(0);
    }
    static QRandomGenerator random(560);
    auto *skip = new int(random.bounded(4));
    const int delayMs = random.bounded(61);
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(&window->service().link(), &ControllerLink::requestWritten, window,
                                   [window, o, done, skip, delayMs, connection](const QByteArray &bytes) {
                                       if (bytes.size() < 2 || bytes[1] != 3 || (*skip)-- > 0)
                                           return; // not a poll request, or not this one
                                       QObject::disconnect(*connection);
                                       delete connection;
                                       delete skip;
                                       QTimer::singleShot(delayMs, window, [window, o, done, delayMs] {
                                           mark(QStringLiteral("write-begin race %1").arg(delayMs));
                                           window->liveScreen().correctionButton(0)->click();
                                           mark(QStringLiteral("write-end race"));
                                           QTimer::singleShot(
                                               0, window, [window, o, done] { runRaceWrites(window, o, done + 1); });
                                       });
                                   });
}

// The writes of a run, one after the other, then the program ends.
void runWrites(MainForm *window, const Options &o, int done = 0)
{
    if (o.write == u"race") {
        runRaceWrites(window, o, done);
        return;
    }
    if (done == o.writes) {
        mark(QStringLiteral("writes-done"));
        std::fflush(nullptr);
        std::_Exit(0);
    }
    const bool corrections = o.write == u"corrections";
    QPushButton *button =
        corrections ? window->liveScreen().write_correct() : window->parameterScreen().writeCommand();
    const auto go = [window, o, done, button, corrections] {
        mark(QStringLiteral("write-begin %1").arg(o.write));
        // The write runs on the queue; its end is the operation's
        // writeFinished (the box answerer says OK).
        auto *ended = new QMetaObject::Connection;
        const auto end = [window, o, done, ended](bool) {
            QObject::disconnect(*ended);
            delete ended;
            mark(QStringLiteral("write-end %1").arg(o.write));
            QTimer::singleShot(300, window, [window, o, done] { runWrites(window, o, done + 1); });
        };
        if (corrections)
            *ended = QObject::connect(&window->service().correctionWrites(), &CorrectionWrites::writeFinished, window,
                                      end);
        else
            *ended = QObject::connect(&window->service().parameterExchange(), &ParameterExchange::writeFinished,
                                      window, end);
        button->click();
    };
    if (!corrections) {
        go();
        return;
    }
    // Between two poll ticks, as a user's click most often comes.
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(&window->service().poll(), &PollCycle::tickFinished, window, [connection, go] {
        QObject::disconnect(*connection);
        delete connection;
        QTimer::singleShot(0, go);
    });
}

// The records as a long visit leaves them: the line monitor's ring holds its
// 20,000 frames and the trend its day of samples, made of copies of the first good
// tick's frames (as the link reported them) and of its reading. The memory
// and the cost of polling measured from then on are those of a tool whose
// records are full. Each frame has bytes of its own, of the capacity the
// link's had, as frames that came over the line have: a frame that comes
// later takes the place of one like it, where copies sharing one tick's bytes
// would leave memory growing for the two hours the ring takes to turn over.
void fillRecordsAfterFirstTick(MainForm *window)
{
    auto *frames = new QList<LineEvent>;
    auto *taking = new QMetaObject::Connection;
    *taking = QObject::connect(&window->service().link(), &ControllerLink::lineEvent, window,
                               [frames](const LineEvent &event) { frames->append(event); });
    auto *filling = new QMetaObject::Connection;
    *filling = QObject::connect(&window->service().poll(), &PollCycle::readingTaken, window,
                                [window, frames, taking, filling] {
                                    QObject::disconnect(*taking);
                                    QObject::disconnect(*filling);
                                    delete taking;
                                    delete filling;
                                    // The good tick's own frames: from its first request on, the
                                    // events that are frames.
                                    using T = LineEvent::Type;
                                    while (!frames->isEmpty() && frames->first().type != T::RequestGoingOut)
                                        frames->removeFirst();
                                    frames->removeIf([](const LineEvent &e) {
                                        return e.type == T::ReadStarting || e.type == T::WindowClosed;
                                    });
                                    Records &records = window->service().records();
                                    LineRecordModel &ring = records.lineRecords();
                                    int added = 0;
                                    while (added < LineRecordModel::kCapacity && !frames->isEmpty())
                                        for (LineEvent event : std::as_const(*frames)) {
                                            QByteArray own;
                                            own.reserve(event.bytes.capacity());
                                            own.append(event.bytes);
                                            event.bytes = own;
                                            ring.add(event);
                                            ++added;
                                        }
                                    // A day of the tick's reading, a second apart and ending at the
                                    // tick, as a long visit leaves the trend: its ring then holds these
                                    // alone, in time order, and a span shows the samples of its time.
                                    VoltageHistory &trend = records.voltages();
                                    const VoltageHistory::Sample last = trend.at(trend.size() - 1);
                                    for (int i = VoltageHistory::kCapacity - 1; i >= 0; --i) {
                                        VoltageHistory::Sample sample = last;
                                        sample.ms = last.ms - qint64(i) * 1000;
                                        trend.addSample(sample);
                                    }
                                    delete frames;
                                    mark(QStringLiteral("records-full %1 %2").arg(added).arg(trend.size()));
                                });
}

void onMainWindow(MainForm *window, TimedPort *port, const Options &o)
{
    if (o.fullRecords)
        fillRecordsAfterFirstTick(window);
    if (!o.records.isEmpty())
        window->service().records().session().setEnabled(o.records == u"on");
    onFirstExpose(window, [window, port, o] {
        if (o.monitor || o.allTools)
            window->tools().openLineMonitor();
        if (o.allTools) {
            // Every window of the Tools menu; the session folder's asks a
            // file manager to open too, which is not the tool's cost.
            ToolsMenu &tools = window->tools();
            tools.openEvents();
            tools.openTrend();
            tools.openSettings();
            tools.openDiagnosis();
            tools.openCompare();
            tools.openReport();
            tools.openGuide();
            tools.openAbout();
            tools.openLineMonitor(); // on top, as the one being watched
        }
        mark(QStringLiteral("main-mapped"));
        if (port)
            port->report();
        if (o.traceLink) {
            QObject::connect(
                &window->service().link(), &ControllerLink::requestWritten, window, [](const QByteArray &bytes) {
                    mark(QStringLiteral("request %1").arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
                });
            if (auto *rxd = window->service().link().findChild<QTimer *>(QStringLiteral("Rxd_Timer")))
                QObject::connect(rxd, &QTimer::timeout, window, [] { mark(QStringLiteral("rxd-tick")); });
            QObject::connect(&window->service().poll(), &PollCycle::tickFinished, window,
                             [] { mark(QStringLiteral("tick-end")); });
        }
        if (o.screen == u"parameters" || o.write == u"parameters")
            window->findChild<QAction *>(QStringLiteral("Menu_Set_Para"))->trigger();
        if (!o.write.isEmpty())
            QTimer::singleShot(500, window, [window, o] { runWrites(window, o); });
        if (!o.diagnose.isEmpty())
            QTimer::singleShot(1500, window, [window, o] { runDiagnoses(window, o); });
    });
}

// Starts the tool as startup::Main does and goes through the start form.
void startThroughForm(startup::PortFactory makePort, const Options &o)
{
    // Boxes come at start-up (no port) and in the writes; the filter that
    // answers them goes once the window is up when no write is to run, so
    // that it costs the measured polling nothing.
    auto *answerer = new BoxAnswerer(qApp);
    qApp->installEventFilter(answerer);
    auto timed = std::make_shared<TimedPort *>(nullptr);
    startup::PortFactory timedFactory = [makePort = std::move(makePort), timed]() -> std::unique_ptr<SerialPort> {
        auto port = std::make_unique<TimedPort>(makePort());
        *timed = port.get();
        return port;
    };
    startup::Main(timedFactory, [timed, o, answerer](MainForm *window) {
        onMainWindow(window, *timed, o);
        if (o.write.isEmpty())
            onFirstExpose(window, [answerer] { qApp->removeEventFilter(answerer); });
    });
    FrmLanguage *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<FrmLanguage *>(w))
            form = f;
    }
    if (!form) {
        std::fprintf(stderr, "ksw560m-bench: no start form\n");
        std::exit(1);
    }
    onFirstExpose(form, [form, o] {
        mark(QStringLiteral("form-mapped"));
        QTimer::singleShot(0, form, [form, o] {
            (o.start == u"en" ? form->Option2 : form->Option1)->click();
            form->txtPassword->setText(o.code);
            mark(QStringLiteral("continue"));
            form->Command1->click();
        });
    });
}

} // namespace bench
} // namespace

int main(int argc, char *argv[])
{
    const qint64 processStartNs = bench::monotonicNs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ksw560m-bench"));
    QApplication::setWindowIcon(appIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The KSW560M service tool driven for bench/run.sh: it goes through the start form by itself and\n"
        "prints time marks. Without --port it runs a simulated controller of its own as COM1."));
    parser.addHelpOption();
    const QCommandLineOption portOption = commandlineports::option();
    const QCommandLineOption startOption(
        QStringLiteral("start"),
        QStringLiteral("Choose zh (the default) or en on the start form and press Continue."), QStringLiteral("lang"),
        QStringLiteral("zh"));
    const QCommandLineOption codeOption(
        QStringLiteral("code"), QStringLiteral("Type <text> as the access code first."), QStringLiteral("text"));
    const QCommandLineOption screenOption(QStringLiteral("screen"),
                                          QStringLiteral("Show the parameter screen once the window is up."),
                                          QStringLiteral("parameters"));
    const QCommandLineOption writeOption(
        QStringLiteral("write"),
        QStringLiteral("Run the write of the parameters, of all corrections, or of the first "
                       "correction soon after poll requests (race), answer OK, then exit."),
        QStringLiteral("parameters|corrections|race"));
    const QCommandLineOption writesOption(QStringLiteral("writes"), QStringLiteral("How many writes (default 1)."),
                                          QStringLiteral("n"));
    const QCommandLineOption traceLinkOption(QStringLiteral("trace-link"),
                                             QStringLiteral("Mark every request and every reply-timer tick."));
    const QCommandLineOption recordsOption(QStringLiteral("records"),
                                           QStringLiteral("Write the session records (on) or not (off)."),
                                           QStringLiteral("on|off"));
    const QCommandLineOption monitorOption(QStringLiteral("monitor"),
                                           QStringLiteral("Open the line monitor once the window is up."));
    const QCommandLineOption allToolsOption(QStringLiteral("all-tools"),
                                            QStringLiteral("Open every Tools window once the window is up."));
    const QCommandLineOption fullRecordsOption(
        QStringLiteral("full-records"),
        QStringLiteral("After the first good tick, fill the line monitor's ring and the trend's 24 hours with "
                       "copies of its frames and reading."));
    const QCommandLineOption diagnoseOption(
        QStringLiteral("diagnose"),
        QStringLiteral("Run Tools -> Diagnose line (line) or its Find the controller (scan), then exit."),
        QStringLiteral("line|scan"));
    const QCommandLineOption diagnoseRunsOption(QStringLiteral("diagnose-runs"),
                                                QStringLiteral("How many of them (default 1)."), QStringLiteral("n"));
    parser.addOptions({portOption, startOption, codeOption, screenOption, writeOption, writesOption, traceLinkOption,
                       recordsOption, monitorOption, allToolsOption, fullRecordsOption, diagnoseOption,
                       diagnoseRunsOption});
    parser.process(app);

    const QStringList devices = parser.values(portOption);
    if (const QString error = commandlineports::check(devices); !error.isEmpty()) {
        std::fprintf(stderr, "ksw560m-bench: %s\n", qPrintable(error));
        return 2;
    }

    bench::mark(QStringLiteral("process-start"), processStartNs);
    bench::Options o;
    o.start = parser.value(startOption);
    o.code = parser.value(codeOption);
    o.screen = parser.value(screenOption);
    o.write = parser.value(writeOption);
    o.writes = std::max(1, parser.value(writesOption).toInt());
    o.traceLink = parser.isSet(traceLinkOption);
    o.records = parser.value(recordsOption);
    o.monitor = parser.isSet(monitorOption);
    o.allTools = parser.isSet(allToolsOption);
    o.fullRecords = parser.isSet(fullRecordsOption);
    o.diagnose = parser.value(diagnoseOption);
    o.diagnoseRuns = std::max(1, parser.value(diagnoseRunsOption).toInt());
    bench::startThroughForm(commandlineports::factory(devices), o);
    return app.exec();
}
