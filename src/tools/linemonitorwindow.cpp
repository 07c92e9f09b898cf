// SPDX-License-Identifier: MIT
#include "linemonitorwindow.h"

#include "cjkfont.h"
#include "fileerror.h"
#include "linerecordmodel.h"
#include "messages.h"
#include "requestframe.h"
#include "safefile.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

class KindFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilter(int filter)
    {
        m_filter = filter;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        using Kind = LineRecordModel::Kind;
        if (m_filter == LineMonitorWindow::AllFrames)
            return true;
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (m_filter == LineMonitorWindow::Problems)
            return index.data(LineRecordModel::ProblemRole).toBool();
        const auto kind = Kind(index.data(LineRecordModel::KindRole).toInt());
        switch (m_filter) {
        case LineMonitorWindow::Requests:
            return kind == Kind::Request;
        case LineMonitorWindow::Replies:
            return kind == Kind::Reply;
        case LineMonitorWindow::Echoes:
            return kind == Kind::Echo;
        case LineMonitorWindow::Leftovers:
            return kind == Kind::Leftover;
        default:
            return true;
        }
    }

private:
    int m_filter = LineMonitorWindow::AllFrames;
};

} // namespace

LineMonitorWindow::LineMonitorWindow(LineRecordModel &model, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Line_Monitor"), mainWindow, QSize(900, 500))
    , m_model(model)
{
    setWindowTitle(tr("线路监视器"));
    m_counters = new QLabel(this);
    m_counters->setObjectName(QStringLiteral("Monitor_Counters"));
    auto *reset = new QPushButton(tr("清零"), this);
    reset->setObjectName(QStringLiteral("Monitor_Reset"));
    m_pause = new QPushButton(tr("暂停"), this);
    m_pause->setObjectName(QStringLiteral("Monitor_Pause"));
    m_pause->setCheckable(true);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("Monitor_Filter"));
    m_filter->addItems({tr("全部帧"), tr("请求"), tr("数据块应答"), tr("回送"), tr("残留数据"), tr("仅问题")});
    auto *save = new QPushButton(tr("另存为文本…"), this);
    save->setObjectName(QStringLiteral("Monitor_Save"));

    auto *proxy = new KindFilter(this);
    m_proxy = proxy;
    m_table = makeFrameTable(QStringLiteral("Monitor_Table"), this);
    // The table grows all the time: with its scroll bar there from the start,
    // the moment the rows first outgrow the window does not narrow the table
    // and lay out and repaint all of it.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *top = new QHBoxLayout;
    // Of its own fixed size (see updateCounters()); the rest of the row stays free.
    top->addWidget(m_counters);
    top->addStretch(1);
    top->addWidget(m_filter);
    top->addWidget(m_pause);
    top->addWidget(reset);
    top->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);

    connect(reset, &QPushButton::clicked, &m_model, &LineRecordModel::reset);
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) { m_model.setPaused(paused); });
    connect(m_filter, qOverload<int>(&QComboBox::activated), this, [this, proxy](int f) {
        proxy->setFilter(f);
        if (isVisible()) {
            showFrames(true);
            if (m_follow)
                m_table->scrollToBottom();
        }
    });
    connect(save, &QPushButton::clicked, this, &LineMonitorWindow::save);
    // While the window is open the model announces its frames in batches,
    // when the line rests: the counters and the newest frames then cost the
    // window one update a poll tick, not one per frame.
    connect(&m_model, &LineRecordModel::countersChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(m_table->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        QScrollBar *bar = m_table->verticalScrollBar();
        m_follow = bar->sliderPosition() >= bar->maximum();
    });
}

void LineMonitorWindow::keepPlaceWhenOldRowsGo(QAbstractItemModel *shown)
{
    // The full ring drops its oldest frames at the top. A user who scrolled
    // away to look at some frames keeps them in sight: the scroll bar moves
    // up by the rows that went.
    disconnect(m_rowsGone);
    if (!shown)
        return;
    m_rowsGone = connect(
        shown, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
            if (m_follow || parent.isValid() || first != 0)
                return;
            QScrollBar *bar = m_table->verticalScrollBar();
            const int rows = last + 1;
            const bool perItem = m_table->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
            bar->setValue(std::max(
                0, bar->value() - (perItem ? rows : rows * m_table->verticalHeader()->defaultSectionSize())));
        });
}

void LineMonitorWindow::refresh()
{
    updateCounters();
    if (m_follow)
        m_table->scrollToBottom();
}

QTableView *LineMonitorWindow::makeFrameTable(const QString &objectName, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    // One row a frame, all of one height: the table need not measure rows.
    QHeaderView *rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setStretchLastSection(true);
    // Chinese from the tool's own CJK font, as elsewhere, not from whatever
    // font the system would fall back to (mapping a whole CJK collection).
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFamilies({QFontInfo(mono).family(), cjkfont::family()});
    table->setFont(mono);
    return table;
}

