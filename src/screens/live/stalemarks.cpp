// SPDX-License-Identifier: MIT
#include "stalemarks.h"

#include "datamap.h"
#include "lamp.h"
#include "livescreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

// Greys out groups of displayed values whose poll block has stopped answering, and restores their
// look on the next good reply. Good replies reset a group's counter and clock as they arrive; the
// end of a tick counts a miss and may mark the group. Marking saves what it changes and unmarking
// restores from that, so the two must alternate.
QColor StaleMarks::mutedText()
{
    return QColor(140, 140, 140);
}

StaleMarks::StaleMarks(LiveScreen &screen, QObject *parent)
    : QObject(parent)
{
    GroupState &m = m_groups[Measurement];
    m.block = datamap::kMeasurementBlock.number;
    for (int i = 0; i < 8; ++i)
        m.texts << screen.voltageLabel(i);

    GroupState &d = m_groups[Delays];
    d.block = datamap::kDelayBlock.number;
    d.texts << screen.Normal1_Delay() << screen.Normal2_Delay() << screen.Start_Delay();

    GroupState &s = m_groups[Status];
    s.block = datamap::kStatusBlock.number;
    s.texts << screen.Label68();
    for (Lamp *lamp : screen.statusLamps())
        s.lamps << lamp;

    // Starts the clocks here so that elapsed() has a defined origin; a block that has not answered
    // yet is timed from construction.
    for (GroupState &g : m_groups)
        g.sinceGood.start();
}

void StaleMarks::onLineEvent(const LineEvent &event)
{
    if (event.type != LineEvent::Type::Reply || event.verdict != LineEvent::Verdict::Good)
        return;
    for (GroupState &g : m_groups) {
        if (g.block != event.block)
            continue;
        g.goodThisTick = true;
        g.ticksWithout = 0;
        g.sinceGood.restart();
        g.lastGood = QDateTime::currentDateTime();
        if (g.stale)
            unmark(g);
    }
}

void StaleMarks::onTickFinished()
{
    for (GroupState &g : m_groups) {
        if (g.goodThisTick)
            g.ticksWithout = 0;
        else
            ++g.ticksWithout;
        g.goodThisTick = false;
        // Both limits must be met: if two ticks without a reply end 2500 ms after the last good
        // one, the group stays unmarked until a tick ends at 3500 ms or later. The stale test
        // keeps mark() from saving the grey look over the real one.
        if (!g.stale && g.ticksWithout >= kStaleAfterTicks && g.sinceGood.elapsed() >= kStaleAfterMs)
            mark(g);
    }
}

void StaleMarks::mark(GroupState &g)
{
    g.stale = true;
    const QString at = QLocale::system().toString(g.lastGood.time(), QStringLiteral("HH:mm:ss"));
    const QString tip = g.lastGood.isValid() ? tr("最后有效回复: %1").arg(at) : tr("尚无有效回复");
    g.saved.clear();
    for (const QPointer<QWidget> &w : std::as_const(g.texts)) {
        if (!w)
            continue;
        // WA_SetPalette tells a palette set on the widget from an inherited one; unmark() needs
        // the difference.
        g.saved.append({w, w->palette(), w->testAttribute(Qt::WA_SetPalette), w->toolTip()});
        QPalette p = w->palette();
        // The Disabled group is left out, so a disabled control keeps its usual colours.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::WindowText, mutedText());
            p.setColor(group, QPalette::Text, mutedText());
        }
        w->setPalette(p);
        w->setToolTip(tip);
    }
    for (const QPointer<Lamp> &lamp : std::as_const(g.lamps)) {
        if (!lamp)
            continue;
        g.saved.append({lamp.data(), QPalette(), false, lamp->toolTip()});
        lamp->setMuted(true);
        lamp->setToolTip(tip);
        // A lamp lets the mouse through; while it is muted it takes the
        // hover, so that its tool tip shows.
        lamp->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

void StaleMarks::unmark(GroupState &g)
{
    g.stale = false;
    for (const Marked &m : std::as_const(g.saved)) {
        if (!m.widget)
            continue;
        if (auto *lamp = qobject_cast<Lamp *>(m.widget.data())) {
            lamp->setMuted(false);
            lamp->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        } else {
            // An empty palette lets the widget inherit again; putting the saved copy back would
            // pin inherited colours against later palette changes.
            m.widget->setPalette(m.ownPalette ? m.palette : QPalette());
        }
        m.widget->setToolTip(m.toolTip);
    }
    g.saved.clear();
}
