// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class SessionRecords;

// Tools → Settings: whether the session records are written, and where.
class RecordsSettingsWindow : public ToolWindow
{
    Q_OBJECT
public:
    RecordsSettingsWindow(SessionRecords &session, QWidget *mainWindow);

    // Takes the folder and the switch as they stand in the window.
    void apply();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void setFolderText(const QString &folder);

    SessionRecords &m_session;
    QCheckBox *m_enabled = nullptr;
    QLineEdit *m_folder = nullptr;
    QLabel *m_current = nullptr;
};