void LineMonitorWindow::fitFrameColumns(QTableView *table, const LineRecordModel &model)
{
    table->setColumnWidth(LineRecordModel::TimeColumn,
                          table->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000  ")));
    const QFontMetrics fm = table->fontMetrics();
    const auto headerWidth = [table, &model](int column) {
        return table->horizontalHeader()->fontMetrics().horizontalAdvance(
                   model.headerData(column, Qt::Horizontal).toString())
               + 16;
    };
    table->setColumnWidth(LineRecordModel::SinceRequestColumn, headerWidth(LineRecordModel::SinceRequestColumn));
    table->setColumnWidth(
        LineRecordModel::DirectionColumn,
        std::max(fm.horizontalAdvance(QStringLiteral("0000")) + 16, headerWidth(LineRecordModel::DirectionColumn)));
    table->setColumnWidth(LineRecordModel::LengthColumn, std::max(fm.horizontalAdvance(QStringLiteral("0000")) + 16,
                                                                  headerWidth(LineRecordModel::LengthColumn)));
    // Wide enough for the longest verdict in the chosen language.
    int verdictWidth = headerWidth(LineRecordModel::VerdictColumn);
    for (int v = int(frameverdict::Verdict::Good); v <= int(frameverdict::Verdict::EchoSilent); ++v) {
        LineRecordModel::Record r;
        r.verdict = frameverdict::Verdict(v);
        r.received = r.expected = 24;
        r.differsAt = 7;
        verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineFrameText::verdict(r)) + 16);
    }
    LineRecordModel::Record leftover;
    leftover.kind = LineRecordModel::Kind::Leftover;
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineFrameText::verdict(leftover)) + 16);
    LineRecordModel::Record write; // a request's column names it, the longest a register write
    write.bytes = QByteArray(RequestFrame::kSize, char(0xFF));
    write.bytes[1] = char(RequestFrame::kWriteRegister);
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineFrameText::verdict(write)) + 16);
    table->setColumnWidth(LineRecordModel::VerdictColumn, verdictWidth);
}

void LineMonitorWindow::showEvent(QShowEvent *event)
{
    // The view sees the frames only while the window is open.
    m_model.setBatched(true);
    showFrames(true);
    fitFrameColumns(m_table, m_model);
    m_table->scrollToBottom();
    updateCounters();
    ToolWindow::showEvent(event);
}

void LineMonitorWindow::hideEvent(QHideEvent *event)
{
    showFrames(false);
    m_model.setBatched(false);
    ToolWindow::hideEvent(event);
}

void LineMonitorWindow::showFrames(bool shown)
{
    // All frames: the table shows the model itself. Through the filter each
    // batch would cost a copy of every row's place as the full ring moves on.
    QAbstractItemModel *shows = nullptr;
    if (shown)
        shows = m_filter->currentIndex() == AllFrames ? static_cast<QAbstractItemModel *>(&m_model) : m_proxy;
    if (shows == m_proxy)
        m_proxy->setSourceModel(&m_model);
    if (m_table->model() != shows) {
        // A new model comes with a new selection model; the old one is the table's to delete.
        QItemSelectionModel *selection = m_table->selectionModel();
        m_table->setModel(shows);
        delete selection;
        keepPlaceWhenOldRowsGo(shows);
    }
    if (shows != m_proxy)
        m_proxy->setSourceModel(nullptr);
}

void LineMonitorWindow::changeEvent(QEvent *event)
{
    ToolWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_counterDigits = 0; // the label's size anew
        updateCounters();
    }
}

QString LineMonitorWindow::countersText(qint64 requests, qint64 good, qint64 bad, qint64 silent)
{
    return tr("请求 %1　良好 %2　错误 %3　无应答 %4").arg(requests).arg(good).arg(bad).arg(silent);
}

void LineMonitorWindow::updateCounters()
{
    const LineRecordModel::Counters c = m_model.counters();
    // The label has a fixed size, room for counts of so many digits: a change
    // of the counters then repaints the label alone and does not lay out the
    // window's top row again. It grows when a count outgrows it.
    const int digits = std::max(7, int(QString::number(std::max({c.requests, c.good, c.bad, c.silent})).size()));
    if (digits != m_counterDigits) {
        m_counterDigits = digits;
        const qint64 widest = QString(digits, QLatin1Char('8')).toLongLong();
        m_counters->setText(countersText(widest, widest, widest, widest));
        m_counters->setFixedSize(m_counters->sizeHint());
    }
    m_counters->setText(countersText(c.requests, c.good, c.bad, c.silent));
}

bool LineMonitorWindow::saveTo(const QString &path)
{
    QSaveFile file(path);
    const auto failed = [this, &file, &path](QString reason) {
        file.cancelWriting();
        Messages::show(this, "MonitorSaveFail", QMessageBox::Warning, tr("线路监视器"),
                       tr("帧记录没有保存：\n%1\n\n原因：%2\n\n监视器中的帧仍在，可以换一个位置再保存。")
                           .arg(QDir::toNativeSeparators(path), reason),
                       QMessageBox::Ok);
        return false;
    };
    // A symlink under the chosen name (planted in the session folder, say)
    // is not written through.
    if (safefile::isLink(path))
        return failed(fileerror::link());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failed(fileerror::text(file));
    m_model.flush(); // the frames not announced yet too
    QByteArray text = LineRecordModel::headerText().toUtf8() + '\n';
    const bool filtered = m_table->model() == m_proxy;
    const int rows = filtered ? m_proxy->rowCount() : m_model.rowCount();
    for (int i = 0; i < rows; ++i) {
        const int row = filtered ? m_proxy->mapToSource(m_proxy->index(i, 0)).row() : i;
        text += m_model.rowText(row).toUtf8() + '\n';
    }
    // commit() alone does not notice a write that fails while it flushes its
    // buffer (a full disk, a file size limit) and would put a cut file in
    // place: flush first, and give the file up on any failure.
    if (file.write(text) != text.size() || !file.flush())
        return failed(fileerror::diskFull());
    if (!file.commit())
        return failed(fileerror::text(file));
    return true;
}

void LineMonitorWindow::save()
{
    QFileDialog dialog(this, tr("另存为文本"));
    dialog.setObjectName(QStringLiteral("Monitor_Save_Dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("文本文件 (*.txt)"), tr("所有文件 (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveTo(dialog.selectedFiles().first());
}
