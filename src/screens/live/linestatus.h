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

private:
    QPointer<QLabel> m_field;
    bool m_lost = false;
    QString m_text; // what the field said before the line was lost
    QString m_toolTip;
    QPalette m_palette;
    bool m_ownPalette = false;
};
