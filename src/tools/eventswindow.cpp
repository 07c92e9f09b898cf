// SPDX-License-Identifier: MIT
#include "eventswindow.h"

#include "eventlog.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

// Shows the event log in a table that is attached to the model only while the window is visible.
// showEvent() sets the model, sizes the time column and scrolls to the newest row; hideEvent()
// takes the model away again, so the width has to be set at each showing.
EventsWindow::EventsWindow(EventLog &events, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Events_Window"), mainWindow, QSize(640, 420))
    , m_events(events)
{
    setWindowTitle(tr("事件"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("Events_Table"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
}

void EventsWindow::showEvent(QShowEvent *event)
{
    m_table->setModel(&m_events);
    // The time and room for the cell's margins, in any font.
    const QFontMetrics fm = m_table->fontMetrics();
    // Must follow setModel(): without a model the header has no column 0 to size.
    m_table->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"))
                                   + 3 * fm.horizontalAdvance(QLatin1Char('0')));
    // Runs at every showing; the unique connection keeps repeats from piling up.
    connect(&m_events, &QAbstractItemModel::rowsInserted, m_table, &QTableView::scrollToBottom, Qt::UniqueConnection);
    m_table->scrollToBottom();
    ToolWindow::showEvent(event);
}

void EventsWindow::hideEvent(QHideEvent *event)
{
    m_table->setModel(nullptr);
    ToolWindow::hideEvent(event);
}
