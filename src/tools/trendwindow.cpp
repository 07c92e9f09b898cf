// SPDX-License-Identifier: MIT
#include "trendwindow.h"

#include "voltagehistory.h"

#include "toolsettings.h"
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

// Draws the recent supply voltages as two stacked panes over one time axis, in a window with a box
// to choose the time span. TrendWindow restores the span from the settings, passes it to the
// TrendPlot and asks for a repaint when the history changes while the window is visible. Each
// repaint reads the history afresh: paintEvent() fixes the end time, and paintPane() finds the
// samples in the span, derives a voltage scale from them and the limits, and draws grid, limit
// lines and curves. Nothing is cached between repaints.
const QColor kSeriesColours[4] = {QColor(0x20, 0x20, 0x20), QColor(0xC8, 0x9A, 0x00), QColor(0x00, 0x90, 0x30),
                                  QColor(0xC0, 0x10, 0x10)};
// Has the form ToolWindow::settingsKey() builds from the object name, so the span sits beside the
// window's saved place. If the object name changes, this has to change with it.
const QString kSpanKey = QStringLiteral("tools/Trend_Window/span");

// Rounds range / ticks up to 1, 2, 5 or 10 times a power of ten. A range of 230 with 5 ticks gives
// raw 46 and magnitude 10, and 5 * 10 is the first value that reaches it, so the step is 50. The
// result is at least 1, which keeps the loops that add it from standing still.
int niceStep(double range, int ticks)
{
    const double raw = std::max(1.0, range / ticks);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw)
            return std::max(1, int(m * magnitude));
    return std::max(1, int(10 * magnitude));
}

} // namespace

TrendPlot::TrendPlot(VoltageHistory &history, QWidget *parent)
    : QWidget(parent)
    , m_history(history)
{
    setObjectName(QStringLiteral("Trend_Plot"));
    setMinimumSize(400, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TrendPlot::setSpanSeconds(int seconds)
{
    // The lower bound also keeps the start of the span before its end, which the division in
    // paintPane() relies on.
    m_spanSeconds = std::clamp(seconds, 60, 24 * 3600);
    update();
}

// Picks the smallest step that covers the span in at most six steps. Ten minutes need at least 100
// s, which gives 120 s; a day needs 14400 s and gets exactly that. Spans beyond six days fall
// through to the last step, one day.
int TrendPlot::timeStepSeconds(qint64 spanMs)
{
    // Steps a clock is read in, so that every tick falls on a round time.
    static constexpr int steps[] = {10,   15,   20,   30,   60,    120,   300,   600,   900,
                                    1200, 1800, 3600, 7200, 10800, 14400, 21600, 43200, 86400};
    for (const int step : steps)
        if (spanMs <= qint64(step) * 1000 * 6)
            return step;
    return steps[std::size(steps) - 1];
}

QList<qint64> TrendPlot::timeTicks(qint64 startMs, qint64 endMs)
{
    QList<qint64> ticks;
    if (endMs <= startMs)
        return ticks;
    const qint64 stepMs = qint64(timeStepSeconds(endMs - startMs)) * 1000;
    // Round in local time: an hour's tick at the full hour where the zone is
    // half an hour off UTC too.
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc()) * 1000;
    const qint64 local = startMs + offsetMs;
    // Rounds the local start up to a multiple of the step, then takes the offset off again to
    // return to UTC. At UTC+5:30 with hourly steps, a start at 10:20 local time gives a first tick
    // at 11:00 local, which is 05:30 UTC. A start already on a multiple is itself a tick.
    qint64 t = (local / stepMs + (local % stepMs != 0 ? 1 : 0)) * stepMs - offsetMs;
    for (; t <= endMs; t += stepMs)
        ticks.append(t);
    return ticks;
}

QString TrendPlot::timeLabel(qint64 ms, qint64 spanMs)
{
    // Seconds are shown only while ticks can fall between full minutes. That holds for steps up to
    // 30 s, so for spans up to three minutes; a five-minute span has 60 s steps and shows hours
    // and minutes.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(timeStepSeconds(spanMs) < 60 ? QStringLiteral("HH:mm:ss")
                                                                                    : QStringLiteral("HH:mm"));
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A negative m_endMs means the plot ends at the present moment. The clock is read once for
    // both panes, so that their time axes agree.
    const qint64 endMs = m_endMs >= 0 ? m_endMs : QDateTime::currentMSecsSinceEpoch();
    const int legendHeight = fontMetrics().height() + 6;
    const QRect all = rect().adjusted(0, 0, 0, -legendHeight);
    const int half = all.height() / 2;
    using M = datamap::MeasurementBlock;
    // The position in each list selects the colour and the legend name: closing voltage first,
    // then phases A, B and C. All three orders have to stay the same. The lower pane takes the odd
    // pixel when the height does not halve evenly.
    paintPane(p, QRect(all.left(), all.top(), all.width(), half), {M::CloseVoltage1, M::Ua1, M::Ub1, M::Uc1},
              tr("I路电源"), endMs);
    paintPane(p, QRect(all.left(), all.top() + half, all.width(), all.height() - half),
              {M::CloseVoltage2, M::Ua2, M::Ub2, M::Uc2}, tr("II路电源"), endMs);

    // Legend: the four series of each pane, and the limit lines.
    const QStringList names{tr("合闸电压"), tr("A相"), tr("B相"), tr("C相")};
    int x = 60;
    const int y = height() - legendHeight / 2;
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(kSeriesColours[i], 2));
        p.drawLine(x, y, x + 18, y);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(x + 22, y + fontMetrics().ascent() / 2 - 1, names[i]);
        // The text starts 22 pixels in, so 30 plus its width leaves 8 pixels before the next
        // stroke, whatever the language.
        x += 30 + fontMetrics().horizontalAdvance(names[i]);
    }
    const QString limits = tr("- - 过压 / 欠压限值");
    p.setPen(QPen(QColor(0x60, 0x60, 0xD0), 1, Qt::DashLine));
    p.drawLine(x, y, x + 18, y);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(x + 22, y + fontMetrics().ascent() / 2 - 1, limits);
}

