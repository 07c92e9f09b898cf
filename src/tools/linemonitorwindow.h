// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class LineRecordModel;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// Tools → Line monitor: the frames the link reported, with counters, a
// reset, a pause, a filter by kind, and a save as text. The rows are made
// into text only while the window is open.
class LineMonitorWindow : public ToolWindow
{
    Q_OBJECT
public:
    enum Filter { AllFrames, Requests, Replies, Echoes, Leftovers, Problems };

    LineMonitorWindow(LineRecordModel &model, QWidget *mainWindow);

    // Writes the rows the filter shows (all of them while the window is
    // closed), as text with a header, whole or not at all (a file already
    // there stays as it was). When the file cannot be written the user is
    // told why (`MonitorSaveFail`) and it returns false.
    bool saveTo(const QString &path);
    QTableView *table() const { return m_table; }

    // The view of frames, as this window and others that show frames use it:
    // one row a frame, monospaced, with columns fitted to the model's texts.
    static QTableView *makeFrameTable(const QString &objectName, QWidget *parent);
    static void fitFrameColumns(QTableView *table, const LineRecordModel &model);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QString countersText(qint64 requests, qint64 good, qint64 bad, qint64 silent);
    void updateCounters();
    // The table shows the frames (through the filter when one is chosen), or nothing.
    void showFrames(bool shown);
    void refresh();
    void keepPlaceWhenOldRowsGo(QAbstractItemModel *shown);
    void save();

    LineRecordModel &m_model;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_counters = nullptr;
    QPushButton *m_pause = nullptr;
    QComboBox *m_filter = nullptr;
    // Follows the newest frame unless the user scrolled up to look.
    bool m_follow = true;
    QMetaObject::Connection m_rowsGone;
    int m_counterDigits = 0; // the counters label has room for counts of so many digits
};
