// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QObject>

class QWidget;

// Every message box of the program, with its texts in both languages, its
// icon and its buttons. Each box is modal and carries its identifier as
// object name, so it can be found while it is open.
class Messages : public QObject
{
    Q_OBJECT
public:
    // No usable serial port, or the chosen one cannot be opened.
    static void MsgNoPort(QWidget *parent);
    // The controller did not answer, or answered wrongly.
    static void MsgNoReply(QWidget *parent);
    // "Really write?" before every register write. True for OK.
    static bool MsgConfirmWrite(QWidget *parent);
    // "Really exit?" True for OK.
    static bool MsgConfirmExit(QWidget *parent);
    // A register write failed three attempts. True for Retry.
    static bool MsgWriteFail(QWidget *parent);
    // A file without the configuration signature.
    static void MsgBadFile(QWidget *parent);
    // A configuration file could not be saved: the user must not believe it was.
    static void MsgSaveFail(QWidget *parent, const QString &path);
    // A value the tool refuses before it asks to write it.
    enum class BadValue { Abnormal2Delay, Correction };
    static void MsgBadValue(QWidget *parent, BadValue which);
    // A correction text that does not begin with a number (it would be
    // written as 0): refused before the confirmation.
    static void MsgNoNumber(QWidget *parent, const QString &text);

    // The texts themselves, in the current language.
    static QString noPortText();
    static QString noPortTitle();
    static QString noReplyText();
    static QString noReplyTitle();
    static QString confirmWriteText();
    static QString confirmWriteTitle();
    static QString confirmExitText();
    static QString confirmExitTitle();
    static QString writeFailText();
    static QString writeFailTitle();
    static QString badFileText();
    static QString badFileTitle();
    static QString saveFailText(const QString &path);
    static QString saveFailTitle();

    // A modal box with the given identifier as object name, its text shown as
    // plain text, the first of OK, Retry, Cancel it has the default button.
    // The boxes above, and those of the Tools menu's windows, are all shown so.
    static QMessageBox::StandardButton show(QWidget *parent, const char *identifier, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons);
};
