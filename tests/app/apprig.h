#pragma once

#include "controllermodel.h"
#include "mainform.h"
#include "simulatedport.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Answers the modal message boxes of the program while a test runs: every
// 10 ms it looks for the active modal widget and, when that is a message box
// not yet answered, records it and presses the button chosen for its
// identifier (or the box's Cancel or OK when nothing was chosen). It looks
// until its deadline, so a box that comes late is still answered and one
// that never comes does not hang the test.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString name; // the box's identifier (its object name)
        QString title;
        QString text;
        qint64 ms = 0; // on the clock given to setClock, else since the answerer was made
    };

    explicit ModalAnswerer(std::chrono::milliseconds deadline = std::chrono::seconds{100}, QObject *parent = nullptr);

    void answer(const QString &name, QMessageBox::StandardButton button);
    // Called while the box is open, before it is answered.
    std::function<void(QMessageBox *)> onShown;
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    QList<Seen> seen() const { return m_seen; }
    QStringList names() const;

private:
    void look();

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_deadlineMs;
    std::function<qint64()> m_clock;
    QHash<QString, QMessageBox::StandardButton> m_answers;
    QList<QPointer<QMessageBox>> m_answered;
    QList<Seen> m_seen;
};

// A main window on a simulated controller, made the way the start form makes
// it: the window with its port and its session. The answerer is in place
// before the window, so the load sequence's message is answered too.
class AppRig
{
public:
    struct Options
    {
        QList<int> presentPorts{1};
        bool serviceMode = false;
        quint8 language = 0;
        bool frozen = true; // values on the line stay as the test sets them
        // A confirmed exit ends the event loop as in the program, instead of
        // being counted in endRequests().
        bool ownEnd = false;
        // Runs before the window is made, e.g. to choose answers or watch boxes.
        std::function<void(ModalAnswerer &)> beforeWindow;
    };

    AppRig();
    explicit AppRig(const Options &options);
    ~AppRig();
    AppRig(const AppRig &) = delete;
    AppRig &operator=(const AppRig &) = delete;

    MainForm &form() { return *m_form; }
    SimulatedPort &port() { return static_cast<SimulatedPort &>(m_form->port()); }
    ControllerModel &model() { return port().model(); }
    ModalAnswerer &answerer() { return *m_answerer; }
    // Confirmed exits so far (the end-program hook of the window).
    int endRequests() const { return m_endRequests; }

    template <typename T = QWidget>
    T *find(const QString &name)
    {
        return m_form->findChild<T *>(name);
    }
    // The `color` property of a lamp.
    QColor color(const QString &lamp);
    // Block numbers of the read requests on the line from `from` on; -1 for
    // any other request.
    QList<int> blocksOnLine(int from = 0);

    // Stops the poll timer and runs one tick, as the timer would; returns once
    // the tick has ended.
    void tickNow();

private:
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<MainForm> m_form;
    int m_endRequests = 0;
};

// Colours of the send, receive and mode lamps.
inline const QColor kLampGreen{0, 255, 0};
inline const QColor kLampWhite{255, 255, 255};

// The read request of block 0..4 as it goes on the line.
QByteArray readRequest(int block);
