// SPDX-License-Identifier: MIT
#include "toolwindow.h"

#include "toolsettings.h"

ToolWindow::ToolWindow(const QString &objectName, QWidget *mainWindow, QSize defaultSize)
    : QWidget(mainWindow, Qt::Window)
    , m_defaultSize(defaultSize)
{
    setObjectName(objectName);
}

void ToolWindow::open()
{
    if (!m_restored) {
        m_restored = true;
        const QByteArray geometry =
            toolSettings().value(QStringLiteral("tools/%1/geometry").arg(objectName())).toByteArray();
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            resize(m_defaultSize);
    }
    show();
    raise();
    activateWindow();
}

void ToolWindow::hideEvent(QHideEvent *event)
{
    toolSettings().setValue(QStringLiteral("tools/%1/geometry").arg(objectName()), saveGeometry());
    QWidget::hideEvent(event);
}
