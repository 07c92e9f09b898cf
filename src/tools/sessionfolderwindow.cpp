// SPDX-License-Identifier: MIT
#include "sessionfolderwindow.h"

#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Shows the path of a folder in a read-only field and offers to copy it. showFolder() fills in the
// path and a note before it opens the window, and the copy button replaces that note with a
// confirmation. The field is the only place the path is kept, so folder() reads it back from
// there.
SessionFolderWindow::SessionFolderWindow(QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Session_Folder_Window"), mainWindow, QSize(760, 110))
{
    setWindowTitle(tr("会话文件夹"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Session_Folder_Path"));
    // Read-only still allows selecting and copying by hand.
    m_path->setReadOnly(true);
    auto *copy = new QPushButton(tr("复制(&C)"), this);
    copy->setObjectName(QStringLiteral("Session_Folder_Copy"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Session_Folder_Note"));
    m_note->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("会话文件夹："), this), 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(copy, 0, 2);
    grid->addWidget(m_note, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // The empty third row takes spare height, so the path and note stay together at the top.
    grid->setRowStretch(2, 1);

    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_path->text());
        // The selection shows what was copied.
        m_path->selectAll();
        m_note->setText(tr("路径已复制到剪贴板。"));
    });
}

void SessionFolderWindow::showFolder(const QString &folder, bool asked)
{
    m_path->setText(QDir::toNativeSeparators(folder));
    // The start of the path is what tells where it is; the end shows on
    // selecting or scrolling.
    m_path->setCursorPosition(0);
    m_note->setText(asked ? tr("也已请文件管理器打开此文件夹。") : tr("没有能打开此文件夹的文件管理器。"));
    open();
}

QString SessionFolderWindow::folder() const
{
    // Undoes the conversion made for display in showFolder().
    return QDir::fromNativeSeparators(m_path->text());
}