void TrendPlot::paintPane(QPainter &p, const QRect &area, const std::array<int, 4> &series, const QString &title,
                          qint64 endMs)
{
    const QFontMetrics fm = fontMetrics();
    // The margins hold the voltage labels on the left, the title above and the time labels below.
    // A pane left with under 10 pixels either way is not drawn at all.
    const QRect plot = area.adjusted(56, fm.height() + 6, -12, -fm.height() - 8);
    if (plot.width() < 10 || plot.height() < 10)
        return;
    const qint64 startMs = endMs - qint64(m_spanSeconds) * 1000;

    // Samples in the span: the ring is in time order.
    int first = 0;
    // Binary search for the first sample not older than the start. If there is none, `first`
    // equals the size and the loops over the samples do nothing.
    int lo = 0, hi = m_history.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_history.at(mid).ms < startMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    first = lo;
    int vMin = INT_MAX, vMax = INT_MIN;
    for (int i = first; i < m_history.size(); ++i) {
        for (int s : series) {
            vMin = std::min<int>(vMin, m_history.at(i).volts[size_t(s)]);
            vMax = std::max<int>(vMax, m_history.at(i).volts[size_t(s)]);
        }
    }
    const std::optional<int> over = m_history.overVoltage();
    const std::optional<int> under = m_history.underVoltage();
    // The limits take part in the scale, so their lines stay inside the pane even when the
    // voltages are far from them.
    for (const std::optional<int> &limit : {over, under}) {
        if (limit) {
            vMin = std::min(vMin, *limit);
            vMax = std::max(vMax, *limit);
        }
    }
    // Only true when there was neither a sample nor a limit; an empty pane then shows 0 to 250 V.
    if (vMin > vMax) {
        vMin = 0;
        vMax = 250;
    }
    const int step = niceStep(std::max(10, vMax - vMin), 5);
    // Widens the scale to whole steps: 213 to 253 V gives a step of 10 and a scale of 210 to 260.
    // A constant 230 V gives a step of 2 and both ends at 230, so the top is raised to 232;
    // otherwise yOf() would divide by zero.
    vMin = int(std::floor(double(vMin) / step)) * step;
    vMax = int(std::ceil(double(vMax) / step)) * step;
    if (vMax == vMin)
        vMax = vMin + step;
    const auto yOf = [&](double v) { return plot.bottom() - (v - vMin) * plot.height() / double(vMax - vMin); };
    const auto xOf = [&](qint64 ms) {
        return plot.left() + double(ms - startMs) * plot.width() / double(endMs - startMs);
    };

    const QColor text = palette().color(QPalette::WindowText);
    p.setPen(text);
    p.drawText(plot.left(), area.top() + fm.ascent() + 2, title + QStringLiteral(" (V)"));

    // Grid and axes.
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    for (int v = vMin; v <= vMax; v += step)
        p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
    const QList<qint64> ticks = timeTicks(startMs, endMs);
    for (const qint64 t : ticks)
        p.drawLine(QPointF(xOf(t), plot.top()), QPointF(xOf(t), plot.bottom()));
    p.setPen(text);
    p.drawRect(plot);
    for (int v = vMin; v <= vMax; v += step) {
        const QString label = QString::number(v);
        p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), yOf(v) + fm.ascent() / 2.0 - 1), label);
    }
    for (const qint64 t : ticks) {
        // Centred under its tick; a label that would reach under the voltage
        // labels left of the plot, or past the pane, is left out.
        const QString label = timeLabel(t, endMs - startMs);
        const double left = xOf(t) - fm.horizontalAdvance(label) / 2.0;
        // The same test drops labels on both sides, but their grid lines are still drawn.
        if (left < plot.left() - 2 || left + fm.horizontalAdvance(label) > area.right())
            continue;
        p.drawText(QPointF(left, plot.bottom() + fm.ascent() + 3), label);
    }

    // Limits.
    p.setPen(QPen(QColor(0x60, 0x60, 0xD0), 1, Qt::DashLine));
    if (over)
        p.drawLine(QPointF(plot.left(), yOf(*over)), QPointF(plot.right(), yOf(*over)));
    if (under)
        p.drawLine(QPointF(plot.left(), yOf(*under)), QPointF(plot.right(), yOf(*under)));

    // Series: one vertical stroke per pixel column from the lowest to the
    // highest value in it, so a day of samples costs as much as the width.
    p.save();
    // Leaves the frame's left and top edges uncovered and cuts off anything outside the time span.
    // The restore() at the end lifts the clip again.
    p.setClipRect(plot.adjusted(1, 1, 0, 0));
    for (int k = 0; k < 4; ++k) {
        const int s = series[size_t(k)];
        QPainterPath path;
        int column = INT_MIN;
        double cMin = 0, cMax = 0;
        bool started = false;
        qint64 lastMs = 0;
        // Adds a finished column to the path: a line from the previous column to this one's lowest
        // value, then up to its highest. A column with a single value needs no upward stroke.
        const auto flush = [&](int col) {
            if (!started) {
                path.moveTo(col, cMin);
                started = true;
            } else {
                path.lineTo(col, cMin);
            }
            if (cMax != cMin)
                path.lineTo(col, cMax);
        };
        for (int i = first; i < m_history.size(); ++i) {
            const VoltageHistory::Sample &sample = m_history.at(i);
            const int col = int(xOf(sample.ms));
            const double y = yOf(sample.volts[size_t(s)]);
            // A pause inside one pixel column cannot be seen, so it does not count: with a day
            // across 750 pixels, a column covers about 115 s.
            if (started && sample.ms - lastMs > 5000 && col != column) {
                // A gap of more than a few ticks: the line breaks.
                flush(column);
                path.moveTo(col, y);
                column = col;
                cMin = cMax = y;
                lastMs = sample.ms;
                continue;
            }
            lastMs = sample.ms;
            if (col != column) {
                if (column != INT_MIN)
                    flush(column);
                column = col;
                cMin = cMax = y;
            } else {
                cMin = std::max(cMin, y); // lower on screen is a smaller value
                cMax = std::min(cMax, y);
            }
        }
        // The loop adds a column only when the next one begins, so the last one is still pending
        // here. INT_MIN means there was no sample.
        if (column != INT_MIN)
            flush(column);
        p.setPen(QPen(kSeriesColours[k], 1.5));
        p.drawPath(path);
    }
    p.restore();
}

