// SPDX-License-Identifier: MIT
#include "adapteridentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

#include <vector>

Q_DECLARE_METATYPE(AdapterIdentity)

// Taking a lost line back by its path alone: a pseudo-terminal that ended
// is never taken for the one made next with the same number (the system
// hands out the lowest free number at once, to whichever program asks).
class TestAdapterIdentity : public QObject
{
    Q_OBJECT
private slots:
    void endedPtyIsNotTakenBack();
    void ptyBehindALinkComesBackThere();
    void toolTipNamesTheAdapter_data();
    void toolTipNamesTheAdapter();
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

void TestAdapterIdentity::toolTipNamesTheAdapter_data()
{
    QTest::addColumn<AdapterIdentity>("id");
    QTest::addColumn<QString>("expected");
    AdapterIdentity onBoard;
    onBoard.devicePath = QStringLiteral("/dev/ttyS0");
    onBoard.driver = QStringLiteral("serial"); // not an adapter: nothing but the port
    QTest::newRow("on-board port") << onBoard << QStringLiteral("/dev/ttyS0");

    AdapterIdentity full;
    full.devicePath = QStringLiteral("/dev/ttyUSB0");
    full.hasIds = true;
    full.vendorId = 0x0403;
    full.productId = 0x6001;
    full.manufacturer = QStringLiteral("FTDI");
    full.description = QStringLiteral("FT232R USB UART");
    full.serialNumber = QStringLiteral("A10K3XQZ");
    full.driver = QStringLiteral("ftdi_sio");
    QTest::newRow("USB adapter") << full << QStringLiteral("/dev/ttyUSB0\nFTDI FT232R USB UART\nA10K3XQZ\nftdi_sio");

    AdapterIdentity bare;
    bare.devicePath = QStringLiteral("/dev/ttyACM0");
    bare.hasIds = true;
    bare.vendorId = 0x1a86;
    bare.productId = 0x7523;
    QTest::newRow("adapter that names nothing") << bare << QStringLiteral("/dev/ttyACM0\n1a86 7523");
}

void TestAdapterIdentity::toolTipNamesTheAdapter()
{
    QFETCH(AdapterIdentity, id);
    QFETCH(QString, expected);
    QCOMPARE(id.toolTip(), expected);
}

QTEST_GUILESS_MAIN(TestAdapterIdentity)
#include "tst_adapteridentity.moc"
