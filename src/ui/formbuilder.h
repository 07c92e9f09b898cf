// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>

// Builds a form's controls from its layout table: one row per control, in
// the order the controls are made (which is their stacking order and their
// default tab order), with geometry in twips and the caption as the form's
// tr() takes it.
namespace formbuilder {

// The controls the builder makes itself. A form numbers its own kinds from
// `Own` on and makes them in its `Make`.
enum Kind : int {
    Frame,    // QGroupBox
    Panel,    // QFrame
    Label,    // QLabel
    Button,   // QPushButton
    Option,   // QRadioButton
    TextBox,  // QLineEdit
    List,     // QComboBox
    HScroll,  // horizontal QScrollBar
    Progress, // QProgressBar
    Own = 100
};

// A caption: the source text and the disambiguation the form's tr() would
// be given. Write it with QT_TR_NOOP or QT_TRANSLATE_NOOP3 so that lupdate
// finds it; fixed() for a text that is the same in every language.
struct Text
{
    constexpr Text() = default;
    constexpr Text(const char *source)
        : source(source)
    {
    }
    constexpr Text(const char *source, const char *comment)
        : source(source)
        , comment(comment)
    {
    }
    const char *source = nullptr;
    const char *comment = nullptr;
    bool translated = true;
};

constexpr Text fixed(const char *text)
{
    Text t(text);
    t.translated = false;
    return t;
}

struct Control
{
    int kind;           // Kind, or one of the form's own
    const char *name;   // object name (UTF-8)
    const char *parent; // the container's object name; nullptr: the form
    int x, y, w, h;     // twips in the container; w and h 0: sized to the caption
    Text caption = {};
    qreal points = 0;         // 宋体 of this size; 0: the container's font
    Qt::Alignment align = {}; // 0: the control's own
    int look = 0;             // the form's own class of colours, frame or pen (0: none)
};

// The controls of one form, made from its table.
class Form
{
public:
    // Makes a control of the form's own kind in `parent`, object name and
    // geometry included.
    using Make = std::function<QWidget *(const Control &, QWidget *parent)>;
    // Gives a control its look; called as soon as the control is made and
    // placed, before the next one is made.
    using Dress = std::function<void(QWidget *, const Control &)>;

    Form() = default;
    // `context` is the tr() context of the captions: the form's class name.
    template <std::size_t N>
    Form(QWidget *form, const char *context, const Control (&rows)[N], const Make &make = {}, const Dress &dress = {})
        : Form(form, context, rows, N, make, dress)
    {
    }
    Form(QWidget *form, const char *context, const Control *rows, std::size_t count, const Make &make,
         const Dress &dress);

    // The control named `name`; it must be in the table.
    QWidget *widget(const char *name) const;
    template <typename T> T *get(const char *name) const
    {
        T *w = qobject_cast<T *>(widget(name));
        Q_ASSERT_X(w, "formbuilder::Form::get", name);
        return w;
    }

    // Sets every translated caption in the current language and sizes the
    // controls that follow their caption.
    void retranslate();

private:
    struct Captioned
    {
        QWidget *widget;
        Text caption;
        bool autoSized;
    };
    const char *m_context = nullptr;
    QHash<QString, QWidget *> m_byName;
    QList<Captioned> m_captioned;
};

// Sets the caption of a label, button, frame or text box.
void setCaption(QWidget *w, const QString &text);

} // namespace formbuilder
