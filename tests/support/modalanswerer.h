// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

// Answers the program's modal boxes while a test runs, the way a user would:
// every 10 ms it looks at the active modal widget. A message box it has not
// answered yet is recorded and answered with
//  - the chooser's button, when a chooser is set (NoButton leaves the box
//    open for now; it is asked again on the next turn), else
//  - the next button queued with answer() for the box's identifier (the
//    last one queued for an identifier answers every later box of it), else
//  - Cancel where the box has it, else OK,
// so a box the test does not expect is recorded and dismissed, and fails the
// test's comparison instead of hanging it. Any other modal widget (a file
// dialog) is recorded too and handed to onOtherModal, or closed. It gives up
// at its deadline, so a box that never comes cannot hang a test either.
//
// A fallback answerer (the one a ToolRig keeps for the window's start) stays
// quiet while any other answerer exists, so a test's own answerer is the only
// one that answers, and it answers message boxes only.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString id; // the widget's identifier (object name): MsgConfirmWrite, ...
        QString title;
        QString text;  // a message box's text
        qint64 ms = 0; // when it was answered, on the answerer's clock
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        bool box = true; // false for a modal widget that is no message box
    };
    using Chooser = std::function<QMessageBox::StandardButton(QMessageBox *box)>;

    explicit ModalAnswerer(std::chrono::milliseconds deadline = std::chrono::minutes{10}, QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Queues the answer to the next box with identifier `id`.
    ModalAnswerer &answer(const QString &id, QMessageBox::StandardButton button);
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // Runs with each message box just before it is answered, to look at the
    // screen as the user sees it while the box is up (seen().last() is that box).
    std::function<void(QMessageBox *box)> onShown;
    // Gets each other modal widget once; it must close it.
    std::function<void(QWidget *widget)> onOtherModal;
    // The clock of Seen::ms; by default milliseconds since the answerer was made.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setFallback(bool fallback) { m_fallback = fallback; }

    QList<Seen> seen() const { return m_seen; }
    // Identifiers of every modal widget met, in order.
    QStringList ids() const;
    void clearSeen() { m_seen.clear(); }
    // Modal widgets that were no message boxes, as "name (class)".
    QStringList strangers() const;

private:
    void look();
    qint64 now() const { return m_clock ? m_clock() : m_since.elapsed(); }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_deadlineMs;
    bool m_fallback = false;
    std::function<qint64()> m_clock;
    Chooser m_chooser;
    QHash<QString, QList<QMessageBox::StandardButton>> m_answers;
    QList<QPointer<QWidget>> m_handled;
    QList<Seen> m_seen;
};
