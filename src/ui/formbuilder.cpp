// SPDX-License-Identifier: MIT
#include "formbuilder.h"

#include "twips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace formbuilder {

namespace {

// Turns a table of rows into widgets in one pass and keeps them findable by object name. Standard
// kinds are made here, while kinds from Own on go to the form's callback. Fixed captions are set
// at once; translated ones are queued, so they stay blank until retranslate() runs, which can be
// called again after each change of language.
QWidget *make(int kind, QWidget *parent)
{
    switch (kind) {
    case Frame:
        return new QGroupBox(parent);
    case Panel:
        return new QFrame(parent);
    case Label:
        return new QLabel(parent);
    case Button:
        return new QPushButton(parent);
    case Option:
        return new QRadioButton(parent);
    case TextBox:
        return new QLineEdit(parent);
    case List:
        return new QComboBox(parent);
    case HScroll:
        return new QScrollBar(Qt::Horizontal, parent);
    case Progress:
        return new QProgressBar(parent);
    }
    return nullptr;
}

} // namespace

void setCaption(QWidget *w, const QString &text)
{
    // QAbstractButton covers both the push and the radio buttons.
    if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else
        Q_ASSERT_X(false, "formbuilder::setCaption", qPrintable(w->objectName()));
}

Form::Form(QWidget *form, const char *context, const Control *rows, std::size_t count, const Make &makeOwn,
           const Dress &dress)
    : m_context(context)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Control &row = rows[i];
        // The lookup sees just the rows already made, so a container's row must come before those
        // of its children.
        QWidget *parent = row.parent ? widget(row.parent) : form;
        const bool autoSized = row.w == 0 && row.h == 0;
        QWidget *w = nullptr;
        if (row.kind >= Own) {
            Q_ASSERT_X(makeOwn, "formbuilder::Form", row.name);
            w = makeOwn(row, parent);
        } else {
            w = make(row.kind, parent);
            w->setObjectName(QString::fromUtf8(row.name));
            // Twips are rounded to pixels: x 150, y 300 moves the control to 10, 20. Its size
            // follows once the caption is set.
            if (autoSized)
                w->move(twips::point(row.x, row.y));
            else
                w->setGeometry(twips::rect(row.x, row.y, row.w, row.h));
        }
        // A control from the form's callback must carry the row's name as well, since that name is
        // the key for widget() and for later rows.
        Q_ASSERT_X(w && w->objectName() == QString::fromUtf8(row.name), "formbuilder::Form", row.name);
        m_byName.insert(w->objectName(), w);

        if (row.points > 0)
            w->setFont(twips::songFont(row.points));
        if (row.align) {
            if (auto *l = qobject_cast<QLabel *>(w))
                l->setAlignment(row.align);
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setAlignment(row.align);
        }
        // Runs after the font and alignment, so the dress can override them, and before the
        // caption, so adjustSize() measures with the final look.
        if (dress)
            dress(w, row);
        if (row.caption.source && !row.caption.translated) {
            setCaption(w, QString::fromUtf8(row.caption.source));
            if (autoSized)
                w->adjustSize();
        } else if (row.caption.source) {
            m_captioned.append({w, row.caption, autoSized});
        }
    }
}

QWidget *Form::widget(const char *name) const
{
    QWidget *w = m_byName.value(QString::fromUtf8(name));
    Q_ASSERT_X(w, "formbuilder::Form", name);
    return w;
}

void Form::retranslate()
{
    for (const Captioned &c : std::as_const(m_captioned))
        setCaption(c.widget, QCoreApplication::translate(m_context, c.caption.source, c.caption.comment));
    // Sizes follow the texts, because adjustSize() measures the caption now in place.
    for (const Captioned &c : std::as_const(m_captioned)) {
        if (c.autoSized)
            c.widget->adjustSize();
    }
}

} // namespace formbuilder
