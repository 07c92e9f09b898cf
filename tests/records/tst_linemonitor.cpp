// SPDX-License-Identifier: MIT
#include "awaitlink.h"
#include "controllerlink.h"
#include "controllermodel.h"
#include "datamap.h"
#include "filesizelimit.h"
#include "linemonitorwindow.h"
#include "linerecordmodel.h"
#include "modalanswerer.h"
#include "requestframe.h"
#include "scopedtimezone.h"
#include "simulatedport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;
using V = frameverdict::Verdict;

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(frameverdict::Verdict)

// The line monitor's record of what went over the line, fed by a real link
// talking to the simulated controller.
class TestLineMonitor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void commandInsideAReadAddsNoSilence();
    void floodKeepsItsStartAndTrueCount();
    void echoDiffersAtAnyByte_data();
    void echoDiffersAtAnyByte();
    void ringKeepsTheLastFrames_data();
    void ringKeepsTheLastFrames();
    void timeColumnIsLocalTime_data();
    void timeColumnIsLocalTime();
    void openMonitorShowsFramesWhenTheLineRests();
    void tableFollowsOrStaysPut_data();
    void tableFollowsOrStaysPut();
    void pauseKeepsCountingAndResetClears();
    void savesWhatTheFilterShows();
    void saveThatFailsLosesNothing_data();
    void saveThatFailsLosesNothing();

private:
    std::unique_ptr<SimulatedPort> m_port;
    std::unique_ptr<ControllerLink> m_link;
    std::unique_ptr<LineRecordModel> m_model;
};

void TestLineMonitor::init()
{
    m_port = std::make_unique<SimulatedPort>();
    m_port->model().setFrozen(true);
    QVERIFY(m_port->Open(1));
    QVERIFY(m_port->Configure(QStringLiteral("9600,n,8,2")));
    m_link = std::make_unique<ControllerLink>(*m_port);
    m_model = std::make_unique<LineRecordModel>();
    connect(m_link.get(), &ControllerLink::lineEvent, m_model.get(), &LineRecordModel::add);
}

void TestLineMonitor::cleanup()
{
    m_link.reset();
    m_port.reset();
    m_model.reset();
}

// A megabyte dropped as leftover: the record keeps its first bytes and the
// count that came, not a 16-bit remainder of it.
void TestLineMonitor::floodKeepsItsStartAndTrueCount()
{
    LineEvent e;
    e.type = LineEvent::Type::LeftoverDropped;
    e.bytes = QByteArray(1024 * 1024, '\x5A');
    e.received = int(e.bytes.size());
    m_model->add(e);
    m_model->flush();
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->record(0).bytes.size(), LineRecordModel::kMaxRecordBytes);
    QCOMPARE(m_model->data(m_model->index(0, LineRecordModel::LengthColumn)).toString(), QStringLiteral("1048576"));
    const QString bytes = m_model->data(m_model->index(0, LineRecordModel::BytesColumn)).toString();
    QVERIFY(bytes.startsWith(QStringLiteral("5A 5A")));
    QVERIFY(bytes.endsWith(QStringLiteral(" …")));
    QCOMPARE(m_model->rowText(0).split(u'\t').value(LineRecordModel::LengthColumn), QStringLiteral("1048576"));
}

void TestLineMonitor::verdicts_data()
{
    QTest::addColumn<bool>("coil");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");    // length column of the answer's row
    QTest::addColumn<bool>("hasBytes"); // the answer's bytes are in its row

    QTest::newRow("block good") << false << Fault::None << V::Good << "良好" << 24 << true;
    QTest::newRow("block CRC wrong") << false << Fault::BadCrc << V::CrcWrong << "CRC 错误" << 24 << true;
    QTest::newRow("block CRC swapped") << false << Fault::SwappedCrc << V::CrcSwapped << "CRC 字节为标准 Modbus 顺序"
                                       << 24 << true;
    QTest::newRow("block short") << false << Fault::Short << V::WrongLength << "长度错误 23 / 24" << 23 << false;
    QTest::newRow("block long") << false << Fault::Long << V::WrongLength << "长度错误 25 / 24" << 25 << false;
    QTest::newRow("block silent") << false << Fault::Silent << V::Silent << "窗口内无数据" << 0 << false;
    QTest::newRow("echo confirmed") << true << Fault::None << V::EchoConfirmed << "已确认" << 8 << true;
    QTest::newRow("echo differs") << true << Fault::WrongEcho << V::EchoDiffers << "第 7 字节不同" << 8 << true;
    QTest::newRow("echo short") << true << Fault::Short << V::EchoWrongLength << "长度错误 7 / 8" << 7 << true;
    QTest::newRow("echo silent") << true << Fault::Silent << V::EchoSilent << "窗口内无数据" << 0 << false;
}

