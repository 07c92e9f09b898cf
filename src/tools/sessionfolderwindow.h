// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class QLabel;
class QLineEdit;

// Tools → Open session folder: the folder's path, to select or copy, for
// whoever has no file manager the folder could open in (a bare desktop, a
// remote session). The file manager is asked too, where there is one.
class SessionFolderWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit SessionFolderWindow(QWidget *mainWindow);

    // Shows `folder`; `asked` tells whether a file manager could be asked to
    // open it (whether one did, the system does not say).
    void showFolder(const QString &folder, bool asked);
    QString folder() const;

private:
    QLineEdit *m_path = nullptr;
    QLabel *m_note = nullptr;
};
