// SPDX-License-Identifier: MIT
#include "adapteridentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

#include <vector>

// Taking a lost line back by its path alone: a pseudo-terminal that ended
// is never taken for the one made next with the same number (the system
// hands out the lowest free number at once, to whichever program asks).
class TestAdapterIdentity : public QObject
{
    Q_OBJECT
private slots:
    void endedPtyIsNotTakenBack();
    void ptyBehindALinkComesBackThere();
};

namespace {
struct Pty
{
    int master = -1;
    int slave = -1;
    QString path;
    bool open()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        path = QString::fromLocal8Bit(name);
        return true;
    }
    void close()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        slave = master = -1;
    }
    ~Pty() { close(); }
};
} // namespace

void TestAdapterIdentity::endedPtyIsNotTakenBack()
{
    Pty first;
    QVERIFY(first.open());
    const AdapterIdentity id = AdapterIdentity::of(first.path);
    first.close();
    QCOMPARE(id.locate(), QString());

    // Another program's terminal under the same name.
    std::vector<Pty> others(20);
    bool reused = false;
    for (Pty &other : others) {
        QVERIFY(other.open());
        if (other.path == first.path) {
            reused = true;
            break;
        }
    }
    if (!reused)
        QSKIP("the system gave the number to another program meanwhile");
    QCOMPARE(id.locate(), QString());
}

void TestAdapterIdentity::ptyBehindALinkComesBackThere()
{
    // A link that is pointed at the next terminal (ksw560m-sim --link) is
    // the way a line named by a link comes back.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("line"));
    Pty first;
    QVERIFY(first.open());
    QVERIFY(QFile::link(first.path, link));
    const AdapterIdentity id = AdapterIdentity::of(link);
    first.close();
    QCOMPARE(id.locate(), QString()); // the link dangles
    Pty next;
    QVERIFY(next.open());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(next.path, link));
    QCOMPARE(id.locate(), link);
}

QTEST_GUILESS_MAIN(TestAdapterIdentity)
#include "tst_adapteridentity.moc"
