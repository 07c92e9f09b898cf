// SPDX-License-Identifier: MIT
#include "linestatus.h"

#include <QColor>
#include <QLabel>

// Swaps a label's text, tooltip and palette for a red message and puts them back later. The first
// showInstead saves the original look, and m_replaced keeps a second message from being saved over
// it until restore runs. A lost line outranks a notice: setLost clears it, and setNotice does
// nothing meanwhile.
LineStatus::LineStatus(QLabel *field, QObject *parent)
    : QObject(parent)
    , m_field(field)
{
}

void LineStatus::setLost(bool lost)
{
    // setLost(false) on a line that was not lost still goes through while a notice shows, to
    // remove it.
    if (!m_field || (lost == m_lost && (lost || m_notice.isEmpty())))
        return;
    m_lost = lost;
    m_notice.clear();
    if (lost)
        showInstead(tr("通信中断"), tr("串口已断开。插回同一个串口适配器后，通信自动恢复。"));
    else
        restore();
}

void LineStatus::setNotice(const QString &text)
{
    if (!m_field || m_lost || text == m_notice)
        return;
    m_notice = text;
    if (text.isEmpty())
        restore();
    else
        showInstead(text, text);
}

void LineStatus::showInstead(const QString &text, const QString &toolTip)
{
    if (!m_replaced) {
        m_replaced = true;
        m_text = m_field->text();
        m_toolTip = m_field->toolTip();
        m_ownPalette = m_field->testAttribute(Qt::WA_SetPalette);
        m_palette = m_field->palette();
        QPalette red = m_palette;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            red.setColor(group, QPalette::WindowText, QColor(255, 0, 0));
        m_field->setPalette(red);
    }
    m_field->setText(text);
    m_field->setToolTip(toolTip);
    m_field->adjustSize();
}

void LineStatus::restore()
{
    if (!m_replaced)
        return;
    m_replaced = false;
    // An empty QPalette lets a label without its own palette inherit colours again.
    m_field->setPalette(m_ownPalette ? m_palette : QPalette());
    m_field->setText(m_text);
    m_field->setToolTip(m_toolTip);
    m_field->adjustSize();
}
