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
    m_running = true;
    m_diagnose->setEnabled(false);
    m_find->setEnabled(false);
    // Held from now on: no tick starts until the run is over. A tick under
    // way runs to its end first (its reads come one after the other, so the
    // run starts when it says it is over); whatever else the link is doing
    // comes first as the queue has it.
    m_poll.stop();
    const auto start = [this, what] {
        m_frames->reset();
        if (what == Pending::Diagnose)
            runDiagnosis();
        else
            runScan();
    };
    if (!m_poll.tickRunning()) {
        start();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_poll, &PollCycle::tickFinished, this, [once, start] {
        disconnect(*once);
        start();
    });
}

void DiagnoseWindow::watchFrames(ControllerLink &link)
{
    // From the moment the run's first read is about to start: a marker
    // queued just before its reads.
    auto marker = ControllerLink::Request::pause(std::chrono::milliseconds{0});
    marker.context = this;
    ControllerLink *watched = &link;
    marker.answer = [this, watched](const ControllerLink::Read &) {
        m_frameWatch = connect(watched, &ControllerLink::lineEvent, m_frames, &LineRecordModel::add);
    };
    link.submit(std::move(marker));
}

void DiagnoseWindow::runDiagnosis()
{
    m_scanTable->hide();
    m_sentence->setText(tr("正在诊断 %1…").arg(m_combo.currentText()));
    m_sentence->setStyleSheet(QString());
    if (!m_port.IsOpen()) {
        LineDiagnosis::Finding finding;
        finding.cause = LineDiagnosis::Cause::NotOpen;
        showFinding(finding);
        end();
        return;
    }
    watchFrames(m_link);
    LineDiagnosis::run(m_link, LineDiagnosis::kDiagnosisRounds, this, [this](const LineDiagnosis::Finding &finding) {
        disconnect(m_frameWatch);
        showFinding(finding);
        end();
    });
}

// The new port gets a list of just one device, so kFirstPort means that device whatever n was: for
// n = 5 the name comes from deviceName(5), yet the new port opens its first entry. The caller owns
// the result; null makes the scan report the port as NotOpen.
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
    m_scanIndex = 0;
    m_found = 0;
    scanNext();
}

void DiagnoseWindow::scanNext()
{
    // One port after the other; each diagnosis answers, then the next port
    // is taken.
    while (m_scanIndex < m_combo.count()) {
        const int i = m_scanIndex++;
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

        const bool chosen = i == m_combo.currentIndex() && m_port.IsOpen();
        if (chosen) {
            // The chosen port is ours already: through the tool's own link.
            watchFrames(m_link);
            LineDiagnosis::run(m_link, LineDiagnosis::kScanRounds, this,
                               [this, row, entry](const LineDiagnosis::Finding &finding) {
                                   disconnect(m_frameWatch);
                                   showScanned(row, entry, finding);
                                   scanNext();
                               });
            return;
        }
        if (routed > 0) {
            // A network port is reached only once chosen.
            answer->setText(tr("网络端口：选用后再诊断"));
            continue;
        }
        if (const QString holder = device.isEmpty() ? QString() : portguard::inUseBy(device); !holder.isEmpty()) {
            // Another program's port: not opened, nothing sent.
            answer->setText(tr("被其他程序占用，未读取"));
            answer->setToolTip(holder);
            continue;
        }
        m_scanPort = openDevicePort(n);
        if (!m_scanPort) {
            LineDiagnosis::Finding finding;
            finding.cause = LineDiagnosis::Cause::NotOpen;
            showScanned(row, entry, finding);
            continue;
        }
        m_scanLink = std::make_unique<ControllerLink>(*m_scanPort);
        connect(m_scanLink.get(), &ControllerLink::lineEvent, m_frames, &LineRecordModel::add);
        LineDiagnosis::run(*m_scanLink, LineDiagnosis::kScanRounds, this,
                           [this, row, entry](const LineDiagnosis::Finding &finding) {
                               showScanned(row, entry, finding);
                               // The port is closed once the last request has
                               // left it, and never from inside its link.
                               QTimer::singleShot(m_scanLink->msUntilOutputLeft(), this, [this] {
                                   m_scanLink.reset();
                                   m_scanPort->Close();
                                   m_scanPort.reset();
                                   scanNext();
                               });
                           });
        return;
    }
    m_scanTable->resizeColumnToContents(PortColumn);
    m_scanTable->resizeColumnToContents(DeviceColumn);
    m_scanTable->resizeColumnToContents(UseColumn);
    if (m_found == 0) {
        m_sentence->setText(tr("没有在任何端口上找到控制器。请检查电缆和控制器的电源，再看各端口的应答。"));
        m_sentence->setStyleSheet(QStringLiteral("color: %1").arg(kProblemColour.name()));
    } else {
        m_sentence->setText(tr("在 %1 个端口上找到控制器。点击“使用此端口”即选用该端口。").arg(m_found));
        m_sentence->setStyleSheet(QStringLiteral("color: %1").arg(kFoundColour.name()));
    }
    end();
}

void DiagnoseWindow::showScanned(int row, const QString &entry, const LineDiagnosis::Finding &finding)
{
    QTableWidgetItem *answer = m_scanTable->item(row, AnswerColumn);
    answer->setText(LineDiagnosis::summary(finding));
    answer->setToolTip(LineDiagnosis::sentence(finding));
    const bool controller = finding.cause == LineDiagnosis::Cause::Found;
    answer->setForeground(controller ? kFoundColour : kProblemColour);
    if (!controller)
        return;
    ++m_found;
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

void DiagnoseWindow::useScannedPort(const QString &entry)
{
    const int index = m_combo.findText(entry);
    // The entry may have left the list since the scan, and a change of port during a run would
    // pull the line from under its reads.
    if (index < 0 || running())
        return;
    // As the port list does when the user picks the entry.
    m_combo.setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), the signal of a user's own pick, so the
    // selection has to be carried out by this call.
    if (m_choose)
        m_choose(index);
    m_sentence->setText(tr("已选用 %1。").arg(entry));
}

void DiagnoseWindow::showFinding(const LineDiagnosis::Finding &finding)
{
    m_finding = finding;
    m_sentence->setText(LineDiagnosis::sentence(finding));
    if (finding.cause == LineDiagnosis::Cause::Cancelled) {
        m_sentence->setStyleSheet(QString()); // given up, not a finding
        return;
    }
    const bool good = finding.cause == LineDiagnosis::Cause::Found;
    m_sentence->setStyleSheet(QStringLiteral("color: %1").arg((good ? kFoundColour : kProblemColour).name()));
}

// Last step of a request, whether it ran or gave up waiting. isHidden() is true only for a screen
// hidden itself, so one whose parent window is merely out of sight still gets its poll back.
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
    // Emitted last, with running() false again, so a receiver can start the next run from its
    // slot.
    emit finished();
}
