// SPDX-License-Identifier: MIT
// How long the service report takes to write: the records of a long visit
// made up in memory (voltages every second, status changes, a parameter read
// and write), then ServiceReport::collect and writePdf, timed apart, several
// times. Run by bench/report.sh; prints one line per session length.
//
//   ksw560m-report-bench [--runs N] [--out FOLDER] [--language zh|en]
//
// The PDFs stay in FOLDER when it is given (report-1h.pdf, ...): the user
// guide's picture of page 1 comes from there.

#include "cjkfont.h"
#include "language.h"
#include "records.h"
#include "servicereport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// A visit of `hours`: one reading a second, source I failing for a minute
// every `hours * 6` minutes (with the switch over and back), one parameter
// read and one parameter write.
void fill(Records &records, double hours)
{
    const qint64 seconds = qint64(hours * 3600);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - seconds * 1000;
    datamap::ParameterBlock p;
    p.Abnormal1Delay = 5;
    p.Abnormal2Delay = 5;
    p.StopDelay = 90;
    p.OverVoltage = 264;
    p.UnderVoltage = 172;
    p.AcSystem = 1;
    p.Priority = 3;
    records.onParametersRead(ControllerLink::Outcome::Good, p);
    datamap::CorrectionBlock corrections;
    corrections.value = {221, 219, 220, 222, 220, 218};
    corrections.decoded = datamap::CorrectionBlock::FieldCount;
    records.onCorrectionsRead(corrections);
    records.onRegisterWritten(datamap::kRegStopDelay, QStringLiteral("60"), ControllerLink::Outcome::Good);
    records.onWriteFinished();
    for (qint64 s = 0; s < seconds; ++s) {
        PollReading r;
        r.measurementGood = r.delayGood = r.statusGood = true;
        r.measurement.decoded = datamap::MeasurementBlock::FieldCount;
        const bool outage = (s % 600) < 60 && s > 600;
        for (int i = 0; i < datamap::MeasurementBlock::FieldCount; ++i)
            r.measurement.value[size_t(i)] = (outage && (i == 0 || (i >= 2 && i <= 4))) ? 0 : 228 + int(s % 5);
        r.status.Source1State = outage ? 0 : 1;
        r.status.Source2State = 1;
        r.status.Switch1State = outage ? 1 : 0;
        r.status.Switch2State = outage ? 0 : 1;
        r.status.Priority = 3;
        r.status.SoftwareVersion = 12;
        // The events get the time they are added; the trend gets its own.
        records.events().addReading(r);
        VoltageHistory::Sample sample;
        sample.ms = start + s * 1000;
        for (int i = 0; i < 8; ++i)
            sample.volts[size_t(i)] = qint16(r.measurement.value[size_t(i)]);
        records.voltages().addSample(sample);
        if (s == seconds - 1) {
            // The last tick is the live one, as the poll hands it over.
            r.delay.Normal1Delay = 10;
            r.delay.Normal2Delay = 10;
            r.delay.StartDelay = 5;
            records.onReading(r);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    cjkfont::install();
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("runs per case"), QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder for the PDFs"), QStringLiteral("FOLDER")});
    parser.addOption(
        {QStringLiteral("language"), QStringLiteral("zh or en"), QStringLiteral("LANGUAGE"), QStringLiteral("zh")});
    parser.process(app);
    const bool english = parser.value(QStringLiteral("language")) == QLatin1String("en");
    language::apply(english ? language::kEnglish : language::kChinese);
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    QTemporaryDir temp;
    const QString out = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out")) : temp.path();

    std::printf(
        "session | events | collect ms (trend picture included), median of %d | writePdf ms, median of %d | PDF kB\n",
        runs, runs);
    for (double hours : {1.0, 8.0, 24.0}) {
        Records records;
        records.session().setEnabled(false);
        fill(records, hours);
        QList<double> collectMs, writeMs;
        qint64 bytes = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            ServiceReportData data = ServiceReport::collect(records, QStringLiteral("COM1"));
            collectMs << t.nsecsElapsed() / 1e6;
            data.site = english ? QStringLiteral("Pumping station North") : QStringLiteral("北区泵站");
            data.tag = QStringLiteral("ATS-7");
            data.engineer = english ? QStringLiteral("L. Wang") : QStringLiteral("王工");
            data.comment = english ? QStringLiteral("Annual transfer test.") : QStringLiteral("年度转换试验。");
            t.restart();
            QString error;
            const QString path = QStringLiteral("%1/report-%2h.pdf").arg(out).arg(hours);
            if (!ServiceReport::writePdf(data, path, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            writeMs << t.nsecsElapsed() / 1e6;
            bytes = QFileInfo(path).size();
        }
        std::printf("%g h | %d | %.0f | %.0f | %lld\n", hours, records.events().count(), median(collectMs),
                    median(writeMs), bytes / 1024);
        std::fflush(stdout);
    }
    return 0;
}
