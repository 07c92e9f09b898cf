// SPDX-License-Identifier: MIT
#include "userguidewindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Shows the Markdown guide in a text browser, under a label that names the file. Each show event
// looks the file up afresh: when found it is loaded, otherwise the browser is hidden and the label
// gives the place where an installed copy would lie. The hide event empties both the document and
// the remembered path, so shownGuide() is empty while the window is hidden.
UserGuideWindow::UserGuideWindow(QWidget *mainWindow)
    : ToolWindow(QStringLiteral("User_Guide_Window"), mainWindow, QSize(860, 640))
{
    setWindowTitle(tr("用户指南"));
    m_where = new QLabel(this);
    m_where->setObjectName(QStringLiteral("Guide_Where"));
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_where->setWordWrap(true);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("Guide_Browser"));
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addWidget(m_browser, 1);
}

QString UserGuideWindow::installedGuide()
{
    // cleanPath() folds any ".." in the relative part, so the label shows a plain path.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" KSW560M_GUIDE_FROM_PROGRAM)
                           + QStringLiteral("/user-guide.md"));
}

QString UserGuideWindow::findGuide()
{
    for (const QString &path : {installedGuide(), QStringLiteral(KSW560M_SOURCE_DOCS "/user-guide.md")}) {
        // The installed copy wins; a directory of that name does not count.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void UserGuideWindow::showEvent(QShowEvent *event)
{
    m_shown = findGuide();
    if (m_shown.isEmpty()) {
        m_where->setText(tr("没有找到用户指南。安装后它在 %1。").arg(QDir::toNativeSeparators(installedGuide())));
        m_browser->hide();
    } else {
        m_where->setText(tr("用户指南：%1").arg(QDir::toNativeSeparators(m_shown)));
        // The pictures are found beside it, in images/.
        const QUrl url = QUrl::fromLocalFile(m_shown);
        // clear() on hiding empties the text but leaves source() at the old URL, and setSource()
        // with an unchanged URL would load nothing.
        if (m_browser->source() == url)
            m_browser->reload();
        else
            m_browser->setSource(url, QTextDocument::MarkdownResource);
        m_browser->show();
    }
    ToolWindow::showEvent(event);
}

void UserGuideWindow::hideEvent(QHideEvent *event)
{
    // The pictures take some megabytes; they are read again when the window
    // opens again.
    m_browser->clear();
    m_shown.clear();
    ToolWindow::hideEvent(event);
}
