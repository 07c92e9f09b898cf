// SPDX-License-Identifier: MIT
#include "recordssettingswindow.h"

#include "sessionrecords.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Edits two settings of a SessionRecords held by reference: whether records are written, and under
// which folder. Each show event fills the widgets from the session through refresh(). The browse
// and default buttons change only the text of the folder field; apply() hands the field and the
// switch to the session and then refreshes, so the window ends up showing the session's own state.
// The session must outlive the window, which owns its widgets as their parent.
RecordsSettingsWindow::RecordsSettingsWindow(SessionRecords &session, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Records_Settings"), mainWindow, QSize(560, 160))
    , m_session(session)
{
    setWindowTitle(tr("设置"));
    m_enabled = new QCheckBox(tr("写入会话记录（session.csv、events.csv）"), this);
    m_enabled->setObjectName(QStringLiteral("Records_Enabled"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("Records_Folder"));
    auto *browse = new QPushButton(tr("浏览…"), this);
    browse->setObjectName(QStringLiteral("Records_Browse"));
    auto *standard = new QPushButton(tr("默认"), this);
    standard->setObjectName(QStringLiteral("Records_Default"));
    auto *apply = new QPushButton(tr("应用"), this);
    apply->setObjectName(QStringLiteral("Records_Apply"));
    m_current = new QLabel(this);
    m_current->setTextFormat(Qt::PlainText); // never rich text: it shows names and texts from outside
    m_current->setObjectName(QStringLiteral("Records_Current"));
    m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_current->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_enabled, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("会话文件夹的位置"), this), 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(standard, 1, 3);
    grid->addWidget(m_current, 2, 0, 1, 3);
    grid->addWidget(apply, 2, 3);
    grid->setColumnStretch(1, 1);

    connect(browse, &QPushButton::clicked, this, [this] {
        // Opens at the folder now in the field, applied or not. Cancelling leaves the field
        // untouched.
        QFileDialog dialog(this, tr("会话文件夹的位置"), m_folder->text());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            setFolderText(dialog.selectedFiles().first());
    });
    connect(standard, &QPushButton::clicked, this, [this] { setFolderText(SessionRecords::defaultBaseFolder()); });
    connect(apply, &QPushButton::clicked, this, &RecordsSettingsWindow::apply);
}

void RecordsSettingsWindow::apply()
{
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    // The default folder is passed as an empty string instead of being spelled out. Both sides go
    // through cleanPath, so the default typed with a trailing slash still counts as the default. A
    // cleared field passes an empty string too.
    m_session.setBaseFolder(
        QDir::cleanPath(folder) == QDir::cleanPath(SessionRecords::defaultBaseFolder()) ? QString() : folder);
    m_session.setEnabled(m_enabled->isChecked());
    // Shows what the session now reports, which replaces the text as it was typed.
    refresh();
}

void RecordsSettingsWindow::setFolderText(const QString &folder)
{
    // Native separators are for display only; apply() turns them back before the path is used.
    m_folder->setText(QDir::toNativeSeparators(folder));
    // A long path shows from its start, where it says where it is.
    m_folder->setCursorPosition(0);
}

void RecordsSettingsWindow::refresh()
{
    m_enabled->setChecked(m_session.enabled());
    setFolderText(m_session.baseFolder());
    const QString current = m_session.currentSessionFolder();
    m_current->setText(current.isEmpty() ? tr("本次会话尚未写入文件。")
                                         : tr("本次会话：%1").arg(QDir::toNativeSeparators(current)));
}

void RecordsSettingsWindow::showEvent(QShowEvent *event)
{
    // Edits that were typed but not applied are replaced here by the session's values.
    refresh();
    ToolWindow::showEvent(event);
}
