#include "linemonitorwindow.h"

#include "linerecordmodel.h"
#include "requestframe.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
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
    m_table->setModel(m_proxy);

    auto *top = new QHBoxLayout;
    top->addWidget(m_counters, 1);
    top->addWidget(m_filter);
    top->addWidget(m_pause);
    top->addWidget(reset);
    top->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);

    connect(reset, &QPushButton::clicked, &m_model, &LineRecordModel::reset);
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) { m_model.setPaused(paused); });
    connect(m_filter, qOverload<int>(&QComboBox::activated), this, [proxy](int f) { proxy->setFilter(f); });
    connect(save, &QPushButton::clicked, this, &LineMonitorWindow::save);
    // While the window is open the model announces its frames in batches, at
    // most once a second: the counters and the newest frames then cost the
    // window one update a second, not one per frame.
    connect(&m_model, &LineRecordModel::countersChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(m_table->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        QScrollBar *bar = m_table->verticalScrollBar();
        m_follow = bar->sliderPosition() >= bar->maximum();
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
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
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
        verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(r)) + 16);
    }
    LineRecordModel::Record leftover;
    leftover.kind = LineRecordModel::Kind::Leftover;
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(leftover)) + 16);
    LineRecordModel::Record write; // a request's column names it, the longest a register write
    write.bytes = QByteArray(RequestFrame::kSize, char(0xFF));
    write.bytes[1] = char(RequestFrame::kWriteRegister);
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(write)) + 16);
    table->setColumnWidth(LineRecordModel::VerdictColumn, verdictWidth);
}

void LineMonitorWindow::showEvent(QShowEvent *event)
{
    // The view sees the frames only while the window is open.
    m_model.setBatched(true);
    m_proxy->setSourceModel(&m_model);
    fitFrameColumns(m_table, m_model);
    m_table->scrollToBottom();
    updateCounters();
    ToolWindow::showEvent(event);
}

void LineMonitorWindow::hideEvent(QHideEvent *event)
{
    m_proxy->setSourceModel(nullptr);
    m_model.setBatched(false);
    ToolWindow::hideEvent(event);
}

void LineMonitorWindow::updateCounters()
{
    const LineRecordModel::Counters c = m_model.counters();
    m_counters->setText(
        tr("请求 %1　良好 %2　错误 %3　无应答 %4").arg(c.requests).arg(c.good).arg(c.bad).arg(c.silent));
}

bool LineMonitorWindow::saveTo(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    m_model.flush(); // the frames of the last second too
    QByteArray text = LineRecordModel::headerText().toUtf8() + '\n';
    const bool shown = m_proxy->sourceModel() != nullptr;
    const int rows = shown ? m_proxy->rowCount() : m_model.rowCount();
    for (int i = 0; i < rows; ++i) {
        const int row = shown ? m_proxy->mapToSource(m_proxy->index(i, 0)).row() : i;
        text += m_model.rowText(row).toUtf8() + '\n';
    }
    return file.write(text) == text.size() && file.flush();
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
