// SPDX-License-Identifier: MIT
#include "comparewindow.h"

#include "configfile.h"
#include "messages.h"
#include "parameterscreen.h"
#include "toolsettings.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Puts two parameter sets side by side in a table of fixed rows and marks those whose values are
// both known and unequal. Each combo box carries a Source as item data; refresh() turns it into
// numbers through values() and rewrites headings, cells and file label. loadFile() replaces the
// stored file set only after the whole file has passed its checks. The differing flag is kept in
// the cells, so differingFields() answers for the last refresh and not for values changed since.
const QString kFolderKey = QStringLiteral("tools/Compare_Window/folder");
// The table's rows: the seven parameters first, then the six corrections.
constexpr int kRowFields[configfile::kFieldCount] = {
    configfile::Abnormal1Delay, configfile::Abnormal2Delay, configfile::StopDelay,      configfile::OverVoltage,
    configfile::UnderVoltage,   configfile::AcSystem,       configfile::PriorityOption, configfile::Corr1A,
    configfile::Corr1B,         configfile::Corr1C,         configfile::Corr2A,         configfile::Corr2B,
    configfile::Corr2C};
} // namespace

CompareWindow::CompareWindow(ServiceRecord &record, ParameterScreen &screen, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Compare_Window"), mainWindow, QSize(620, 480))
    , m_record(record)
    , m_screen(screen)
{
    setWindowTitle(tr("比较参数"));
    const auto choice = [this](const char *name, Source initial) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->addItem(tr("控制器（最近读取）"), LastRead);
        box->addItem(tr("参数画面（当前）"), ScreenNow);
        box->addItem(tr("发现时"), AsFound);
        box->addItem(tr("离开时"), AsLeft);
        box->addItem(tr("文件"), File);
        // Chosen before the signal is connected: refresh() uses both boxes, the file label and the
        // table, which do not exist yet at this point.
        box->setCurrentIndex(box->findData(initial));
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &CompareWindow::refresh);
        return box;
    };
    m_left = choice("Compare_Left", AsFound);
    m_right = choice("Compare_Right", ScreenNow);

    auto *chooseFile = new QPushButton(tr("选择文件…"), this);
    chooseFile->setObjectName(QStringLiteral("Compare_Choose_File"));
    connect(chooseFile, &QPushButton::clicked, this, &CompareWindow::chooseFile);
    auto *refreshButton = new QPushButton(tr("刷新"), this);
    refreshButton->setObjectName(QStringLiteral("Compare_Refresh"));
    connect(refreshButton, &QPushButton::clicked, this, &CompareWindow::refresh);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_fileLabel->setObjectName(QStringLiteral("Compare_File_Label"));
    m_fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_table = new QTableWidget(configfile::kFieldCount, 3, this);
    m_table->setObjectName(QStringLiteral("Compare_Table"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int row = 0; row < configfile::kFieldCount; ++row) {
        // The cells are created once here and only rewritten later; refresh() and
        // differingFields() use item() without a null check, so no cell may be left out.
        m_table->setItem(row, 0, new QTableWidgetItem(ServiceRecord::fieldName(kRowFields[row])));
        m_table->setItem(row, 1, new QTableWidgetItem);
        m_table->setItem(row, 2, new QTableWidgetItem);
    }

    auto *choices = new QGridLayout;
    choices->addWidget(new QLabel(tr("左："), this), 0, 0);
    choices->addWidget(m_left, 0, 1);
    choices->addWidget(new QLabel(tr("右："), this), 0, 2);
    choices->addWidget(m_right, 0, 3);
    choices->addWidget(chooseFile, 1, 0, 1, 2);
    choices->addWidget(refreshButton, 1, 3);
    choices->addWidget(m_fileLabel, 2, 0, 1, 4);
    auto *note =
        new QLabel(tr("不同的行以粗体和底色标出；未知的值（—）不作比较。修正值只在已读取或已写入时可知。"), this);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_table, 1);
    layout->addWidget(note);
    refresh();
    // Tall enough to show every row without scrolling, in whatever font.
    const int tableNeeds = m_table->horizontalHeader()->sizeHint().height()
                           + m_table->rowCount() * m_table->verticalHeader()->defaultSectionSize()
                           + 2 * m_table->frameWidth() + 2;
    // The layout's height with the table's own hint swapped for what its rows need: a hint of 420
    // with 192 for the table and 450 needed gives 678. Less than 480 is raised to 480.
    setDefaultSize(QSize(620, std::max(480, sizeHint().height() - m_table->sizeHint().height() + tableNeeds)));
}