void TestLineMonitor::verdicts()
{
    QFETCH(bool, coil);
    QFETCH(Fault, fault);
    QFETCH(V, verdict);
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, hasBytes);
    if (fault != Fault::None)
        m_port->model().addFault(fault, coil ? Kind::Coil : Kind::Block0, 1);
    if (coil)
        awaitlink::run(*m_link, ControllerLink::Request::coilCommand(datamap::kCoilCloseSource1));
    else
        awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));

    // The request, then the answer: nothing else for one exchange.
    QCOMPARE(m_model->rowCount(), 2);
    const LineRecordModel::Record &request = m_model->record(0);
    QCOMPARE(request.kind, LineRecordModel::Kind::Request);
    QCOMPARE(request.bytes, m_port->requests().last().bytes);
    QCOMPARE(m_model->data(m_model->index(0, LineRecordModel::VerdictColumn)).toString(),
             coil ? QStringLiteral("写线圈 2000") : QStringLiteral("读数据块 0"));

    const LineRecordModel::Record &answer = m_model->record(1);
    QCOMPARE(answer.kind, coil ? LineRecordModel::Kind::Echo : LineRecordModel::Kind::Reply);
    QCOMPARE(answer.verdict, verdict);
    QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::VerdictColumn)).toString(), text);
    QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::LengthColumn)).toString(), QString::number(length));
    if (hasBytes)
        QCOMPARE(m_model->data(m_model->index(1, LineRecordModel::BytesColumn)).toString(),
                 LineFrameText::hex(m_port->replies().last().bytes));
    // The time is when the answer's last byte came, well inside the window
    // (the simulated controller answers within some 40 ms), not the window's
    // end; a window in which nothing came has no time.
    const QString since = m_model->data(m_model->index(1, LineRecordModel::SinceRequestColumn)).toString();
    if (frameverdict::isSilent(verdict)) {
        QCOMPARE(answer.sinceRequestMs, -1);
        QCOMPARE(since, QString());
    } else {
        QVERIFY2(answer.sinceRequestMs >= 0 && answer.sinceRequestMs < 200, qPrintable(since));
        QCOMPARE(since, QString::number(answer.sinceRequestMs));
    }

    const LineRecordModel::Counters c = m_model->counters();
    QCOMPARE(c.requests, 1);
    QCOMPARE(c.good, frameverdict::isGood(verdict) ? 1 : 0);
    QCOMPARE(c.silent, frameverdict::isSilent(verdict) ? 1 : 0);
    QCOMPARE(c.bad, frameverdict::isBad(verdict) ? 1 : 0);
}

void TestLineMonitor::commandInsideAReadAddsNoSilence()
{
    // A switch command asked for while a poll read waits is queued after it:
    // the read's window runs to its end and takes its reply, then the
    // command goes out and its echo confirms it. No leftover, no silence.
    QTimer::singleShot(15, m_link.get(),
                       [this] { m_link->submit(ControllerLink::Request::coilCommand(datamap::kCoilAutomatic)); });
    QList<LineEvent> events;
    connect(m_link.get(), &ControllerLink::lineEvent, this, [&events](const LineEvent &e) { events << e; });
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QTRY_VERIFY(!m_link->busy());

    QStringList rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows << m_model->data(m_model->index(i, LineRecordModel::VerdictColumn)).toString();
    QCOMPARE(rows, (QStringList{"读数据块 0", "良好", "写线圈 2002", "已确认"}));
    QCOMPARE(m_model->record(1).bytes, m_port->replies().first().bytes);
    QCOMPARE(m_model->counters().silent, 0);
    // The read's own reply, timed from its own request.
    const auto reply = std::find_if(events.cbegin(), events.cend(),
                                    [](const LineEvent &e) { return e.type == LineEvent::Type::Reply; });
    QVERIFY(reply != events.cend());
    QVERIFY(!reply->displaced);
    QVERIFY(reply->sinceRequestMs > 0);
}

void TestLineMonitor::echoDiffersAtAnyByte_data()
{
    QTest::addColumn<int>("k");
    for (int k : {0, 3, 6})
        QTest::addRow("byte %d", k) << k;
}