// In seconds, ascending. These values are the box's item data and what findData() looks up, so a
// saved span that is taken off this list is no longer found.
QList<int> TrendWindow::spans()
{
    return {60, 2 * 60, 5 * 60, 10 * 60, 30 * 60, 3600, 2 * 3600, 6 * 3600, 12 * 3600, 24 * 3600};
}

TrendWindow::TrendWindow(VoltageHistory &history, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Trend_Window"), mainWindow, QSize(820, 560))
    , m_history(history)
{
    setWindowTitle(tr("趋势"));
    m_plot = new TrendPlot(history, this);
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("Trend_Span"));
    for (int s : spans()) {
        const QString text = s < 3600 ? tr("%n 分钟", nullptr, s / 60) : tr("%n 小时", nullptr, s / 3600);
        m_span->addItem(text, s);
    }
    const int saved = toolSettings().value(kSpanKey, 600).toInt();
    // findData() gives -1 for a value not on the list, which becomes entry 0, one minute. The plot
    // then takes its span from the box, not from the saved number, so the two agree.
    m_span->setCurrentIndex(std::max(0, m_span->findData(saved)));
    m_plot->setSpanSeconds(m_span->currentData().toInt());
    // activated() comes only from the user's choice, not from setCurrentIndex(), so neither
    // restoring the span nor showSpan() writes to the settings.
    connect(m_span, qOverload<int>(&QComboBox::activated), this, [this] {
        m_plot->setSpanSeconds(m_span->currentData().toInt());
        toolSettings().setValue(kSpanKey, m_plot->spanSeconds());
    });
    auto *label = new QLabel(tr("时间范围"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_span);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_plot, 1);
    // Changes that arrive while the window is hidden cause no repaint; showEvent() makes up for
    // them.
    connect(&m_history, &VoltageHistory::changed, m_plot, [this] {
        if (isVisible())
            m_plot->update();
    });
}

// Selects a span from code, for this time only, without saving it. A value not on the list, such
// as 90, selects one minute.
void TrendWindow::showSpan(int seconds)
{
    m_span->setCurrentIndex(std::max(0, m_span->findData(seconds)));
    m_plot->setSpanSeconds(m_span->currentData().toInt());
}

void TrendWindow::showEvent(QShowEvent *event)
{
    m_plot->update();
    ToolWindow::showEvent(event);
}
