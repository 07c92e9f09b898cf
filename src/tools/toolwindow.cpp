// SPDX-License-Identifier: MIT
#include "toolwindow.h"

#include "toolplacement.h"
#include "toolsettings.h"
#include "twips.h"

ToolWindow::ToolWindow(const QString &objectName, QWidget *mainWindow, QSize defaultSize)
    : QWidget(mainWindow, Qt::Window)
    , m_defaultSize(defaultSize)
{
    setObjectName(objectName);
    // The main window's family, not the desktop's Latin one.
    setFont(twips::toolFont());
}

QString ToolWindow::settingsKey(const char *what) const
{
    return QStringLiteral("tools/%1/%2").arg(objectName(), QLatin1String(what));
}

void ToolWindow::open()
{
    if (!m_restored) {
        m_restored = true;
        // The place and size of the last time; a place that has gone off
        // every screen (a screen unplugged, another arrangement) is dropped
        // and the window opens beside the main window, its size kept.
        const QSettings settings = toolSettings();
        const QByteArray geometry = settings.value(settingsKey("geometry")).toByteArray();
        const QVariant frame = settings.value(settingsKey("frame"));
        const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
        if (!restored)
            resize(m_defaultSize);
        if (!restored || (frame.isValid() && !toolplacement::onSomeScreen(frame.toRect())))
            toolplacement::placeBeside(this, parentWidget());
    }
    show();
    raise();
    activateWindow();
}

void ToolWindow::hideEvent(QHideEvent *event)
{
    QSettings settings = toolSettings();
    settings.setValue(settingsKey("geometry"), saveGeometry());
    settings.setValue(settingsKey("frame"), frameGeometry());
    QWidget::hideEvent(event);
}
