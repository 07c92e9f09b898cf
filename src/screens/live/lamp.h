// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

// A status lamp: a filled circle or rectangle with a black border. Only its
// fill colour changes while the program runs.
class Lamp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Shape shape READ shape CONSTANT)
    Q_PROPERTY(int borderWidth READ borderWidth CONSTANT)
    Q_PROPERTY(bool muted READ muted WRITE setMuted)
public:
    enum class Shape { Circle, Rectangle };
    Q_ENUM(Shape)

    // `name` becomes the object name; geometry is set by the caller.
    Lamp(Shape shape, int borderWidth, const QColor &color, const QString &name, QWidget *parent);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    Shape shape() const { return m_shape; }
    int borderWidth() const { return m_borderWidth; }
    // A muted lamp shows an old state: its colour washed towards grey and a
    // grey border, while color() stays the colour it stands for.
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    // The fill a muted lamp of colour `c` paints.
    static QColor mutedFill(const QColor &c);

signals:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    int m_borderWidth;
    QColor m_color;
    bool m_muted = false;
};

// A straight line between two points of its container, painted by a child
// widget that covers just the line, so that each line keeps its own name.
class MimicLine : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPoint from READ from CONSTANT)
    Q_PROPERTY(QPoint to READ to CONSTANT)
    Q_PROPERTY(int lineWidth READ lineWidth CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(Qt::PenStyle dashStyle READ dashStyle CONSTANT)
public:
    // `from` and `to` in pixels of the parent.
    MimicLine(QPoint from, QPoint to, int lineWidth, const QColor &color, Qt::PenStyle dashStyle, const QString &name,
              QWidget *parent);

    QPoint from() const { return m_from; }
    QPoint to() const { return m_to; }
    int lineWidth() const { return m_lineWidth; }
    QColor color() const { return m_color; }
    Qt::PenStyle dashStyle() const { return m_dashStyle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_from;
    QPoint m_to;
    int m_lineWidth;
    QColor m_color;
    Qt::PenStyle m_dashStyle;
};

// An opaque rectangle in the system's window-background colour (the colour of
// text areas, QPalette::Base), under a caption that would otherwise stand on
// the coloured mimic.
class Plate : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color)
public:
    Plate(const QString &name, QWidget *parent);

    // The application's window-background colour, whatever the container's colour.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
