// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QLabel;

// The serial settings field of the status strip (Hint_Label(0)) while the
// line is lost: "通信中断" in red in place of the settings text, told once
// and without a message box; the settings text comes back with the line.
class LineStatus : public QObject
{
    Q_OBJECT
public:
    explicit LineStatus(QLabel *field, QObject *parent = nullptr);

    void setLost(bool lost);
    bool lost() const { return m_lost; }
    // Something the engineer must know about the line that came back (a
    // controller other than before), in red in the same place until the line
    // is lost again or a port is chosen; empty takes it away.
    void setNotice(const QString &text);
    QString notice() const { return m_notice; }

private:
    void showInstead(const QString &text, const QString &toolTip);
    void restore();

    QPointer<QLabel> m_field;
    bool m_lost = false;
    QString m_text; // what the field said before the line was lost
    QString m_toolTip;
    QPalette m_palette;
    bool m_ownPalette = false;
    bool m_replaced = false; // the field shows the loss or the notice
    QString m_notice;
};