// Fetches the set afresh on each call, except File, which gives the copy kept by loadFile(), or a
// default set while none has been loaded. SourceCount is not offered in the boxes and also ends in
// a default set.
ParameterValues CompareWindow::values(Source source) const
{
    switch (source) {
    case LastRead:
        return m_record.lastRead().values;
    case ScreenNow: {
        // What a save would write now: the parameter screen and the test
        // screen's correction boxes.
        return ParameterValues::of(m_screen.parameterSet(), m_screen.correctionSet());
    }
    case AsFound:
        return m_record.asFound().values;
    case AsLeft:
        return m_record.asLeft().values;
    case File:
        return m_file.value_or(ParameterValues());
    case SourceCount:
        break;
    }
    return ParameterValues();
}

bool CompareWindow::loadFile(const QString &path)
{
    // The same tests as a load: the signature, then every field 0..65535.
    const std::optional<QString> text = configfile::readPrefix(path);
    std::optional<configfile::Contents> contents;
    // An unreadable file, a missing signature and a refused parse all leave contents empty, so one
    // test below covers the three. The signature is checked first, and parse() does not run
    // without it.
    if (text && configfile::hasSignature(*text))
        contents = configfile::parse(*text);
    if (!contents) {
        Messages::MsgBadFile(this);
        return false;
    }
    // Reached only with a fully parsed file, so a failed load leaves the earlier set, its path and
    // the remembered folder as they were.
    m_file = ParameterValues::of(*contents);
    m_filePath = path;
    toolSettings().setValue(kFolderKey, QFileInfo(path).absolutePath());
    m_right->setCurrentIndex(m_right->findData(File)); // refreshes when it changes
    // Needed when File is already chosen on the right: the index then stays the same and no signal
    // comes, although the set is new.
    refresh();
    return true;
}

void CompareWindow::chooseFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择配置文件"), toolSettings().value(kFolderKey).toString(),
                                     configfile::qtNameFilters().join(QStringLiteral(";;")));
    // A cancelled dialog gives an empty path, which must not end in the wrong-file message.
    if (!path.isEmpty())
        loadFile(path);
}

QList<int> CompareWindow::differingFields() const
{
    QList<int> fields;
    // Reading column 1 is enough, as refresh() writes the same flag to both value cells of a row.
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (m_table->item(row, 1)->data(DiffersRole).toBool())
            fields << kRowFields[row];
    // Rows follow the display order of kRowFields, so the fields are sorted to keep the ascending
    // order promised to callers.
    std::sort(fields.begin(), fields.end());
    return fields;
}

void CompareWindow::refresh()
{
    const auto sourceOf = [](QComboBox *box) { return Source(box->currentData().toInt()); };
    const ParameterValues left = values(sourceOf(m_left));
    const ParameterValues right = values(sourceOf(m_right));
    m_table->setHorizontalHeaderLabels({tr("项目"), m_left->currentText(), m_right->currentText()});
    m_fileLabel->setText(m_filePath.isEmpty() ? tr("文件：未选择")
                                              : tr("文件：%1").arg(QDir::toNativeSeparators(m_filePath)));
    for (int row = 0; row < configfile::kFieldCount; ++row) {
        const size_t field = size_t(kRowFields[row]);
        // Both sides must be known before either is dereferenced: 5 against 7 differs, 5 against
        // an unknown value does not.
        const bool differs = left.value[field] && right.value[field] && *left.value[field] != *right.value[field];
        for (int column = 1; column < 3; ++column) {
            QTableWidgetItem *item = m_table->item(row, column);
            item->setText(ServiceRecord::valueText(int(field), column == 1 ? left.value[field] : right.value[field]));
            item->setData(DiffersRole, differs);
            QFont font = item->font();
            font.setBold(differs);
            item->setFont(font);
            // The empty brush clears the colour an earlier refresh may have left, as the items are
            // reused.
            item->setBackground(differs ? QBrush(QColor(0xFF, 0xD8, 0xD0)) : QBrush());
        }
    }
}

void CompareWindow::showEvent(QShowEvent *event)
{
    // The record and the screen can change while the window is hidden and nothing here listens to
    // them, so each showing compares again.
    refresh();
    ToolWindow::showEvent(event);
}
