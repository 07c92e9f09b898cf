// SPDX-License-Identifier: MIT
// ksw560m-timerprobe: how late Qt's timers fire on this system, for
// docs/windows.md (under Wine precise timers end late or never). For each
// kind of timer and each way of waiting it starts a 400 ms single shot and
// prints when it fired, or "never" after 3 s:
//   exec        a QEventLoop runs until the timer fires
//   wait-more   processEvents(WaitForMoreEvents) in a loop, as the tool's
//               reply windows wait
//   nested      the wait-more loop inside the slot of another timer (as the
//               link's exchanges run inside the poll timer's slot)
// Then 200 one-shots of 2 ms in a row, each started when the one before
// fired (as the simulated line paces its bytes), timed in total.
// With --gui the same runs in a QApplication with a window shown (the
// platform plugin's event dispatcher, as in the tool).
// On Windows it also times the multimedia timer (timeSetEvent) that Qt's
// event dispatcher uses for precise timers, on its own.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <atomic>
#include <mmsystem.h>
#endif

namespace {

qint64 fireAfter(Qt::TimerType type, bool waitMore);

qint64 fireAfterNested(Qt::TimerType type)
{
    qint64 at = -2;
    QTimer outer;
    outer.setSingleShot(true);
    QObject::connect(&outer, &QTimer::timeout, [&] { at = fireAfter(type, true); });
    outer.start(10);
    QElapsedTimer clock;
    clock.start();
    while (at == -2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return at;
}

qint64 fireAfter(Qt::TimerType type, bool waitMore)
{
    QElapsedTimer clock;
    clock.start();
    qint64 at = -1;
    QTimer t;
    t.setTimerType(type);
    t.setSingleShot(true);
    QObject::connect(&t, &QTimer::timeout, [&] { at = clock.elapsed(); });
    t.start(400);
    if (waitMore) {
        while (at < 0 && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    } else {
        QEventLoop loop;
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer::singleShot(3000, Qt::CoarseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return at;
}

qint64 shortShotsMs(Qt::TimerType type)
{
    QElapsedTimer clock;
    clock.start();
    int left = 200;
    QTimer t;
    t.setTimerType(type);
    t.setSingleShot(true);
    t.setInterval(2);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (--left > 0)
            t.start();
    });
    t.start();
    while (left > 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return left > 0 ? -1 : clock.elapsed();
}

#ifdef Q_OS_WIN
std::atomic<qint64> g_fired{-1};
QElapsedTimer g_clock;
void CALLBACK onMultimediaTimer(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    g_fired = g_clock.elapsed();
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "--gui") == 0;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QLabel> window;
    if (gui) {
        app = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QLabel>(QStringLiteral("timers"));
        window->show();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const struct
    {
        const char *name;
        Qt::TimerType type;
    } kinds[] = {{"precise", Qt::PreciseTimer}, {"coarse", Qt::CoarseTimer}};
    for (const auto &k : kinds) {
        for (bool waitMore : {false, true}) {
            const qint64 at = fireAfter(k.type, waitMore);
            if (at < 0)
                std::printf("%-8s %-10s never\n", k.name, waitMore ? "wait-more" : "exec");
            else
                std::printf("%-8s %-10s %lld ms\n", k.name, waitMore ? "wait-more" : "exec", at);
            std::fflush(stdout);
        }
    }
    for (const auto &k : kinds) {
        const qint64 at = fireAfterNested(k.type);
        if (at < 0)
            std::printf("%-8s %-10s never\n", k.name, "nested");
        else
            std::printf("%-8s %-10s %lld ms\n", k.name, "nested", static_cast<long long>(at));
        std::fflush(stdout);
    }
    for (const auto &k : kinds) {
        const qint64 ms = shortShotsMs(k.type);
        std::printf("%-8s 200 x 2 ms  %s%lld ms\n", k.name, ms < 0 ? "unfinished after " : "",
                    ms < 0 ? 10000LL : static_cast<long long>(ms));
        std::fflush(stdout);
    }
#ifdef Q_OS_WIN
    g_clock.start();
    const MMRESULT id = ::timeSetEvent(400, 1, onMultimediaTimer, 0, TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    ::Sleep(1000);
    std::printf("timeSetEvent           %s%lld ms\n", id ? "" : "(refused) ", static_cast<long long>(g_fired.load()));
    if (id)
        ::timeKillEvent(id);
#endif
    return 0;
}