void TestLineMonitor::echoDiffersAtAnyByte()
{
    // The simulator spoils only the last byte of an echo; the link reports
    // any other byte the same way.
    QFETCH(int, k);
    LineEvent e;
    e.type = LineEvent::Type::Echo;
    e.verdict = LineEvent::Verdict::EchoDiffers;
    e.expected = 8;
    e.received = 8;
    e.differsAt = k;
    e.bytes = RequestFrame::coilCommand(2000).encode();
    e.bytes[k] = char(e.bytes[k] ^ 0x40);
    m_model->add(e);
    QCOMPARE(m_model->data(m_model->index(0, LineRecordModel::VerdictColumn)).toString(),
             QStringLiteral("第 %1 字节不同").arg(k));
}

void TestLineMonitor::ringKeepsTheLastFrames_data()
{
    QTest::addColumn<bool>("batched");
    QTest::addColumn<int>("seenBefore");
    QTest::newRow("each as it comes") << false << 0;
    QTest::newRow("in one batch") << true << 0;
    // The batch drops frames the view saw, then frames it never saw.
    QTest::newRow("batch drops seen and unseen") << true << 3;
}

void TestLineMonitor::ringKeepsTheLastFrames()
{
    QFETCH(bool, batched);
    QFETCH(int, seenBefore);
    // The tester checks the whole model at each change: only for the batches.
    std::unique_ptr<QAbstractItemModelTester> tester;
    if (batched)
        tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    LineEvent e;
    e.type = LineEvent::Type::RequestGoingOut;
    // Past the ring's size by five: the oldest thousand went at once, at the frame that found it full.
    const int total = LineRecordModel::kRingSize + 5;
    const int kept = total - LineRecordModel::kDropAtOnce;
    int i = 0;
    for (; i < seenBefore; ++i) {
        e.bytes = QByteArray::number(i);
        m_model->add(e);
    }
    m_model->setBatched(batched);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counters(m_model.get(), &LineRecordModel::countersChanged);
    for (; i < total; ++i) {
        e.bytes = QByteArray::number(i);
        m_model->add(e);
    }
    if (batched) {
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(m_model->rowCount(), seenBefore);
        // Requests alone (no answer awaited here) go out at the longest wait, all at once.
        QTRY_COMPARE_WITH_TIMEOUT(inserted.size(), 1, LineRecordModel::kLongestWaitMs + 1000);
        QCOMPARE(counters.size(), 1);
    }
    QCOMPARE(m_model->rowCount(), kept);
    QVERIFY(kept >= LineRecordModel::kCapacity);
    QCOMPARE(m_model->record(0).bytes, QByteArray::number(total - kept));
    QCOMPARE(m_model->record(kept - 1).bytes, QByteArray::number(total - 1));
    QCOMPARE(m_model->counters().requests, total);
}

// The time column shows the local time to the millisecond, the same as the
// whole conversion would give, in zones with daylight saving and odd offsets,
// across a change of the clocks, within one second and back to an earlier one.
void TestLineMonitor::timeColumnIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata");
    QTest::newRow("Chatham") << QByteArray("Pacific/Chatham");
}

