// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

#include <QList>
#include <QWidget>

#include <array>

class QComboBox;
class VoltageHistory;

// The painted plot of the trend: the four voltages of each source in a pane
// of its own against time, with the voltage limits as dashed lines.
class TrendPlot : public QWidget
{
    Q_OBJECT
public:
    TrendPlot(VoltageHistory &history, QWidget *parent = nullptr);
    void setSpanSeconds(int seconds);
    int spanSeconds() const { return m_spanSeconds; }
    // The end of the time axis; by default now.
    void setEndMs(qint64 ms) { m_endMs = ms; }

    // The time axis: its step for a span (at most six steps in it, each a
    // step a clock is read in: 10 s, 1 min, 2 min, 15 min, 1 h, 4 h, ...),
    // its ticks between two times, on round local times, and a tick's label.
    static int timeStepSeconds(qint64 spanMs);
    static QList<qint64> timeTicks(qint64 startMs, qint64 endMs);
    static QString timeLabel(qint64 ms, qint64 spanMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPane(class QPainter &p, const QRect &area, const std::array<int, 4> &series, const QString &title,
                   qint64 endMs);

    VoltageHistory &m_history;
    int m_spanSeconds = 600;
    qint64 m_endMs = -1;
};

// Tools → Trend: the plot and the choice of its span, 1 minute to 24 hours.
class TrendWindow : public ToolWindow
{
    Q_OBJECT
public:
    TrendWindow(VoltageHistory &history, QWidget *mainWindow);
    TrendPlot *plot() const { return m_plot; }
    static QList<int> spans();
    // Shows the given span (one of spans()) as if chosen, without keeping it.
    void showSpan(int seconds);

protected:
    void showEvent(QShowEvent *event) override;

private:
    VoltageHistory &m_history;
    TrendPlot *m_plot = nullptr;
    QComboBox *m_span = nullptr;
};
