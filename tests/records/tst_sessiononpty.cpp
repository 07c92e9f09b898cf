// SPDX-License-Identifier: MIT
#include "childprogram.h"
#include "datamap.h"
#include "language.h"
#include "linerecordmodel.h"
#include "mainform.h"
#include "pollcycle.h"
#include "pollreading.h"
#include "records.h"
#include "servicesession.h"
#include "systemserialport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The session log of the whole tool on a real serial port, a pty served by
// the ksw560m-sim program: every row holds values the program sent, as its
// trace shows them.
class TestSessionOnPty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void rowsHoldWhatTheSimulatorSent();

private:
    ChildProgram m_sim;
    std::unique_ptr<MainForm> m_form;
    int m_endRequests = 0;
};

void TestSessionOnPty::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestSessionOnPty::cleanup()
{
    // The form goes first, so that the tool lets go of the pty while the simulator still serves
    // it.
    m_form.reset();
    m_sim.stop();
    QCOMPARE(m_endRequests, 0);
}

void TestSessionOnPty::rowsHoldWhatTheSimulatorSent()
{
    const QString pty = m_sim.startSimulator({QStringLiteral("--pty"), QStringLiteral("--trace")});
    QVERIFY2(!pty.isEmpty(), "the simulator did not start");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_form = std::make_unique<MainForm>(std::make_unique<SystemSerialPort>(QStringList{pty}),
                                        Session{language::kChinese, false, [this] { ++m_endRequests; }});
    SessionRecords &session = m_form->service().records().session();
    session.setEnabled(true);
    session.setBaseFolder(dir.path());
    int ticks = 0;
    connect(&m_form->service().poll(), &PollCycle::readingTaken, this,
            [&ticks](const PollReading &r) { ticks += r.complete() ? 1 : 0; });
    m_form->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 4, 20000);
    // The line monitor keeps each frame's bytes and no more: its ring holds
    // 20,000 frames, and a frame that held on to the port's read chunk
    // (kilobytes) would take hundreds of megabytes in a long visit.
    const LineRecordModel &frames = m_form->service().records().lineRecords();
    QVERIFY(frames.rowCount() > 0);
    for (int row = 0; row < frames.rowCount(); ++row) {
        const QByteArray &bytes = frames.record(row).bytes;
        QVERIFY2(
            bytes.capacity() <= bytes.size() + 64,
            qPrintable(QStringLiteral("row %1: %2 bytes in %3").arg(row).arg(bytes.size()).arg(bytes.capacity())));
    }
    const QString csv = QDir(session.currentSessionFolder()).filePath(QStringLiteral("session.csv"));
    m_form.reset(); // no tick after the rows are read

    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList rows = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.value(0), SessionRecords::sessionHeader());
    rows.removeFirst();
    QVERIFY(rows.size() >= 4);

    // The replies the program sent, by length, in the order sent.
    QMap<int, QList<QByteArray>> sent;
    const QRegularExpression tx(QStringLiteral("^\\d+ TX ([0-9A-Fa-f ]+)$"));
    for (const QString &line : QString::fromLatin1(m_sim.output()).split(u'\n')) {
        const QRegularExpressionMatch m = tx.match(line.trimmed());
        if (m.hasMatch()) {
            const QByteArray bytes = QByteArray::fromHex(m.captured(1).remove(u' ').toLatin1());
            sent[int(bytes.size())] << bytes;
        }
    }

    // Each part of a row (voltages, delays, status and version) is what one
    // reply of its block said, no earlier reply than the row before used.
    struct Part
    {
        int length;
        int firstColumn, lastColumn;
    };
    const Part parts[] = {{datamap::kMeasurementBlock.replyLength, 1, 8},
                          {datamap::kDelayBlock.replyLength, 9, 11},
                          {datamap::kStatusBlock.replyLength, 12, 25}};
    const auto rowFrom = [](int length, const QByteArray &bytes) {
        PollReading r;
        r.measurementGood = r.delayGood = r.statusGood = true;
        if (length == datamap::kMeasurementBlock.replyLength)
            r.measurement = datamap::decodeMeasurement(bytes);
        else if (length == datamap::kDelayBlock.replyLength)
            r.delay = datamap::decodeDelay(bytes);
        else
            r.status = datamap::decodeStatus(bytes);
        return SessionRecords::sessionRow(QDateTime::currentDateTime(), r);
    };
    QSet<QString> voltages;
    for (const Part &part : parts) {
        const QList<QByteArray> &replies = sent.value(part.length);
        int next = 0;
        for (const QString &row : std::as_const(rows)) {
            const QString wanted = row.section(u',', part.firstColumn, part.lastColumn);
            while (next < replies.size()
                   && rowFrom(part.length, replies[next]).section(u',', part.firstColumn, part.lastColumn) != wanted)
                ++next;
            QVERIFY2(next < replies.size(), qPrintable(QStringLiteral("no reply of %1 bytes sent holds %2 of row %3")
                                                           .arg(part.length)
                                                           .arg(wanted, row)));
            if (part.firstColumn == 1)
                voltages << wanted;
        }
    }
    QVERIFY2(voltages.size() > 1, "the simulator's voltages did not move: the rows show little");
}

QTEST_MAIN(TestSessionOnPty)
#include "tst_sessiononpty.moc"
