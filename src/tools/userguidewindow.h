// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class QLabel;
class QTextBrowser;

// Tools → User guide: the user guide as installed with the tool, shown in
// the window itself (no browser needed), with where it lies; where it is not
// installed, where it would be.
class UserGuideWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit UserGuideWindow(QWidget *mainWindow);

    // The guide beside the installed program, else the one of the source tree
    // the program was built from; empty when neither is there.
    static QString findGuide();
    // Where the installed program looks for it.
    static QString installedGuide();

    QString shownGuide() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_where = nullptr;
    QTextBrowser *m_browser = nullptr;
    QString m_shown;
};
