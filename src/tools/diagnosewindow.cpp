// SPDX-License-Identifier: MIT
#include "diagnosewindow.h"

#include "controllerlink.h"
#include "linemonitorwindow.h"
#include "linerecordmodel.h"
#include "pollcycle.h"
#include "portguard.h"
#include "portselection.h"
#include "serialport.h"
#include "systemserialport.h"

#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A push button with an average character's room either side of its text,
// whatever the style gives: the text never touches the frame.
void roomy(QPushButton *button)
{
    const QFontMetrics fm = button->fontMetrics();
    button->setMinimumWidth(
        std::max(button->sizeHint().width(), fm.horizontalAdvance(button->text()) + 4 * fm.averageCharWidth()));
}

// An exchange under way when a run is asked for ends within a few seconds
// (a write waits for the user only from a message box, and then the
// diagnosis window cannot be reached).
constexpr int kIdleWaitLimitMs = 3000;
constexpr int kIdleLookMs = 20;

const QColor kFoundColour{0x00, 0x70, 0x00};
const QColor kProblemColour{0xB0, 0x00, 0x00};
} // namespace

DiagnoseWindow::DiagnoseWindow(ControllerLink &link, SerialPort &port, PollCycle &poll, QWidget &pollShown,
                               QComboBox &comCombo, std::function<void(int index)> choose, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Line_Diagnosis"), mainWindow, QSize(900, 560))
    , m_link(link)
    , m_port(port)
    , m_poll(poll)
    , m_pollShown(pollShown)
    , m_combo(comCombo)
    , m_choose(std::move(choose))
{
    setWindowTitle(tr("线路诊断"));

    m_portLabel = new QLabel(this);
    m_portLabel->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_portLabel->setObjectName(QStringLiteral("Diagnose_Port"));
    m_diagnose = new QPushButton(tr("诊断"), this);
    m_diagnose->setObjectName(QStringLiteral("Diagnose_Run"));
    m_diagnose->setToolTip(tr("在所选端口上读取控制器的参数和状态（只读），轮询在此期间暂停"));
    m_find = new QPushButton(tr("查找控制器"), this);
    m_find->setObjectName(QStringLiteral("Diagnose_Find"));
    m_find->setToolTip(tr("依次在端口列表的每个端口上读取（只读），跳过其他程序占用的端口"));
    roomy(m_diagnose);
    roomy(m_find);

    m_sentence = new QLabel(this);
    m_sentence->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_sentence->setObjectName(QStringLiteral("Diagnose_Sentence"));
    m_sentence->setWordWrap(true);
    m_sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sentence->setMinimumHeight(m_sentence->fontMetrics().height() * 3);
    QFont larger = m_sentence->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.15);
    m_sentence->setFont(larger);
    m_sentence->setText(tr("“诊断”检查所选端口上的线路；“查找控制器”在每个端口上查找控制器。只在点击时发送请求。"));

    m_scanTable = new QTableWidget(0, ScanColumnCount, this);
    m_scanTable->setObjectName(QStringLiteral("Diagnose_Scan_Table"));
    m_scanTable->setHorizontalHeaderLabels({tr("端口"), tr("设备"), tr("应答"), QString()});
    m_scanTable->verticalHeader()->hide();
    m_scanTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_scanTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_scanTable->horizontalHeader()->setSectionResizeMode(AnswerColumn, QHeaderView::Stretch);
    m_scanTable->hide();

    m_frames = new LineRecordModel(this);
    m_frameTable = LineMonitorWindow::makeFrameTable(QStringLiteral("Diagnose_Frames"), this);
    m_frameTable->setModel(m_frames);
    auto *framesTitle = new QLabel(tr("本次诊断在线路上的帧："), this);

    auto *top = new QHBoxLayout;
    top->addWidget(m_portLabel, 1);
    top->addWidget(m_diagnose);
    top->addWidget(m_find);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_sentence);
    layout->addWidget(m_scanTable, 2);
    layout->addWidget(framesTitle);
    layout->addWidget(m_frameTable, 3);

    connect(m_diagnose, &QPushButton::clicked, this, &DiagnoseWindow::diagnose);
    connect(m_find, &QPushButton::clicked, this, &DiagnoseWindow::findController);
    m_idleWait.setInterval(kIdleLookMs);
    connect(&m_idleWait, &QTimer::timeout, this, &DiagnoseWindow::startWhenIdle);
    connect(&m_combo, &QComboBox::currentIndexChanged, this,
            [this] { m_portLabel->setText(tr("所选端口：%1").arg(m_combo.currentText())); });
    m_portLabel->setText(tr("所选端口：%1").arg(m_combo.currentText()));
    LineMonitorWindow::fitFrameColumns(m_frameTable, *m_frames);
}

