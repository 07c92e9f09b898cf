// SPDX-License-Identifier: MIT
// ksw560m-timerprobe: when Qt's timers fire here, and when a wait that
// blocks in the event dispatcher comes back after them (docs/windows.md,
// "Waits on Windows"). Each pattern starts a 400 ms single shot and prints
// two figures: when its slot ran and when the wait that was waiting for it
// returned. A wait that has not returned 2 s after the slot ran is woken from
// another thread (the dispatcher's wakeUp()), so a wait that would block for
// ever shows as "woken from outside".
//   wait-more     while (!fired) processEvents(WaitForMoreEvents): the
//                 nested wait of the link's reply windows
//   wait-more+1s  the same with a coarse 1 s timer running besides (as the
//                 tool's clock and poll timers do)
//   wait-more+wake the same, the slot waking the dispatcher after setting
//                 its flag
//   wait-100ms    processEvents(WaitForMoreEvents, 100) in a loop (the
//                 overload with a time limit, which does not block)
//   exec          a QEventLoop that the slot quits
//   queued        a signal from another thread (a queued call) after 400 ms,
//                 waited for with the wait-more loop
// Then 200 one-shots of 2 ms in a row, each started in the slot of the one
// before (as the simulated line paces its bytes), with the wait-more loop:
// "slot" is when the last one fired.
// With --gui the same runs in a QApplication with a window shown (the
// platform plugin's event dispatcher, as in the tool).
// On Windows it also times the multimedia timer (timeSetEvent) that Qt's
// event dispatcher uses for precise timers, on its own.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <mmsystem.h>
#endif

namespace {

constexpr int kShotMs = 400;
constexpr int kRescueAfterMs = 2000;

enum class Wait { More, MoreBesideCoarse, MoreWake, Limited, Exec, Queued };

struct Result
{
    qint64 slotMs = -1;
    qint64 returnedMs = -1;
    bool rescued = false;
};

// Wakes the main thread's dispatcher once `slotMs` is set and the wait has
// not returned kRescueAfterMs later, as long as `done` is false.
class Rescuer : public QThread
{
public:
    Rescuer(QAbstractEventDispatcher *dispatcher, const QElapsedTimer &clock)
        : m_dispatcher(dispatcher)
        , m_clock(clock)
    {
    }
    std::atomic<qint64> slotMs{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> rescued{false};

protected:
    void run() override
    {
        while (!done) {
            QThread::msleep(20);
            const qint64 at = slotMs;
            if (at >= 0 && m_clock.elapsed() > at + kRescueAfterMs && !done) {
                rescued = true;
                m_dispatcher->wakeUp();
            } else if (m_clock.elapsed() > 10000 && !done) {
                m_dispatcher->wakeUp(); // the slot never ran
            }
        }
    }

private:
    QAbstractEventDispatcher *m_dispatcher;
    const QElapsedTimer &m_clock;
};

Result measure(Qt::TimerType type, Wait wait)
{
    QElapsedTimer clock;
    clock.start();
    Rescuer rescuer(QAbstractEventDispatcher::instance(), clock);
    rescuer.start();
    Result r;
    bool fired = false;
    const auto onFire = [&] {
        r.slotMs = clock.elapsed();
        rescuer.slotMs = r.slotMs;
        fired = true;
        if (wait == Wait::MoreWake)
            QAbstractEventDispatcher::instance()->wakeUp();
    };
    QTimer t;
    t.setTimerType(type);
    t.setSingleShot(true);
    QObject::connect(&t, &QTimer::timeout, onFire);
    QTimer beside;
    beside.setTimerType(Qt::CoarseTimer);
    QObject::connect(&beside, &QTimer::timeout, [] {});
    QObject receiver;
    std::unique_ptr<QThread> sender;
    if (wait == Wait::Queued) {
        sender.reset(QThread::create([&] {
            QThread::msleep(kShotMs);
            QMetaObject::invokeMethod(&receiver, onFire, Qt::QueuedConnection);
        }));
        sender->start();
    } else {
        t.start(kShotMs);
    }
    if (wait == Wait::MoreBesideCoarse)
        beside.start(1000);

    switch (wait) {
    case Wait::Exec: {
        QEventLoop loop;
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    }
    case Wait::Limited:
        while (!fired && clock.elapsed() < 12000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        break;
    default:
        while (!fired && clock.elapsed() < 12000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        break;
    }
    r.returnedMs = clock.elapsed();
    rescuer.done = true;
    rescuer.wait();
    if (sender)
        sender->wait();
    r.rescued = rescuer.rescued;
    return r;
}

Result shortShots(Qt::TimerType type)
{
    QElapsedTimer clock;
    clock.start();
    Rescuer rescuer(QAbstractEventDispatcher::instance(), clock);
    rescuer.start();
    Result r;
    int left = 200;
    QTimer t;
    t.setTimerType(type);
    t.setSingleShot(true);
    t.setInterval(2);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (--left > 0) {
            t.start();
        } else {
            r.slotMs = clock.elapsed();
            rescuer.slotMs = r.slotMs;
        }
    });
    t.start();
    while (left > 0 && clock.elapsed() < 12000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.returnedMs = clock.elapsed();
    rescuer.done = true;
    rescuer.wait();
    r.rescued = rescuer.rescued;
    return r;
}

void print(const char *kind, const char *pattern, const Result &r)
{
    std::printf("%-8s %-15s slot %5lld ms, wait returned %5lld ms%s\n", kind, pattern,
                static_cast<long long>(r.slotMs), static_cast<long long>(r.returnedMs),
                r.rescued ? " (woken from outside)" : "");
    std::fflush(stdout);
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
    const struct
    {
        const char *name;
        Wait wait;
    } waits[] = {{"wait-more", Wait::More},
                 {"wait-more+1s", Wait::MoreBesideCoarse},
                 {"wait-more+wake", Wait::MoreWake},
                 {"wait-100ms", Wait::Limited},
                 {"exec", Wait::Exec}};
    for (const auto &k : kinds) {
        for (const auto &w : waits)
            print(k.name, w.name, measure(k.type, w.wait));
    }
    print("thread", "queued", measure(Qt::PreciseTimer, Wait::Queued));
    for (const auto &k : kinds)
        print(k.name, "200 x 2 ms", shortShots(k.type));
#ifdef Q_OS_WIN
    g_clock.start();
    const MMRESULT id = ::timeSetEvent(kShotMs, 1, onMultimediaTimer, 0, TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
    ::Sleep(1000);
    std::printf("timeSetEvent           %s%lld ms\n", id ? "" : "(refused) ", static_cast<long long>(g_fired.load()));
    if (id)
        ::timeKillEvent(id);
#endif
    return 0;
}
