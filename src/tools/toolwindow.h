// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// A window of the Tools menu: an ordinary top-level window of the main
// window (it closes with it) whose place and size are kept in the settings
// under its object name. The first time it opens beside the main window.
class ToolWindow : public QWidget
{
    Q_OBJECT
public:
    ToolWindow(const QString &objectName, QWidget *mainWindow, QSize defaultSize);

    // Shows the window (restoring its place the first time) and raises it.
    void open();

protected:
    void hideEvent(QHideEvent *event) override;
    // The size the window first opens in, where it has none remembered.
    void setDefaultSize(QSize size) { m_defaultSize = size; }

private:
    QString settingsKey(const char *what) const;

    bool m_restored = false;
    QSize m_defaultSize;
};
