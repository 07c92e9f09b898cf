#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the program's modal message boxes from a script, the way a user
// would: every 10 ms it looks at the active modal widget; a message box it
// has not answered yet is recorded and answered with the next scripted
// button. A box the script does not expect is recorded too and dismissed
// (Cancel where the box has it, else OK), so a wrong box fails the test's
// comparison instead of hanging it. It gives up at its deadline.
class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString id;    // the box's objectName: MsgConfirmWrite, MsgWriteFail, ...
        QString title;
        QString text;
        qint64 ms = 0; // on the answerer's clock when the box was found
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        bool expected = false;
    };

    // `clock` gives the time stamps of Seen::ms (by default milliseconds
    // since the answerer was made).
    explicit ModalAnswerer(std::function<qint64()> clock = {}, int deadlineMs = 60000)
        : m_clock(std::move(clock))
        , m_deadlineMs(deadlineMs)
    {
        m_elapsed.start();
        if (!m_clock)
            m_clock = [this] { return m_elapsed.elapsed(); };
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    // Queues the answer to the next box; it must carry identifier `id`.
    ModalAnswerer &answer(const QString &id, QMessageBox::StandardButton button)
    {
        m_script.append({id, button});
        return *this;
    }

    // Runs with each box just before it is answered, to look at the screen
    // as the user sees it while the box is up.
    std::function<void(const Seen &)> onShown;

    QList<Seen> seen() const { return m_seen; }
    QStringList ids() const
    {
        QStringList out;
        for (const Seen &s : m_seen)
            out << s.id;
        return out;
    }
    bool scriptDone() const { return m_script.isEmpty(); }
    const Seen *first(const QString &id) const
    {
        for (const Seen &s : m_seen)
            if (s.id == id)
                return &s;
        return nullptr;
    }

private:
    struct Step
    {
        QString id;
        QMessageBox::StandardButton button;
    };

    void poll()
    {
        if (m_elapsed.elapsed() > m_deadlineMs) {
            m_timer.stop();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_lastAnswered)
            return;
        m_lastAnswered = box;

        Seen s;
        s.id = box->objectName();
        s.title = box->windowTitle();
        s.text = box->text();
        s.ms = m_clock();
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        if (!m_script.isEmpty() && m_script.first().id == s.id) {
            button = m_script.takeFirst().button;
            s.expected = true;
        } else {
            button = box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        }
        s.answer = button;
        m_seen.append(s);
        if (onShown)
            onShown(s);
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    }

    std::function<qint64()> m_clock;
    QElapsedTimer m_elapsed;
    int m_deadlineMs;
    QTimer m_timer;
    QList<Step> m_script;
    QList<Seen> m_seen;
    QPointer<QMessageBox> m_lastAnswered;
};