void TestLineMonitor::timeColumnIsLocalTime()
{
#ifndef Q_OS_UNIX
    QSKIP("the time zone is set through TZ here");
#endif
    QFETCH(QByteArray, zone);
    const ScopedTimeZone inZone(zone);
    // 2026-03-29 01:00:00 UTC: the clocks in Berlin go from 02:00 to 03:00.
    const qint64 change = Q_INT64_C(1774746000000);
    const QList<qint64> times{change - 1001,
                              change - 1,
                              change,
                              change + 1,
                              change + 999,
                              change + 1000,
                              change - 1,
                              0,
                              999,
                              -1,
                              -1000,
                              -1001,
                              Q_INT64_C(1797228000123)};
    for (const qint64 ms : times)
        QCOMPARE(m_model->timeText(ms), QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The open window takes the frames of exchanges that follow each other (a
// poll tick's) in one batch once the line rests: all of them appear, in
// order, together with the counters of that moment.
void TestLineMonitor::openMonitorShowsFramesWhenTheLineRests()
{
    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModelTester tester(window.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto *counters = window.findChild<QLabel *>(QStringLiteral("Monitor_Counters"));
    QVERIFY(counters);
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    m_port->model().addFault(Fault::Silent, Kind::Block2, 1);
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kDelayBlock));
    awaitlink::run(*m_link, ControllerLink::Request::coilCommand(datamap::kCoilManual));

    // Bytes and times line up in a monospaced font.
    QVERIFY(QFontInfo(window.table()->font()).fixedPitch());
    QAbstractItemModel *shown = window.table()->model();
    QSignalSpy batches(shown, &QAbstractItemModel::rowsInserted);
    QCOMPARE(shown->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown->rowCount(), 6, 3000);
    QTest::qWait(2 * LineRecordModel::kRestMs);
    QCOMPARE(batches.size(), 1);
    const QStringList verdicts{QStringLiteral("读数据块 0"),
                               QStringLiteral("良好"),
                               QStringLiteral("读数据块 2"),
                               QStringLiteral("窗口内无数据"),
                               LineFrameText::request(m_port->requests().last().bytes),
                               QStringLiteral("已确认")};
    for (int row = 0; row < verdicts.size(); ++row)
        QCOMPARE(shown->index(row, LineRecordModel::VerdictColumn).data().toString(), verdicts[row]);
    QCOMPARE(counters->text(), QStringLiteral("请求 3　良好 2　错误 0　无应答 1"));

    // Closed, the frames are announced as they come again.
    window.close();
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QCOMPARE(m_model->rowCount(), 8);
}

void TestLineMonitor::tableFollowsOrStaysPut_data()
{
    QTest::addColumn<int>("before");  // frames in the ring when the window opens
    QTest::addColumn<int>("pagesUp"); // pages the user scrolls up, 0 following
    QTest::newRow("following") << 200 << 0;
    QTest::newRow("scrolled away") << 200 << 2;
    QTest::newRow("fewer than a screen") << 3 << 0;
    // The handle is long and shortens with each new frame.
    QTest::newRow("a little more than a screen") << 30 << 0;
    // The ring holds kCapacity frames and more: no frame goes yet.
    QTest::newRow("ring at its least, following") << LineRecordModel::kCapacity << 0;
    // The ring is full: its oldest thousand frames go at the top with the first frames that come.
    QTest::newRow("full ring, following") << LineRecordModel::kRingSize - 2 << 0;
    QTest::newRow("full ring, scrolled away") << LineRecordModel::kRingSize - 2 << 2;
}

// New frames: the table shows the newest when it follows, keeps the same
// frames on screen when the user scrolled up, and what is on screen (moved,
// not repainted) is what a full repaint would show.
void TestLineMonitor::tableFollowsOrStaysPut()
{
    QFETCH(int, before);
    QFETCH(int, pagesUp);
    LineEvent e;
    e.type = LineEvent::Type::RequestGoingOut;
    int n = 0;
    const auto addFrames = [&](int count) {
        for (int i = 0; i < count; ++i, ++n) {
            e.bytes = QByteArray::number(n);
            m_model->add(e);
        }
    };
    addFrames(before);
    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *table = window.table();
    QScrollBar *bar = table->verticalScrollBar();
    for (int i = 0; i < pagesUp; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QTest::qWait(50);
    const auto frameAt = [table](int y) {
        return table->indexAt(QPoint(1, y)).siblingAtColumn(LineRecordModel::BytesColumn).data().toString();
    };
    const QString topBefore = frameAt(1);
    // What is in the window's backing store (moved pixels and the scroll bar's
    // partial repaints included) against a fresh paint of the table.
    const auto screenIsFresh = [&window, table] {
        const QRect area(table->mapTo(&window, QPoint(0, 0)), table->size());
        const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().copy(area);
        const QImage fresh = window.grab().toImage().copy(area);
        return onScreen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
    };

    for (int second = 0; second < 3; ++second) {
        addFrames(3);
        m_model->flush();
        QTest::qWait(50);
        QVERIFY(screenIsFresh());
    }
    const QString newest = LineFrameText::hex(QByteArray::number(n - 1));
    const int lastVisible = table->rowAt(table->viewport()->height() - 1);
    if (pagesUp == 0) {
        QCOMPARE(frameAt(table->rowViewportPosition(table->model()->rowCount() - 1) + 1), newest);
        QVERIFY(lastVisible == -1 || lastVisible == table->model()->rowCount() - 1);
    } else {
        QCOMPARE(frameAt(1), topBefore);
        QVERIFY(bar->value() < bar->maximum());
    }
    // The filter and a reset still show what they should.
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("Monitor_Filter"));
    filter->setCurrentIndex(LineMonitorWindow::Problems);
    emit filter->activated(LineMonitorWindow::Problems);
    QCOMPARE(table->model()->rowCount(), 0);
    filter->setCurrentIndex(LineMonitorWindow::Requests);
    emit filter->activated(LineMonitorWindow::Requests);
    QCOMPARE(table->model()->rowCount(), m_model->rowCount());
    QTest::qWait(50);
    QVERIFY(screenIsFresh());
    m_model->reset();
    addFrames(2);
    m_model->flush();
    QCOMPARE(table->model()->rowCount(), 2);
    QTest::qWait(50);
    QVERIFY(screenIsFresh());
}

void TestLineMonitor::pauseKeepsCountingAndResetClears()
{
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QCOMPARE(m_model->rowCount(), 2);
    m_model->setPaused(true);
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->counters().requests, 2);
    QCOMPARE(m_model->counters().good, 2);
    m_model->setPaused(false);
    m_model->reset();
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->counters().requests, 0);
    QCOMPARE(m_model->counters().good, 0);
}

