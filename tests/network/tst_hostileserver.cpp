// SPDX-License-Identifier: MIT
// The whole tool behind a device server that floods or storms (our own, in
// tests/support, in front of ksw560m-sim --tcp on loopback): its memory stays
// within 10 MB of what it uses on a good line, the window keeps answering,
// every session row holds what the controller served, a flood is told as a
// lost line, and the line comes back once the server behaves.
#include "childprogram.h"
#include "datamap.h"
#include "hostileserver.h"
#include "language.h"
#include "linerecovery.h"
#include "mainform.h"
#include "networkfixture.h"
#include "pollcycle.h"
#include "pollreading.h"
#include "records.h"
#include "servicesession.h"
#include "sessionrecords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define KSW560M_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KSW560M_ADDRESS_SANITIZER
#endif
#endif

using Mode = HostileServer::Mode;
Q_DECLARE_METATYPE(Mode)

namespace {
// CPU time of this process (the tool and the server together), ms.
qint64 cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Resident memory of this process in kB.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Samples the window's state every 10 ms: the longest gap between two
// paints of a widget asked to repaint each time, and the peak of resident
// memory.
class Watch : public QWidget
{
public:
    Watch()
    {
        resize(40, 20);
        show();
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] {
            m_peakKb = std::max(m_peakKb, residentKb());
            update();
        });
        m_tick.start();
    }
    void restart()
    {
        m_peakKb = residentKb();
        m_longestGapMs = 0;
        m_sincePaint.start();
    }
    qint64 peakKb() const { return m_peakKb; }
    qint64 longestGapMs() const { return std::max(m_longestGapMs, m_sincePaint.elapsed()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_sincePaint.isValid())
            m_longestGapMs = std::max(m_longestGapMs, m_sincePaint.restart());
    }

private:
    QTimer m_tick;
    QElapsedTimer m_sincePaint;
    qint64 m_peakKb = 0;
    qint64 m_longestGapMs = 0;
};
} // namespace

class TestHostileServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void floodsAndStorms_data();
    void floodsAndStorms();

private:
    ChildProgram m_sim;
    std::unique_ptr<MainForm> m_form;
};

void TestHostileServer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestHostileServer::cleanup()
{
    m_form.reset();
    m_sim.stop();
    language::apply(language::kChinese);
}

void TestHostileServer::floodsAndStorms_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<bool>("lost"); // the flood is told as a lost line

    QTest::newRow("raw TCP, flood of 64 KiB chunks") << Mode::RawFlood << false << true;
    QTest::newRow("raw TCP, a megabyte after every fifth reply") << Mode::MegabyteReplies << false << true;
    QTest::newRow("RFC 2217, IAC IAC without end") << Mode::IacPairs << true << true;
    QTest::newRow("RFC 2217, a subnegotiation without end") << Mode::EndlessSub << true << true;
    QTest::newRow("RFC 2217, DO/WILL storm, nothing read") << Mode::OptionStorm << true << true;
    QTest::newRow("RFC 2217, a megabyte after every fifth reply") << Mode::MegabyteReplies << true << true;
}

