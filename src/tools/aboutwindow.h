// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

class QLabel;
class QPlainTextEdit;

// Tools → About: the tool's version and build, its licence (MIT) and the
// licence of the CJK font built into it (SIL Open Font License 1.1), with
// both texts in full.
class AboutWindow : public ToolWindow
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *mainWindow);

    // "1.2.0" and the commit the program was built from ("abc1234 2027-01-03").
    static QString version();
    static QString build();
};