DiagnoseWindow::~DiagnoseWindow() = default;

void DiagnoseWindow::diagnose()
{
    request(Pending::Diagnose);
}

void DiagnoseWindow::findController()
{
    request(Pending::Find);
}

void DiagnoseWindow::request(Pending what)
{
    if (running())
        return;
    m_pending = what;
    m_diagnose->setEnabled(false);
    m_find->setEnabled(false);
    // Held from now on: no tick starts until the run is over.
    m_poll.stop();
    m_waitingSince.start();
    startWhenIdle();
}

void DiagnoseWindow::startWhenIdle()
{
    // A click handled inside the wait of another exchange (a poll tick's
    // reply window, a command) must not start reads there: that exchange is
    // let finish first.
    if (m_poll.lineBusy()) {
        if (m_waitingSince.elapsed() < kIdleWaitLimitMs) {
            if (!m_idleWait.isActive())
                m_idleWait.start();
            return;
        }
        m_idleWait.stop();
        m_pending = Pending::None;
        LineDiagnosis::Finding busy;
        busy.cause = LineDiagnosis::Cause::Busy;
        showFinding(busy);
        end();
        return;
    }
    m_idleWait.stop();
    const Pending what = m_pending;
    m_pending = Pending::None;
    m_running = true;
    m_frames->reset();
    QPointer<DiagnoseWindow> self(this);
    if (what == Pending::Diagnose)
        runDiagnosis();
    else
        runScan();
    if (self)
        end();
}

void DiagnoseWindow::runDiagnosis()
{
    m_scanTable->hide();
    m_sentence->setText(tr("正在诊断 %1…").arg(m_combo.currentText()));
    m_sentence->setStyleSheet(QString());
    const QMetaObject::Connection frames =
        connect(&m_link, &ControllerLink::lineEvent, m_frames, &LineRecordModel::add);
    LineDiagnosis::Finding finding;
    if (m_link.state() == ControllerLink::State::Closed)
        finding.cause = LineDiagnosis::Cause::NotOpen;
    else
        finding = LineDiagnosis::run(m_link, LineDiagnosis::kDiagnosisRounds);
    disconnect(frames);
    showFinding(finding);
}

std::unique_ptr<SerialPort> DiagnoseWindow::openDevicePort(int n)
{
    // A port of its own on the device of that number, opened (and taken
    // exclusively) as the tool's port is.
    const QString device = m_port.deviceName(n);
    if (device.isEmpty())
        return nullptr;
    auto port = std::make_unique<SystemSerialPort>(QStringList{device});
    if (!portselection::openWithLineSettings(*port, SerialPort::kFirstPort))
        return nullptr;
    return port;
}

