// SPDX-License-Identifier: MIT
// What the port gives of the bytes a device sends, on a pty: every byte, in
// order, once, however the bytes came (all at once, paced at the line rate,
// while the event loop ran or while it did not) and wherever they wait (the
// port reads ahead by itself only a little; the rest stays in the driver
// until asked for). Whoever looks when told of bytes (bytesArrived) is told
// again of the next byte, and never from within a look. A discard drops
// both; a device that hangs up fails the port once.
#include "portguard.h"
#include "systemserialport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

enum class Pump { EventLoop, None };

struct Chunk
{
    QByteArray bytes;
    int pauseMs = 0; // before it is sent
};
using Chunks = QList<Chunk>;

// `n` bytes counting up from `first`, one chunk a byte, `pauseMs` apart.
Chunks paced(int n, int pauseMs, int first = 0)
{
    Chunks c;
    for (int i = 0; i < n; ++i)
        c.append({QByteArray(1, char(first + i)), i == 0 ? 0 : pauseMs});
    return c;
}

QByteArray counting(int n, int first = 0)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char(first + i);
    return b;
}

} // namespace

Q_DECLARE_METATYPE(Pump)
Q_DECLARE_METATYPE(Chunks)

class TestSystemSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bytesAsSent_data();
    void bytesAsSent();
    void toldAfterEachLook();
    void discardDropsWhatWaits();
    void hangUpFailsOnce();

private:
    void send(const Chunks &chunks, Pump pump);
    // Waits (running the event loop) until `n` bytes wait at the port.
    bool waitFor(qint64 n);

    QTemporaryDir m_locks;
    int m_master = -1;
    SystemSerialPort *m_port = nullptr;
};

void TestSystemSerialPort::initTestCase()
{
    QVERIFY(m_locks.isValid());
    portguard::setLockDirectoriesForTest({m_locks.path()});
}

void TestSystemSerialPort::init()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(m_master >= 0);
    QVERIFY(::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0);
    m_port = new SystemSerialPort({QString::fromLocal8Bit(::ptsname(m_master))});
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QString::fromLatin1(kControllerSettings)));
}

void TestSystemSerialPort::cleanup()
{
    delete m_port;
    m_port = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void TestSystemSerialPort::send(const Chunks &chunks, Pump pump)
{
    for (const Chunk &c : chunks) {
        if (c.pauseMs > 0) {
            if (pump == Pump::EventLoop)
                QTest::qWait(c.pauseMs);
            else
                ::usleep(useconds_t(c.pauseMs) * 1000);
        }
        QCOMPARE(::write(m_master, c.bytes.constData(), size_t(c.bytes.size())), ssize_t(c.bytes.size()));
    }
}

bool TestSystemSerialPort::waitFor(qint64 n)
{
    // The pty hands written bytes on from a kernel worker: a moment passes
    // before the far side sees them.
    QElapsedTimer t;
    t.start();
    while (m_port->BytesWaiting() < n && t.elapsed() < 5000)
        QTest::qWait(5);
    return m_port->BytesWaiting() == n;
}

void TestSystemSerialPort::bytesAsSent_data()
{
    QTest::addColumn<QList<Chunks>>("replies"); // each read whole before the next is sent
    QTest::addColumn<Pump>("pump");             // what runs while the bytes come

    const Chunks reply24 = {{counting(24), 0}};
    QTest::newRow("a reply at once, event loop running") << QList<Chunks>{reply24} << Pump::EventLoop;
    QTest::newRow("a reply at once, no event loop") << QList<Chunks>{reply24} << Pump::None;
    QTest::newRow("paced byte by byte, event loop running") << QList<Chunks>{paced(24, 1)} << Pump::EventLoop;
    QTest::newRow("paced byte by byte, no event loop") << QList<Chunks>{paced(24, 1)} << Pump::None;
    QTest::newRow("in two parts with a pause")
        << QList<Chunks>{{{counting(5), 0}, {counting(19, 5), 30}}} << Pump::EventLoop;
    QTest::newRow("replies one after another")
        << QList<Chunks>{paced(24, 1), {{counting(10, 100), 0}}, paced(15, 1, 200)} << Pump::EventLoop;
    // More than the port reads ahead and more than a frame, less than the
    // driver holds.
    QTest::newRow("a burst of 3000 bytes") << QList<Chunks>{{{counting(3000), 0}}} << Pump::None;
}

void TestSystemSerialPort::bytesAsSent()
{
    QFETCH(QList<Chunks>, replies);
    QFETCH(Pump, pump);

    for (const Chunks &reply : replies) {
        QByteArray expected;
        for (const Chunk &c : reply)
            expected += c.bytes;
        send(reply, pump);
        QVERIFY2(waitFor(expected.size()), qPrintable(QString::number(m_port->BytesWaiting())));
        QCOMPARE(m_port->ReadAll(), expected);
        QCOMPARE(m_port->BytesWaiting(), 0);
    }
}

void TestSystemSerialPort::toldAfterEachLook()
{
    // As the link waits for an echo: it looks whenever it is told, and
    // only then.
    qint64 seen = 0;
    int told = 0;
    int toldWhileLooking = 0;
    bool looking = false;
    connect(m_port, &SerialPort::bytesArrived, this, [&] {
        ++told;
        if (looking) {
            ++toldWhileLooking;
            return;
        }
        looking = true;
        seen = m_port->BytesWaiting();
        looking = false;
    });
    QCOMPARE(m_port->BytesWaiting(), 0);
    send(paced(8, 2), Pump::EventLoop);
    QTRY_COMPARE(seen, 8);
    QCOMPARE(toldWhileLooking, 0);
    QVERIFY(told >= 1);
    QCOMPARE(m_port->ReadAll(), counting(8));
    // And after the bytes were taken, of the next frame.
    send({{counting(3, 9), 0}}, Pump::EventLoop);
    QTRY_COMPARE(seen, 3);
    QCOMPARE(toldWhileLooking, 0);
}

void TestSystemSerialPort::discardDropsWhatWaits()
{
    // Some bytes read ahead into the port, the rest in the driver.
    send(paced(24, 1), Pump::EventLoop);
    QVERIFY(waitFor(24));
    send({{counting(8, 50), 0}}, Pump::EventLoop);
    QTest::qWait(50);
    QVERIFY(m_port->DiscardInput());
    QCOMPARE(m_port->BytesWaiting(), 0);
    QCOMPARE(m_port->ReadAll(), QByteArray());
    // What comes after the discard is there.
    send({{QByteArrayLiteral("\x01\x03"), 0}}, Pump::EventLoop);
    QVERIFY(waitFor(2));
    QCOMPARE(m_port->ReadAll(), QByteArrayLiteral("\x01\x03"));
}

void TestSystemSerialPort::hangUpFailsOnce()
{
    QSignalSpy failed(m_port, &SerialPort::failed);
    send({{counting(3), 0}}, Pump::EventLoop);
    QVERIFY(waitFor(3));
    ::close(m_master);
    m_master = -1;
    QCOMPARE(m_port->BytesWaiting(), -1);
    QCOMPARE(m_port->ReadAll(), QByteArray());
    QVERIFY(!m_port->IsOpen());
    QTRY_COMPARE(failed.count(), 1);
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(TestSystemSerialPort)
#include "tst_systemserialport.moc"
