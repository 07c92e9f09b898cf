// SPDX-License-Identifier: MIT
// UUCP lock files as other programs (or someone with write access to the lock
// folder) leave them: which hold the port, which are stale, which are refused
// as no lock at all, and that only a stale one is ever removed.
#include "portguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { Ascii, AsciiPaddedNamed, AsciiNoNewline, Binary, Empty, Garbage, Fifo, Symlink, Folder };
// Dead: a process that has ended. DeadLikeText: one too, whose pid as four
// binary bytes begins like an HDB lock of a small pid ("1\n", "7 ").
enum class Pid { Live, Dead, DeadLikeText };

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Pid)

class TestPortGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lockFiles_data();
    void lockFiles();

private:
    QTemporaryDir m_dir;
    int m_master = -1;
    QString m_device; // /dev/pts/N
    qint64 m_deadPid = 0;
    qint64 m_deadPidLikeText = 0;
};

void TestPortGuard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    portguard::setLockDirectoriesForTest({m_dir.path()});
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(m_master >= 0);
    QVERIFY(::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0);
    m_device = QString::fromLocal8Bit(::ptsname(m_master));
    // The pid of a process that has ended (and been reaped).
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    m_deadPid = child;
    QVERIFY(m_deadPid > 0);
    QVERIFY(::kill(pid_t(m_deadPid), 0) != 0);
    // A digit, then a newline, blank, tab or return, then two zero bytes
    // (little-endian), of no process now.
    for (const int separator : {'\n', ' ', '\t', '\r'}) {
        for (int digit = '1'; digit <= '9' && m_deadPidLikeText == 0; ++digit) {
            const pid_t candidate = pid_t(separator * 256 + digit);
            if (::kill(candidate, 0) != 0 && errno == ESRCH)
                m_deadPidLikeText = candidate;
        }
    }
    QVERIFY(m_deadPidLikeText > 0);
}

void TestPortGuard::cleanupTestCase()
{
    if (m_master >= 0)
        ::close(m_master);
}

void TestPortGuard::lockFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Pid>("pid");
    QTest::addColumn<bool>("old");     // last changed a minute ago
    QTest::addColumn<bool>("held");    // the port counts as in use
    QTest::addColumn<bool>("removed"); // the lock file is gone afterwards

    QTest::newRow("HDB, live pid") << Kind::Ascii << Pid::Live << false << true << false;
    QTest::newRow("HDB padded with name, live pid") << Kind::AsciiPaddedNamed << Pid::Live << true << true << false;
    QTest::newRow("HDB digits without newline, live pid")
        << Kind::AsciiNoNewline << Pid::Live << true << true << false;
    QTest::newRow("binary, live pid") << Kind::Binary << Pid::Live << true << true << false;
    QTest::newRow("HDB, dead pid") << Kind::Ascii << Pid::Dead << false << false << true;
    QTest::newRow("HDB padded with name, dead pid") << Kind::AsciiPaddedNamed << Pid::Dead << false << false << true;
    QTest::newRow("HDB digits without newline, dead pid")
        << Kind::AsciiNoNewline << Pid::Dead << false << false << true;
    QTest::newRow("binary, dead pid") << Kind::Binary << Pid::Dead << false << false << true;
    QTest::newRow("binary, dead pid whose bytes begin like digits")
        << Kind::Binary << Pid::DeadLikeText << false << false << true;
    QTest::newRow("empty, just made") << Kind::Empty << Pid::Dead << false << true << false;
    QTest::newRow("empty, a minute old") << Kind::Empty << Pid::Dead << true << false << false;
    QTest::newRow("garbage, just made") << Kind::Garbage << Pid::Dead << false << true << false;
    QTest::newRow("garbage, a minute old") << Kind::Garbage << Pid::Dead << true << false << false;
    QTest::newRow("FIFO") << Kind::Fifo << Pid::Live << false << false << false;
    QTest::newRow("symlink to a live lock") << Kind::Symlink << Pid::Live << false << false << false;
    QTest::newRow("symlink to a dead lock") << Kind::Symlink << Pid::Dead << false << false << false;
    QTest::newRow("folder") << Kind::Folder << Pid::Dead << false << false << false;
}

void TestPortGuard::lockFiles()
{
    QFETCH(Kind, kind);
    QFETCH(Pid, pid);
    QFETCH(bool, old);
    QFETCH(bool, held);
    QFETCH(bool, removed);

    const qint64 number = pid == Pid::Live ? qint64(::getppid()) : pid == Pid::Dead ? m_deadPid : m_deadPidLikeText;
    // Lock files of devices below /dev/pts are named LCK..pts_N.
    const QString lock = m_dir.filePath(QStringLiteral("LCK..") + m_device.mid(5).replace(u'/', u'_'));
    const QString target = m_dir.filePath(QStringLiteral("elsewhere"));
    const QByteArray lockPath = QFile::encodeName(lock);

    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    };
    switch (kind) {
    case Kind::Ascii:
        write(lock, QByteArray::number(number) + '\n');
        break;
    case Kind::AsciiPaddedNamed:
        write(lock, QByteArray::number(number).rightJustified(10, ' ') + " minicom root\n");
        break;
    case Kind::AsciiNoNewline:
        write(lock, QByteArray::number(number));
        break;
    case Kind::Binary: {
        const qint32 p = qint32(number);
        write(lock, QByteArray(reinterpret_cast<const char *>(&p), 4));
        break;
    }
    case Kind::Empty:
        write(lock, {});
        break;
    case Kind::Garbage:
        write(lock, "garbage\n");
        break;
    case Kind::Fifo:
        QVERIFY(::mkfifo(lockPath.constData(), 0666) == 0);
        break;
    case Kind::Symlink:
        write(target, QByteArray::number(number) + '\n');
        QVERIFY(QFile::link(target, lock));
        break;
    case Kind::Folder:
        QVERIFY(QDir(m_dir.path()).mkdir(QFileInfo(lock).fileName()));
        break;
    }
    if (old) {
        const struct timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        QVERIFY(::utimes(lockPath.constData(), past) == 0);
    }

    QElapsedTimer took;
    took.start();
    const QString why = portguard::inUseBy(m_device);
    QVERIFY2(took.elapsed() < 2000, "the look at the lock file waited");
    QCOMPARE(!why.isEmpty(), held);
    if (held)
        QVERIFY2(why.contains(lock), qPrintable(why));

    struct stat st
    {
    };
    const bool there = ::lstat(lockPath.constData(), &st) == 0;
    QCOMPARE(!there, removed);
    if (kind == Kind::Symlink) {
        QVERIFY(S_ISLNK(st.st_mode));
        QFile t(target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray::number(number) + '\n');
    }

    // Clean up for the next row.
    if (kind == Kind::Folder)
        QDir(lock).removeRecursively();
    else
        ::unlink(lockPath.constData());
    QFile::remove(target);
}

QTEST_GUILESS_MAIN(TestPortGuard)
#include "tst_portguard.moc"