void TestHostileServer::floodsAndStorms()
{
    QFETCH(Mode, mode);
    QFETCH(bool, rfc2217);
    QFETCH(bool, lost);
    constexpr int kMisbehaveMs = 4000;

    const quint16 simPort = networkfixture::freeLoopbackPort();
    QVERIFY(!networkfixture::startTcpSimulator(m_sim, simPort).isEmpty());
    HostileServer server(mode, rfc2217, simPort);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_form = networkfixture::toolOn(server.url(), language::kEnglish, false);
    SessionRecords &session = m_form->service().records().session();
    session.setEnabled(true);
    session.setBaseFolder(dir.path());
    int goodTicks = 0;
    connect(&m_form->service().poll(), &PollCycle::readingTaken, this,
            [&goodTicks](const PollReading &r) { goodTicks += r.complete() ? 1 : 0; });
    int lostTold = 0;
    int backTold = 0;
    connect(&m_form->service().lineRecovery(), &LineRecovery::lineLost, this, [&lostTold] { ++lostTold; });
    connect(&m_form->service().lineRecovery(), &LineRecovery::lineBack, this, [&backTold] { ++backTold; });
    m_form->show();
    Watch watch;

    // A good line first: the tool's usual peak.
    watch.restart();
    QTRY_VERIFY_WITH_TIMEOUT(goodTicks >= 3, 15000);
    const qint64 usualKb = watch.peakKb();
    QCOMPARE(lostTold, 0);

    watch.restart();
    const qint64 cpuBefore = cpuMs();
    server.misbehaveFor(kMisbehaveMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kMisbehaveMs)
        QTest::qWait(20);
    const qint64 stormPeakKb = watch.peakKb();
    const qint64 stormGapMs = watch.longestGapMs();
    const qint64 cpuPercent = (cpuMs() - cpuBefore) * 100 / std::max<qint64>(1, t.elapsed());
    QVERIFY(server.floodBytes() > 0);

    // The server behaves again: the line is back and the poll shows the
    // controller's values.
    const int ticksBefore = goodTicks;
    QTRY_VERIFY_WITH_TIMEOUT(goodTicks >= ticksBefore + 2, 15000);
    if (lost) {
        // Told once: a server that floods again at once is taken back only
        // after a quiet second. One that floods now and then (a megabyte
        // with every fifth reply) is told again after such a second.
        QVERIFY(lostTold >= 1);
        QVERIFY2(lostTold <= 2, qPrintable(QString::number(lostTold)));
        QCOMPARE(backTold, lostTold);
        QVERIFY(!m_form->service().lineRecovery().lost());
        // Retried at most once a second (the first connection, then one per
        // retry).
        QVERIFY2(server.connections() <= 2 + kMisbehaveMs / 1000, qPrintable(QString::number(server.connections())));
    } else {
        QCOMPARE(lostTold, 0);
    }
    qInfo("memory: usual peak %lld kB, under the storm %lld kB (+%lld kB); CPU (tool and server) %lld %%; "
          "longest gap between paints %lld ms; %lld bytes flooded; %d connections; line lost %d times",
          usualKb, stormPeakKb, stormPeakKb - usualKb, cpuPercent, stormGapMs, server.floodBytes(),
          server.connections(), lostTold);
    // Under AddressSanitizer freed memory stays in its quarantine (up to
    // 256 MB) before it is used again, so resident memory there says nothing
    // of what the tool keeps; the plain build checks the bound.
#ifndef KSW560M_ADDRESS_SANITIZER
    QVERIFY2(stormPeakKb < usualKb + 10 * 1024, "memory grew by more than 10 MB");
#endif
    // 100 ms, and a few tens more for a loaded machine.
    QVERIFY2(stormGapMs < 150, qPrintable(QStringLiteral("no paint for %1 ms").arg(stormGapMs)));

    // Every row holds what the controller served (frozen: one set of values).
    const QString csv = QDir(session.currentSessionFolder()).filePath(QStringLiteral("session.csv"));
    m_form.reset();
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList rows = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(rows.size() >= 6);
    rows.removeFirst();
    PollReading served;
    served.measurementGood = served.delayGood = served.statusGood = true;
    const QRegularExpression tx(QStringLiteral("^\\d+ TX ([0-9A-Fa-f ]+)$"));
    for (const QString &line : QString::fromLatin1(m_sim.output()).split(u'\n')) {
        const QRegularExpressionMatch m = tx.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QByteArray bytes = QByteArray::fromHex(m.captured(1).remove(u' ').toLatin1());
        if (bytes.size() == datamap::kMeasurementBlock.replyLength)
            served.measurement = datamap::decodeMeasurement(bytes);
        else if (bytes.size() == datamap::kDelayBlock.replyLength)
            served.delay = datamap::decodeDelay(bytes);
        else if (bytes.size() == datamap::kStatusBlock.replyLength)
            served.status = datamap::decodeStatus(bytes);
    }
    const QString wanted = SessionRecords::sessionRow(QDateTime::currentDateTime(), served).section(u',', 1, 25);
    for (const QString &row : std::as_const(rows))
        QCOMPARE(row.section(u',', 1, 25), wanted);
}

QTEST_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