void TestLineMonitor::savesWhatTheFilterShows()
{
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    m_port->model().addFault(Fault::SwappedCrc, Kind::Block2, 1);
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kDelayBlock));
    m_port->model().addFault(Fault::Silent, Kind::Coil, 1);
    awaitlink::run(*m_link, ControllerLink::Request::coilCommand(datamap::kCoilManual));

    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("Monitor_Filter"));
    QVERIFY(filter);
    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.txt"));
    QVERIFY(window.saveTo(all));
    filter->setCurrentIndex(LineMonitorWindow::Problems);
    emit filter->activated(LineMonitorWindow::Problems);
    const QString problems = dir.filePath(QStringLiteral("problems.txt"));
    QVERIFY(window.saveTo(problems));

    const auto lines = [](const QString &path) {
        QFile f(path);
        // Read as text: a text file ends its lines with CR LF on Windows.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList allLines = lines(all);
    QCOMPARE(allLines.size(), 1 + 6);
    QCOMPARE(allLines.first(), LineRecordModel::headerText());
    QVERIFY(allLines[1].contains(QStringLiteral("\tout\t8\t读数据块 0\t01 03 00 00")));
    const QStringList problemLines = lines(problems);
    QCOMPARE(problemLines.size(), 1 + 2);
    QCOMPARE(problemLines[1].section(QLatin1Char('\t'), 4, 4), QStringLiteral("CRC 字节为标准 Modbus 顺序"));
    QCOMPARE(problemLines[2].section(QLatin1Char('\t'), 4, 4), QStringLiteral("窗口内无数据"));
    window.close();
}

// A save that cannot be written says so, naming the file, and leaves nothing
// half-written: a file already there keeps what it had.
void TestLineMonitor::saveThatFailsLosesNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("folder missing") << QStringLiteral("folder");
    QTest::newRow("a folder in the file's place") << QStringLiteral("directory");
    QTest::newRow("disk full, file there") << QStringLiteral("full");
}

void TestLineMonitor::saveThatFailsLosesNothing()
{
    QFETCH(QString, situation);
    awaitlink::run(*m_link, ControllerLink::Request::blockRead(datamap::kMeasurementBlock));
    LineMonitorWindow window(*m_model, nullptr);
    window.open();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("frames.txt"));
    const QByteArray earlier = "an earlier trace that must stay\n";
    if (situation == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("missing/frames.txt"));
    } else if (situation == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("frames.txt")));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    ModalAnswerer answerer;
    {
#ifdef Q_OS_UNIX
        std::optional<FileSizeLimit> limit;
        if (situation == QLatin1String("full"))
            limit.emplace(16);
#else
        if (situation == QLatin1String("full"))
            QSKIP("needs a file size limit");
#endif
        QVERIFY(!window.saveTo(path));
    }
    QCOMPARE(answerer.ids(), QStringList{"MonitorSaveFail"});
    QVERIFY(answerer.seen().first().text.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (situation == QLatin1String("full")) {
        QVERIFY(answerer.seen().first().text.contains(QStringLiteral("磁盘已满，或文件不能再变大。")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
    }
    // The frames are still there to save elsewhere.
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(window.saveTo(dir.filePath(QStringLiteral("elsewhere.txt"))));
}

QTEST_MAIN(TestLineMonitor)
#include "tst_linemonitor.moc"
