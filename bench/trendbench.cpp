// SPDX-License-Identifier: MIT
// Tools -> Trend two ways, for the choice between them: the tool's own
// window (painted with QPainter) or the same two panes made of Qt Charts,
// each over the same samples. Built twice from this file, once with
// TREND_WITH_CHARTS, so that the tool's own window is measured without Qt
// Charts loaded. bench/trend.sh starts each and reads the marks.
//
//   ksw560m-trend-bench-ours|-charts --samples N [--span SECONDS] [--screenshot FILE]
//
// Prints "MARK <monotonic ns> mapped" once the window has been painted for
// the first time (the events of that paint done), then waits for the bench
// to end it.

#include "voltagehistory.h"

#ifdef TREND_WITH_CHARTS
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#else
#include "trendwindow.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void mark(const char *what)
{
    std::printf("MARK %lld %s\n", static_cast<long long>(monotonicNs()), what);
    std::fflush(stdout);
}

// Calls `exposed` once the widget's first paint and the events that came with it are done.
class Watch : public QObject
{
public:
    Watch(QWidget *widget, std::function<void()> exposed)
        : QObject(widget)
        , m_exposed(std::move(exposed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_exposed) {
            auto exposed = std::move(m_exposed);
            m_exposed = nullptr;
            QTimer::singleShot(0, exposed);
        }
        return false;
    }

private:
    std::function<void()> m_exposed;
};

// A sample every 2.2 s (the poll's tick) ending now: the eight voltages
// wandering a little around 230 V and the closing voltages.
void fill(VoltageHistory &history, int samples)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < samples; ++i) {
        VoltageHistory::Sample s;
        s.ms = now - qint64(samples - 1 - i) * 2200;
        for (int v = 0; v < 8; ++v)
            s.volts[size_t(v)] = qint16(228 + v % 4 + int(3 * std::sin(i * 0.01 + v)));
        history.addSample(s);
    }
    history.setOverVoltage(264);
    history.setUnderVoltage(187);
}

#ifdef TREND_WITH_CHARTS
// The two panes as charts: four series of one source each, against time,
// with the limits as dashed lines, and the same texts as the tool's.
QChartView *pane(const VoltageHistory &history, int first, const QString &title, int spanSeconds)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("HH:mm"));
    auto *volts = new QValueAxis;
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(volts, Qt::AlignLeft);
    const qint64 end = history.at(history.size() - 1).ms;
    const qint64 start = end - qint64(spanSeconds) * 1000;
    const QStringList names{QStringLiteral("合闸电压"), QStringLiteral("A相"), QStringLiteral("B相"),
                            QStringLiteral("C相")};
    for (int v = first; v < first + 4; ++v) {
        QList<QPointF> points;
        points.reserve(history.size());
        for (int i = 0; i < history.size(); ++i)
            if (history.at(i).ms >= start)
                points.append(QPointF(qreal(history.at(i).ms), history.at(i).volts[size_t(v)]));
        auto *series = new QLineSeries;
        series->setName(names[v - first]);
        series->replace(points);
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(volts);
    }
    for (int limit : {*history.overVoltage(), *history.underVoltage()}) {
        auto *line = new QLineSeries;
        line->append(qreal(start), limit);
        line->append(qreal(end), limit);
        line->setPen(QPen(QColor(0x60, 0x60, 0xD0), 1, Qt::DashLine));
        chart->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(volts);
        for (QLegendMarker *marker : chart->legend()->markers(line))
            marker->setVisible(false);
    }
    time->setRange(QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end));
    volts->setRange(180, 270);
    auto *view = new QChartView(chart);
    return view;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption samplesOption(QStringLiteral("samples"), QStringLiteral("Samples in the trend."),
                                           QStringLiteral("N"), QStringLiteral("273"));
    const QCommandLineOption spanOption(QStringLiteral("span"), QStringLiteral("Span shown, seconds."),
                                        QStringLiteral("SECONDS"), QStringLiteral("600"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Save the window as a PNG once painted, and end."),
                                              QStringLiteral("FILE"));
    parser.addOptions({samplesOption, spanOption, screenshotOption});
    parser.process(app);
    const int samples = std::max(2, parser.value(samplesOption).toInt());
    const int span = parser.value(spanOption).toInt();

    VoltageHistory history;
    fill(history, samples);
#ifdef TREND_WITH_CHARTS
    QWidget window;
    window.resize(820, 560);
    auto *layout = new QVBoxLayout(&window);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("时间范围")));
    auto *spans = new QComboBox;
    for (int s : {60, 2 * 60, 5 * 60, 10 * 60, 30 * 60, 3600, 2 * 3600, 6 * 3600, 12 * 3600, 24 * 3600})
        spans->addItem(s < 3600 ? QStringLiteral("%1 分钟").arg(s / 60) : QStringLiteral("%1 小时").arg(s / 3600), s);
    spans->setCurrentIndex(spans->findData(span));
    top->addWidget(spans);
    top->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(pane(history, 0, QStringLiteral("I路电源"), span), 1);
    layout->addWidget(pane(history, 4, QStringLiteral("II路电源"), span), 1);
    QWidget *plot = &window;
#else
    TrendWindow window(history, nullptr);
    window.showSpan(span);
    QWidget *plot = window.plot();
#endif
    const QString screenshot = parser.value(screenshotOption);
    new Watch(plot, [&window, screenshot] {
        mark("mapped");
        if (!screenshot.isEmpty()) {
            window.grab().save(screenshot);
            QApplication::quit();
        }
    });
#ifdef TREND_WITH_CHARTS
    window.show();
#else
    window.open(); // at its default size, the same as the charts'
#endif
    return app.exec();
}
