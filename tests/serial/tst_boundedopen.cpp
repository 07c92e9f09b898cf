// SPDX-License-Identifier: MIT
// The bound on an open that does not come back (a Windows Bluetooth serial
// port's open waits for the far device): the probe waits no longer than
// SystemSerialPort::kOpenBoundMs for it, and an open that comes back after
// the caller has gone on ends on its own thread.
#include "boundedopen.h"
#include "systemserialport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kBound = SystemSerialPort::kOpenBoundMs;
// A loaded machine may start the thread or wake the caller late.
constexpr int kSlackMs = 500;

// An open held until the test lets it go, then telling it has ended.
struct HeldOpen
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended{false};
};

} // namespace

class TestBoundedOpen : public QObject
{
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void heldOpenIsLeftAtTheBound();
#ifdef Q_OS_UNIX
    void blockingSystemOpenIsLeftAtTheBound();
#endif
};

void TestBoundedOpen::outcomes_data()
{
    QTest::addColumn<int>("takesMs");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("expected");
    // A refusal is not waited out: the probe goes on at once.
    QTest::newRow("opens at once") << 0 << true << true;
    QTest::newRow("refused at once") << 0 << false << false;
    QTest::newRow("opens within the bound") << 300 << true << true;
    QTest::newRow("refused within the bound") << 300 << false << false;
}

void TestBoundedOpen::outcomes()
{
    QFETCH(int, takesMs);
    QFETCH(bool, opens);
    QFETCH(bool, expected);
    QElapsedTimer clock;
    clock.start();
    const bool got = returnsTrueWithin(
        [takesMs, opens] {
            std::this_thread::sleep_for(std::chrono::milliseconds(takesMs));
            return opens;
        },
        kBound);
    const qint64 ms = clock.elapsed();
    QCOMPARE(got, expected);
    QVERIFY2(ms >= takesMs && ms < takesMs + kSlackMs, QByteArray::number(ms));
}

void TestBoundedOpen::heldOpenIsLeftAtTheBound()
{
    auto held = std::make_shared<HeldOpen>();
    QElapsedTimer clock;
    clock.start();
    const bool got = returnsTrueWithin(
        [held] {
            held->released.wait();
            held->ended = true;
            return true; // comes back opened, too late
        },
        kBound);
    const qint64 ms = clock.elapsed();
    QVERIFY(!got);
    QVERIFY2(ms >= kBound - 5 && ms < kBound + kSlackMs, QByteArray::number(ms));

    // It comes back after the caller has gone on: its result has nowhere to
    // go and is dropped, and the thread ends.
    QVERIFY(!held->ended);
    held->release.set_value();
    QTRY_VERIFY(held->ended);
}

#ifdef Q_OS_UNIX
// A real open that blocks in the system: a FIFO's read side waits for a
// writer, as a Bluetooth port's open waits for the far device.
void TestBoundedOpen::blockingSystemOpenIsLeftAtTheBound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = dir.filePath(QStringLiteral("far-device")).toLocal8Bit();
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    auto closed = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer clock;
    clock.start();
    const bool got = returnsTrueWithin(
        [path, closed] {
            const int fd = ::open(path.constData(), O_RDONLY);
            if (fd < 0)
                return false;
            ::close(fd); // what comes back late is closed on its own thread
            *closed = true;
            return true;
        },
        kBound);
    const qint64 ms = clock.elapsed();
    QVERIFY(!got);
    QVERIFY2(ms >= kBound - 5 && ms < kBound + kSlackMs, QByteArray::number(ms));

    // The far device answers: the open comes back and is closed.
    const int writer = ::open(path.constData(), O_WRONLY);
    QVERIFY(writer >= 0);
    QTRY_VERIFY(*closed);
    ::close(writer);
}
#endif

QTEST_GUILESS_MAIN(TestBoundedOpen)
#include "tst_boundedopen.moc"
