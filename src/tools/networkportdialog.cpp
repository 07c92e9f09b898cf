// SPDX-License-Identifier: MIT
#include "networkportdialog.h"

#include "networkserialport.h"
#include "serialport.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Makes one trial connection at a time to a network serial port and reports the outcome in a label
// and by signals. The Connect button builds a NetworkSerialPort from the fields, opens it and
// sends it the line settings; its ready or failed signal then brings the verdict. A trial is under
// way exactly while m_trial is set, and the input fields are locked for that time. The trial port
// is closed again after success too: only the address is handed on, so whoever receives it opens a
// connection of its own.
NetworkPortDialog::NetworkPortDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Network_Port_Dialog"));
    setModal(false);

    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("Host_Edit"));
    m_host->setMaxLength(253);
    m_host->setMinimumWidth(220);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("Port_Spin"));
    m_port->setRange(1, 65535);
    m_port->setValue(4001);
    m_raw = new QRadioButton(this);
    m_raw->setObjectName(QStringLiteral("Kind_Raw_Option"));
    m_raw->setChecked(true);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // unchecks the other.
    m_rfc2217 = new QRadioButton(this);
    m_rfc2217->setObjectName(QStringLiteral("Kind_Rfc2217_Option"));
    m_connect = new QPushButton(this);
    m_connect->setObjectName(QStringLiteral("Connect_Button"));
    m_connect->setDefault(true);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("Close_Button"));
    m_answer = new QLabel(this);
    m_answer->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_answer->setObjectName(QStringLiteral("Answer_Label"));
    m_answer->setWordWrap(true);
    // Room for two lines of text from the start, so a message that wraps once does not push the
    // buttons down. With a font 16 pixels high that is 16 * 2 + 4 = 36.
    m_answer->setMinimumHeight(m_answer->fontMetrics().height() * 2 + 4);
    m_hostLabel = new QLabel(this);
    m_hostLabel->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_hostLabel->setObjectName(QStringLiteral("Host_Label"));
    m_hostLabel->setBuddy(m_host);
    m_portLabel = new QLabel(this);
    m_portLabel->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_portLabel->setObjectName(QStringLiteral("Port_Label"));
    m_portLabel->setBuddy(m_port);
    m_kindLabel = new QLabel(this);
    m_kindLabel->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_kindLabel->setObjectName(QStringLiteral("Kind_Label"));

    auto *kinds = new QVBoxLayout;
    kinds->addWidget(m_raw);
    kinds->addWidget(m_rfc2217);
    auto *form = new QFormLayout;
    form->addRow(m_hostLabel, m_host);
    form->addRow(m_portLabel, m_port);
    form->addRow(m_kindLabel, kinds);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_connect);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_answer);
    layout->addLayout(buttons);

    connect(m_connect, &QPushButton::clicked, this, &NetworkPortDialog::tryConnection);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    // The widgets were made without texts and get them here, so this has to follow the creation of
    // all of them.
    retranslate();
}

NetworkPortDialog::~NetworkPortDialog()
{
    // The trial is a child of the dialog and would go with it anyway; ending it first cuts its
    // signals before the dialog is half destroyed.
    endTrial();
}

// Leaves the answer label alone: a message already shown stays in the language it was given in.
void NetworkPortDialog::retranslate()
{
    setWindowTitle(tr("网络端口"));
    m_hostLabel->setText(tr("主机："));
    m_portLabel->setText(tr("端口："));
    m_kindLabel->setText(tr("方式："));
    m_raw->setText(tr("原始 TCP"));
    m_rfc2217->setText(tr("RFC 2217（Telnet）"));
    m_connect->setText(tr("连接"));
    m_close->setText(tr("关闭"));
    m_host->setPlaceholderText(tr("IP 地址或主机名"));
}

// The spin box clamps a port outside 1 to 65535. The fields are only filled; no connection is
// tried.
void NetworkPortDialog::setAddress(const NetworkPortAddress &address)
{
    m_host->setText(address.host);
    m_port->setValue(address.port);
    (address.kind == NetworkPortAddress::Kind::Rfc2217 ? m_rfc2217 : m_raw)->setChecked(true);
}

// The Close button is left out on purpose: closing the window is how the user breaks off a running
// trial.
void NetworkPortDialog::setBusy(bool busy)
{
    m_host->setEnabled(!busy);
    m_port->setEnabled(!busy);
    m_raw->setEnabled(!busy);
    m_rfc2217->setEnabled(!busy);
    m_connect->setEnabled(!busy);
}

