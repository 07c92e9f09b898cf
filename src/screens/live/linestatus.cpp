// SPDX-License-Identifier: MIT
#include "linestatus.h"

#include <QColor>
#include <QLabel>

LineStatus::LineStatus(QLabel *field, QObject *parent)
    : QObject(parent)
    , m_field(field)
{
}

void LineStatus::setLost(bool lost)
{
    if (lost == m_lost || !m_field)
        return;
    m_lost = lost;
    if (lost) {
        m_text = m_field->text();
        m_toolTip = m_field->toolTip();
        m_ownPalette = m_field->testAttribute(Qt::WA_SetPalette);
        m_palette = m_field->palette();
        QPalette red = m_palette;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            red.setColor(group, QPalette::WindowText, QColor(255, 0, 0));
        m_field->setPalette(red);
        m_field->setText(tr("通信中断"));
        m_field->setToolTip(tr("串口已断开。插回同一个串口适配器后，通信自动恢复。"));
    } else {
        m_field->setPalette(m_ownPalette ? m_palette : QPalette());
        m_field->setText(m_text);
        m_field->setToolTip(m_toolTip);
    }
    m_field->adjustSize();
}