void DiagnoseWindow::runScan()
{
    m_scanTable->setRowCount(0);
    m_scanTable->show();
    m_sentence->setStyleSheet(QString());
    int found = 0;
    QPointer<DiagnoseWindow> self(this);
    for (int i = 0; i < m_combo.count(); ++i) {
        const QString entry = m_combo.itemText(i);
        const int routed = m_combo.itemData(i, portselection::kPortNumberRole).toInt();
        const int n = routed > 0 ? routed : portselection::numberFromEntry(entry);
        if (n == 0)
            continue; // the placeholder of an empty list names no port
        const int row = m_scanTable->rowCount();
        m_scanTable->insertRow(row);
        m_scanTable->setItem(row, PortColumn, new QTableWidgetItem(entry));
        const QString device = m_port.deviceName(n);
        m_scanTable->setItem(row, DeviceColumn, new QTableWidgetItem(device));
        auto *answer = new QTableWidgetItem(tr("正在读取…"));
        m_scanTable->setItem(row, AnswerColumn, answer);
        m_sentence->setText(tr("正在查找控制器：%1…").arg(entry));

        LineDiagnosis::Finding finding;
        bool judged = true;
        const bool chosen = i == m_combo.currentIndex() && m_port.IsOpen();
        if (chosen) {
            // The chosen port is ours already: through the tool's own link.
            const QMetaObject::Connection frames =
                connect(&m_link, &ControllerLink::lineEvent, m_frames, &LineRecordModel::add);
            finding = LineDiagnosis::run(m_link, LineDiagnosis::kScanRounds);
            disconnect(frames);
        } else if (routed > 0) {
            // A network port is reached only once chosen.
            answer->setText(tr("网络端口：选用后再诊断"));
            judged = false;
        } else if (const QString holder = device.isEmpty() ? QString() : portguard::inUseBy(device);
                   !holder.isEmpty()) {
            // Another program's port: not opened, nothing sent.
            answer->setText(tr("被其他程序占用，未读取"));
            answer->setToolTip(holder);
            judged = false;
        } else if (std::unique_ptr<SerialPort> port = openDevicePort(n)) {
            ControllerLink link(*port);
            connect(&link, &ControllerLink::lineEvent, m_frames, &LineRecordModel::add);
            finding = LineDiagnosis::run(link, LineDiagnosis::kScanRounds);
            link.waitForOutput();
            port->Close();
        } else {
            finding.cause = LineDiagnosis::Cause::NotOpen;
        }
        if (!self)
            return;
        if (!judged)
            continue;
        answer->setText(LineDiagnosis::summary(finding));
        answer->setToolTip(LineDiagnosis::sentence(finding));
        const bool controller = finding.cause == LineDiagnosis::Cause::Found;
        answer->setForeground(controller ? kFoundColour : kProblemColour);
        if (controller) {
            ++found;
            // The button in a cell of its own size, clear of the grid.
            auto *cell = new QWidget(m_scanTable);
            auto *use = new QPushButton(tr("使用此端口"), cell);
            use->setObjectName(QStringLiteral("Scan_Use_") + entry);
            roomy(use);
            auto *cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(4, 2, 4, 2);
            cellLayout->addWidget(use);
            connect(use, &QPushButton::clicked, this, [this, entry] { useScannedPort(entry); });
            m_scanTable->setCellWidget(row, UseColumn, cell);
            m_scanTable->resizeRowToContents(row);
        }
    }
    m_scanTable->resizeColumnToContents(PortColumn);
    m_scanTable->resizeColumnToContents(DeviceColumn);
    m_scanTable->resizeColumnToContents(UseColumn);
    if (found == 0) {
        m_sentence->setText(tr("没有在任何端口上找到控制器。请检查电缆和控制器的电源，再看各端口的应答。"));
        m_sentence->setStyleSheet(QStringLiteral("color: %1").arg(kProblemColour.name()));
    } else {
        m_sentence->setText(tr("在 %1 个端口上找到控制器。点击“使用此端口”即选用该端口。").arg(found));
        m_sentence->setStyleSheet(QStringLiteral("color: %1").arg(kFoundColour.name()));
    }
}

void DiagnoseWindow::useScannedPort(const QString &entry)
{
    const int index = m_combo.findText(entry);
    if (index < 0 || running())
        return;
    // As the port list does when the user picks the entry.
    m_combo.setCurrentIndex(index);
    if (m_choose)
        m_choose(index);
    m_sentence->setText(tr("已选用 %1。").arg(entry));
}

void DiagnoseWindow::showFinding(const LineDiagnosis::Finding &finding)
{
    m_finding = finding;
    m_sentence->setText(LineDiagnosis::sentence(finding));
    const bool good = finding.cause == LineDiagnosis::Cause::Found;
    m_sentence->setStyleSheet(QStringLiteral("color: %1").arg((good ? kFoundColour : kProblemColour).name()));
}

void DiagnoseWindow::end()
{
    m_running = false;
    m_diagnose->setEnabled(true);
    m_find->setEnabled(true);
    m_frameTable->scrollToBottom();
    // The poll runs while its screen is shown; one that the user started
    // again meanwhile keeps its rhythm.
    if (!m_pollShown.isHidden())
        m_poll.resume();
    emit finished();
}
