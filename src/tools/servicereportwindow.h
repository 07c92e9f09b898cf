// SPDX-License-Identifier: MIT
#pragma once

#include "toolwindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Records;

// Tools → Service report…: site, controller tag and engineer (kept in the
// settings for the next visit) and a comment, then the PDF. A report that
// cannot be written gets a message box saying where and why; the window
// keeps everything typed, and a file already at that place stays as it was.
class ServiceReportWindow : public ToolWindow
{
    Q_OBJECT
public:
    // `port` tells the port the tool talks through, as the report shows it;
    // `lineBusy` whether an exchange with the controller is under way.
    ServiceReportWindow(Records &records, std::function<QString()> port, std::function<bool()> lineBusy,
                        QWidget *mainWindow);

    QLineEdit *site() const { return m_site; }
    QLineEdit *tag() const { return m_tag; }
    QLineEdit *engineer() const { return m_engineer; }
    QPlainTextEdit *comment() const { return m_comment; }

    // Asks for the file and writes the report there. Writing takes the
    // user-interface thread for a moment: it waits until no exchange with
    // the controller is under way, so no reply window is stretched by it.
    void save();
    // Writes the report to `path`; false after the failure box.
    bool writeTo(const QString &path);
    // The name the save dialog proposes: in the folder of the last report
    // (else the documents folder), after the tag and the time.
    QString proposedPath() const;

private:
    void remember() const;
    void writeWhenLineIdle(const QString &path);

    Records &m_records;
    std::function<QString()> m_port;
    std::function<bool()> m_lineBusy;
    QLineEdit *m_site = nullptr;
    QLineEdit *m_tag = nullptr;
    QLineEdit *m_engineer = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QLabel *m_status = nullptr;
};
