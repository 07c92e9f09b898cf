// SPDX-License-Identifier: MIT
#include "eventswindow.h"

#include "eventlog.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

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
    m_table->setColumnWidth(0, m_table->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00  ")));
    connect(&m_events, &QAbstractItemModel::rowsInserted, m_table, &QTableView::scrollToBottom, Qt::UniqueConnection);
    m_table->scrollToBottom();
    ToolWindow::showEvent(event);
}

void EventsWindow::hideEvent(QHideEvent *event)
{
    m_table->setModel(nullptr);
    ToolWindow::hideEvent(event);
}
