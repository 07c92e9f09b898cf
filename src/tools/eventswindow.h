// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class EventLog;
class QTableView;

// Tools → Events: what the poll saw change and what the engineer did, with
// the time, newest at the bottom.
class EventsWindow : public ToolWindow
{
    Q_OBJECT
public:
    EventsWindow(EventLog &events, QWidget *mainWindow);
    QTableView *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    EventLog &m_events;
    QTableView *m_table = nullptr;
};
