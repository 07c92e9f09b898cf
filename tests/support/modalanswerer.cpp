// SPDX-License-Identifier: MIT
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace {
// Every answerer alive, so that a fallback one can keep out of the way.
QList<ModalAnswerer *> &alive()
{
    // Made on first use. The list does not own its entries: the constructor adds each answerer and
    // the destructor takes it out.
    static QList<ModalAnswerer *> all;
    return all;
}
} // namespace

ModalAnswerer::ModalAnswerer(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent)
    , m_deadlineMs(deadline.count())
{
    alive() << this;
    m_since.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
    alive().removeOne(this);
}

ModalAnswerer &ModalAnswerer::answer(const QString &id, QMessageBox::StandardButton button)
{
    // Returning the object lets calls be chained; answers for one identifier are used in the order
    // they were queued.
    m_answers[id].append(button);
    return *this;
}

QStringList ModalAnswerer::ids() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.id;
    return out;
}

QStringList ModalAnswerer::strangers() const
{
    QStringList out;
    for (const Seen &s : m_seen) {
        if (!s.box)
            out << s.title;
    }
    return out;
}

void ModalAnswerer::look()
{
    // Past the deadline the timer stops for good, and boxes that come later stay open.
    if (m_since.elapsed() > m_deadlineMs) {
        m_timer.stop();
        return;
    }
    if (m_fallback) {
        for (const ModalAnswerer *other : alive()) {
            if (!other->m_fallback)
                return;
        }
    }
    QWidget *modal = QApplication::activeModalWidget();
    // The entries are QPointers, so a destroyed widget's turn to null and a new widget at the same
    // address is not taken for it.
    if (!modal || !modal->isVisible() || m_handled.contains(modal))
        return;

    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box && m_fallback)
        return; // a file dialog is the test's own business
    if (!box) {
        // Marked and recorded before the handler runs, so seen() already ends with this widget.
        m_handled << modal;
        Seen s;
        s.id = modal->objectName();
        s.title = QStringLiteral("%1 (%2)").arg(modal->objectName(), modal->metaObject()->className());
        s.ms = now();
        s.box = false;
        m_seen.append(s);
        if (onOtherModal)
            onOtherModal(modal);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }

    QMessageBox::StandardButton which = QMessageBox::NoButton;
    if (m_chooser) {
        which = m_chooser(box);
        if (which == QMessageBox::NoButton)
            return; // left open for now
    } else {
        QList<QMessageBox::StandardButton> &queued = m_answers[box->objectName()];
        // With Yes and then No queued, the first box gets Yes and every later one No, as the last
        // entry is never taken out.
        if (!queued.isEmpty())
            which = queued.size() > 1 ? queued.takeFirst() : queued.first();
        // A queued button that the box does not have is replaced in the same way as a missing
        // answer.
        if (which == QMessageBox::NoButton || !box->button(which))
            which = box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    }
    // Marked only now, because a box the chooser left open must be met again on the next turn.
    m_handled << modal;
    m_seen.append({box->objectName(), box->windowTitle(), box->text(), now(), which, true});
    if (onShown)
        onShown(box);
    // The chooser's button was not checked against the box, so it may be missing here; reject()
    // then closes the box.
    if (QAbstractButton *b = box->button(which))
        b->click();
    else
        box->reject();
}
