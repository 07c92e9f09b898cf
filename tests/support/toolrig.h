// SPDX-License-Identifier: MIT
#pragma once

#include "controllermodel.h"
#include "mainform.h"
#include "modalanswerer.h"
#include "servicesession.h"
#include "simulatedport.h"
#include "windowparts.h"

#include <QColor>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;

// The simulated port with a note of every time the tool cut the line short
// on its side: output dropped (DiscardOutput) or the port closed while a
// request may still be going out.
class TracingPort : public SimulatedPort
{
    Q_OBJECT
public:
    struct Cut
    {
        qint64 ms = 0; // on clockMs()
        QString what;  // "DiscardOutput" or "Close"
        qsizetype fragmentsBefore = 0;
    };
    using SimulatedPort::SimulatedPort;
    bool DiscardOutput() override;
    void Close() override;
    QList<Cut> cuts() const { return m_cuts; }
    // The cut that explains fragment `index` on the line: one made after its
    // first byte was in and before the controller dropped it as a fragment,
    // so that its remaining bytes never came.
    QString cutDuring(qsizetype index) const;

private:
    QList<Cut> m_cuts;
};

// The whole tool on a simulated controller, made the way the start form
// makes it: the main window with its port and the session (language,
// service mode). Its end of the program only counts, so nothing ends the
// test process, unless the options ask for the program's own end.
// Its own answerer is in place before the window, so a box of the load
// sequence is answered too; it is a fallback that keeps quiet while the test
// has an answerer of its own.
class ToolRig
{
public:
    struct Options
    {
        QList<int> presentPorts{1};
        bool serviceMode = false;
        quint8 language = 0;
        bool frozen = true;      // values on the line stay as the test sets them
        bool fastLine = false;   // the simulator's unpaced line (for tests that time nothing)
        bool answerBoxes = true; // false: the test answers every box itself
        // A confirmed exit ends the event loop as in the program, instead of
        // being counted in endRequests().
        bool ownEnd = false;
        // Runs before the window is made, e.g. to choose answers or watch boxes.
        std::function<void(ModalAnswerer &)> beforeWindow;
    };

    // The default options on the simulator's fast line.
    static Options onFastLine()
    {
        Options o;
        o.fastLine = true;
        return o;
    }
    // The whole tool in service mode in the given language.
    static Options inServiceMode(quint8 language)
    {
        Options o;
        o.language = language;
        o.serviceMode = true;
        return o;
    }

    ToolRig();
    explicit ToolRig(const Options &options);
    ~ToolRig();
    ToolRig(const ToolRig &) = delete;
    ToolRig &operator=(const ToolRig &) = delete;

    MainForm &form() { return *m_form; }
    TracingPort &port() { return *m_port; }
    ControllerModel &model() { return m_port->model(); }
    // The rig's own answerer (not there with answerBoxes false).
    ModalAnswerer &answerer();
    // Confirmed exits so far (the end-program hook of the window).
    int endRequests() const { return m_endRequests; }

    // The one control of that name (in `within`, else in the window); the
    // test process stops when there is not exactly one, so a renamed control
    // cannot pass silently.
    template <typename T = QWidget> T *find(const QString &name, QWidget *within = nullptr) const
    {
        return onlyChild<T>(within ? within : m_form.get(), name);
    }
    QComboBox *comCombo() const;
    // What the named labels and text boxes show, in the order given.
    QStringList texts(const QStringList &names) const;
    // The `color` property of a lamp.
    QColor color(const QString &lamp) const;

    // Stops the poll timer and runs one tick, as the timer would; returns once
    // the tick has ended.
    void tickNow();
    // The user picks the first entry of Com_Combo again (the port is reopened).
    void reselectPort();
    // Waits until nothing is on its way on the line: the last request is at
    // least `settleMs` old (time for late and trickling answers) and the
    // last answer is out. With a kind ("register", "coil", ...) only the
    // requests of that kind count, so that a running poll does not keep the
    // line from ever being quiet.
    bool waitLineQuiet(qint64 settleMs = 800, const QString &kind = QString());

    // Frames the controller could not take as one whole request of the tool
    // (a mixed or broken frame, or a fragment), described for a failure
    // message; empty when the line carried nothing but valid requests.
    QStringList badFrames(int fromRequest = 0) const;

private:
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<MainForm> m_form;
    TracingPort *m_port = nullptr;
    int m_endRequests = 0;
};

// Colours of the send, receive and mode lamps.
inline const QColor kLampGreen{0, 255, 0};
inline const QColor kLampWhite{255, 255, 255};

// Notes when a widget is hidden, on the port's clock.
class HideWatch : public QObject
{
public:
    HideWatch(QWidget *widget, SimulatedPort *port)
        : m_port(port)
    {
        widget->installEventFilter(this);
    }
    QList<qint64> hiddenAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            hiddenAt << m_port->clockMs();
        return QObject::eventFilter(watched, event);
    }

private:
    SimulatedPort *m_port;
};

// CPU time (user + system) of this process so far, in milliseconds.
qint64 processCpuMs();
