// SPDX-License-Identifier: MIT
#include "scopedtimezone.h"
#include "trendwindow.h"

#include <QDateTime>
#include <QtTest>

// The trend's time axis in every span the window offers: ticks on round
// local times a whole step apart, a handful of them, labelled with the time
// they stand at.
class TestTrend : public QObject
{
    Q_OBJECT
private slots:
    void timeAxisFallsOnRoundTimes_data();
    void timeAxisFallsOnRoundTimes();
};

void TestTrend::timeAxisFallsOnRoundTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("span");
    for (const char *zone : {"UTC0", "Asia/Kolkata", "Asia/Shanghai"})
        for (const int span : TrendWindow::spans())
            QTest::addRow("%s, %d s", zone, span) << QByteArray(zone) << span;
}

void TestTrend::timeAxisFallsOnRoundTimes()
{
#ifndef Q_OS_UNIX
    QSKIP("the time zone is set through TZ here");
#endif
    QFETCH(QByteArray, zone);
    QFETCH(int, span);
    const ScopedTimeZone inZone(zone);

    // 2027-01-02 21:17:43.250 UTC: no round time.
    const qint64 endMs = Q_INT64_C(1798924663250);
    const qint64 startMs = endMs - qint64(span) * 1000;
    const int step = TrendPlot::timeStepSeconds(endMs - startMs);
    const QList<qint64> ticks = TrendPlot::timeTicks(startMs, endMs);
    QVERIFY2(ticks.size() >= 3 && ticks.size() <= 7, qPrintable(QString::number(ticks.size())));
    QVERIFY(ticks.first() >= startMs && ticks.first() < startMs + qint64(step) * 1000);
    QVERIFY(ticks.last() <= endMs);
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ticks[i]);
        QCOMPARE(local.time().msecsSinceStartOfDay() % (qint64(step) * 1000), 0);
        if (i > 0)
            QCOMPARE(ticks[i] - ticks[i - 1], qint64(step) * 1000);
        // The label says the time the tick stands at, to the second where
        // the step is shorter than a minute.
        const QString label = TrendPlot::timeLabel(ticks[i], endMs - startMs);
        QCOMPARE(label, local.toString(step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
        if (step >= 60)
            QCOMPARE(local.time().second(), 0);
    }
}

QTEST_GUILESS_MAIN(TestTrend)
#include "tst_trend.moc"