// Green for good, red for bad. The progress message also counts as good, so the "good" property
// alone does not mean that a connection was made; the answered signal tells that.
void NetworkPortDialog::answer(const QString &text, bool good)
{
    m_answer->setText(text);
    m_answer->setProperty("good", good);
    QPalette palette = m_answer->palette();
    palette.setColor(QPalette::WindowText, good ? QColor(0, 100, 0) : QColor(176, 0, 0));
    m_answer->setPalette(palette);
}

void NetworkPortDialog::tryConnection()
{
    // A second trial would overwrite the pointer to the first, which would then run on with nobody
    // to close it.
    if (m_trial)
        return;
    const auto kind = m_rfc2217->isChecked() ? NetworkPortAddress::Kind::Rfc2217 : NetworkPortAddress::Kind::RawTcp;
    const auto address = NetworkPortAddress::make(kind, m_host->text().trimmed(), m_port->value());
    // Spaces around a pasted host name are dropped. An address that cannot be made ends the try
    // here, before anything is locked or opened.
    if (!address) {
        answer(tr("主机地址无效：请输入 IP 地址或主机名。"), false);
        m_host->setFocus();
        emit answered(false);
        return;
    }
    m_trial = new NetworkSerialPort(*address, this);
    // Connected before Open(), so that no signal sent from inside it is missed.
    connect(m_trial, &NetworkSerialPort::ready, this, &NetworkPortDialog::onReady);
    connect(m_trial, &SerialPort::failed, this, &NetworkPortDialog::onFailed);
    setBusy(true);
    answer(tr("正在连接 %1 …").arg(address->hostAndPort()), true);
    if (!m_trial->Open(SerialPort::kFirstPort)) {
        endTrial();
        setBusy(false);
        answer(tr("连接中断。"), false);
        emit answered(false);
        return;
    }
    // An opened port is not yet a success: the verdict comes through ready or failed, and a
    // refused line setting counts as a failure.
    m_trial->Configure(QString::fromLatin1(kControllerSettings));
}

void NetworkPortDialog::onReady()
{
    // A copy, because endTrial() clears m_trial and the address is still needed for the message
    // and the signal.
    const NetworkPortAddress address = m_trial->address();
    endTrial();
    setBusy(false);
    answer(tr("已连接：%1 已加入端口列表。").arg(address.hostAndPort()), true);
    emit answered(true);
    // This is the dialog's own signal with an address, not QDialog::accepted(), and emitting it
    // does not close the dialog. It comes last, when the fields are usable again and a receiver
    // may start anything.
    emit accepted(address);
}

void NetworkPortDialog::onFailed()
{
    if (!m_trial)
        return;
    // The reason is put into words before endTrial(), which takes away the port that knows it.
    QString text;
    switch (m_trial->failure()) {
    case NetworkSerialPort::Failure::Refused:
        text = tr("连接被拒绝：该端口上没有服务。");
        break;
    case NetworkSerialPort::Failure::NoRoute:
        text = tr("无法到达：没有通往该主机的路由。");
        break;
    case NetworkSerialPort::Failure::HostNotFound:
        text = tr("找不到该主机名。");
        break;
    case NetworkSerialPort::Failure::TimedOut:
        text = tr("超时：3 秒内未建立连接。");
        break;
    case NetworkSerialPort::Failure::NotRfc2217:
        text = tr("不是 RFC 2217 服务器：对方未接受 COM-PORT-OPTION。");
        break;
    case NetworkSerialPort::Failure::SettingRefused:
        text = tr("服务器拒绝了线路设置：%1").arg(m_trial->refusedSetting());
        break;
    default:
        text = tr("连接中断。");
        break;
    }
    endTrial();
    setBusy(false);
    answer(text, false);
    emit answered(false);
}

// Does nothing without a trial, so each way out may call it. The caller unlocks the fields.
void NetworkPortDialog::endTrial()
{
    if (!m_trial)
        return;
    // The order matters. The pointer is cleared first, so the dialog no longer counts as trying;
    // the signals are cut before Close(), so closing cannot report a failure. Deletion waits for
    // the event loop, because this often runs inside a slot called by the trial's own signal.
    NetworkSerialPort *trial = std::exchange(m_trial, nullptr);
    trial->disconnect(this);
    trial->Close();
    trial->deleteLater();
}

void NetworkPortDialog::closeEvent(QCloseEvent *event)
{
    // Closing during a trial gives it up without an answered signal and wipes the progress
    // message. Without a trial the last answer is still there when the dialog is shown again.
    if (m_trial) {
        endTrial();
        setBusy(false);
        m_answer->clear();
    }
    QDialog::closeEvent(event);
}
