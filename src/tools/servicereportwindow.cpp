// SPDX-License-Identifier: MIT
#include "servicereportwindow.h"

#include "messages.h"
#include "servicereport.h"
#include "toolsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Collects the typed parts of a service report, asks for a place and has ServiceReport write the
// PDF. save() runs the file dialog, writeWhenLineIdle() holds the job back while the line is busy,
// and writeTo() gathers the records, adds the fields and reports the outcome. The keys below carry
// site, tag, engineer and last folder from one run to the next through the tool settings; the
// comment is not among them.
const QString kSiteKey = QStringLiteral("report/site");
const QString kTagKey = QStringLiteral("report/tag");
const QString kEngineerKey = QStringLiteral("report/engineer");
const QString kFolderKey = QStringLiteral("report/folder");
} // namespace

ServiceReportWindow::ServiceReportWindow(Records &records, std::function<QString()> port,
                                         std::function<bool()> lineBusy, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Service_Report_Window"), mainWindow, QSize(460, 360))
    , m_records(records)
    , m_port(std::move(port))
    , m_lineBusy(std::move(lineBusy))
{
    setWindowTitle(tr("服务报告"));
    const QSettings settings = toolSettings();
    // Creates a field holding the stored text; a key that was never stored gives an empty field.
    const auto line = [this, &settings](const char *name, const QString &key) {
        auto *edit = new QLineEdit(settings.value(key).toString(), this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_site = line("Report_Site", kSiteKey);
    m_tag = line("Report_Tag", kTagKey);
    m_engineer = line("Report_Engineer", kEngineerKey);
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("Report_Comment"));
    auto *saveButton = new QPushButton(tr("保存 PDF…"), this);
    saveButton->setObjectName(QStringLiteral("Report_Save"));
    connect(saveButton, &QPushButton::clicked, this, &ServiceReportWindow::save);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_status->setObjectName(QStringLiteral("Report_Status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    form->addRow(tr("现场："), m_site);
    form->addRow(tr("控制器标签："), m_tag);
    form->addRow(tr("工程师："), m_engineer);
    form->addRow(tr("备注："), m_comment);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(saveButton, 0, Qt::AlignRight);
    layout->addWidget(m_status);
}

void ServiceReportWindow::remember() const
{
    // Runs before the save dialog and again in writeTo(), so the texts are kept even when the
    // dialog is cancelled or the write fails.
    QSettings settings = toolSettings();
    settings.setValue(kSiteKey, m_site->text());
    settings.setValue(kTagKey, m_tag->text());
    settings.setValue(kEngineerKey, m_engineer->text());
}

QString ServiceReportWindow::proposedPath() const
{
    QString folder = toolSettings().value(kFolderKey).toString();
    // The remembered folder may have been deleted, or may sit on a drive that is no longer
    // connected.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // No direction marks or control characters in a file name, and no
    // endless one.
    QString tag = ServiceReport::printable(m_tag->text(), 40).remove(QChar(0x2026)).trimmed();
    // A run of spaces and characters that file names cannot hold on some systems becomes one
    // underscore: "Q1 / A:2" turns into "Q1_A_2".
    tag.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s]+")), QStringLiteral("_"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    // Without a tag the name goes straight to the time stamp, which avoids a doubled hyphen. Tag
    // and stamp go into one arg() call, so a "%2" typed in the tag stays as it is.
    const QString name = tag.isEmpty() ? QStringLiteral("KSW560M-%1.pdf").arg(stamp)
                                       : QStringLiteral("KSW560M-%1-%2.pdf").arg(tag, stamp);
    return QDir(folder).filePath(name);
}

void ServiceReportWindow::save()
{
    remember();
    const QString path =
        QFileDialog::getSaveFileName(this, tr("保存服务报告"), proposedPath(), tr("PDF 文件 (*.pdf)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        writeWhenLineIdle(path);
}

// Returns at once when the line is busy, so the caller cannot take the return as a sign that the
// report exists. A missing m_lineBusy function counts as an idle line.
void ServiceReportWindow::writeWhenLineIdle(const QString &path)
{
    // An exchange waits in an event loop of its own; this is looked at again
    // until it is over (a poll tick's exchanges take about a second).
    if (m_lineBusy && m_lineBusy()) {
        // Goes back to the event loop instead of blocking, since the exchange being waited for
        // needs that loop to finish. The path is captured by value because the reference ends with
        // this call, and with the window as context the timer does nothing once the window is
        // destroyed.
        QTimer::singleShot(20, this, [this, path] { writeWhenLineIdle(path); });
        return;
    }
    writeTo(path);
}

bool ServiceReportWindow::writeTo(const QString &path)
{
    remember();
    // The fields and records are read now, not when the dialog closed, so changes made while
    // waiting for the line are included. Without a port function the text is empty, and the report
    // shows the port as not filled in.
    ServiceReportData data = ServiceReport::collect(m_records, m_port ? m_port() : QString());
    data.site = m_site->text();
    data.tag = m_tag->text();
    data.engineer = m_engineer->text();
    data.comment = m_comment->toPlainText();
    QString error;
    if (!ServiceReport::writePdf(data, path, &error)) {
        m_status->setText(tr("服务报告没有保存。"));
        Messages::show(this, "ReportSaveFail", QMessageBox::Warning, tr("服务报告"),
                       tr("服务报告没有保存：\n%1\n\n原因：%2\n\n填写的内容仍在窗口中，可以换一个位置再保存。")
                           .arg(QDir::toNativeSeparators(path), error),
                       QMessageBox::Ok);
        return false;
    }
    // The folder is remembered only after a successful write, so a place that failed is not
    // proposed next time.
    toolSettings().setValue(kFolderKey, QFileInfo(path).absolutePath());
    m_status->setText(tr("服务报告已保存：%1").arg(QDir::toNativeSeparators(path)));
    return true;
}
