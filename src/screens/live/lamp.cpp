// SPDX-License-Identifier: MIT
#include "lamp.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

Lamp::Lamp(Shape shape, int borderWidth, const QColor &color, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_borderWidth(borderWidth)
    , m_color(color)
{
    setObjectName(name);
    setAccessibleName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A rectangle covers every pixel of the widget, so nothing beneath it
    // needs painting when it changes colour (the line lamps do at every
    // request and reply).
    setAttribute(Qt::WA_OpaquePaintEvent, shape == Shape::Rectangle);
}

void Lamp::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(m_color);
}

void Lamp::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

QColor Lamp::mutedFill(const QColor &c)
{
    // Two parts grey to one part colour: a green lamp reads as pale
    // grey-green, a red one as grey-pink, white stays light grey.
    const QColor grey(176, 176, 176);
    return QColor((c.red() + 2 * grey.red()) / 3, (c.green() + 2 * grey.green()) / 3,
                  (c.blue() + 2 * grey.blue()) / 3);
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal half = m_borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(m_muted ? QColor(128, 128, 128) : QColor(Qt::black), m_borderWidth, Qt::SolidLine, Qt::SquareCap,
                  Qt::MiterJoin));
    p.setBrush(m_muted ? mutedFill(m_color) : m_color);
    if (m_shape == Shape::Circle) {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(box);
    } else {
        p.drawRect(box);
    }
}

MimicLine::MimicLine(QPoint from, QPoint to, int lineWidth, const QColor &color, Qt::PenStyle dashStyle,
                     const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_from(from)
    , m_to(to)
    , m_lineWidth(lineWidth)
    , m_color(color)
    , m_dashStyle(dashStyle)
{
    setObjectName(name);
    setAccessibleName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Cover the line and its round caps, no more.
    const int margin = (lineWidth + 1) / 2 + 1;
    setGeometry(QRect(from, to).normalized().adjusted(-margin, -margin, margin, margin));
}

void MimicLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Slanted strokes of the switch blades and the triangle look ragged without smoothing;
    // upright ones stay crisp without it.
    if (m_from.x() != m_to.x() && m_from.y() != m_to.y())
        p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_lineWidth, m_dashStyle, Qt::RoundCap, Qt::RoundJoin));
    // Odd widths sit on pixel centres; even widths on pixel edges.
    const QPointF shift = (m_lineWidth % 2) ? QPointF(0.5, 0.5) : QPointF(0, 0);
    p.drawLine(QPointF(m_from - pos()) + shift, QPointF(m_to - pos()) + shift);
}

Plate::Plate(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The system's window-background colour is the colour of text areas (white
// unless the desktop says otherwise), not the colour of forms.
QColor Plate::color() const
{
    return palette().color(QPalette::Active, QPalette::Base);
}

void Plate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color());
}
