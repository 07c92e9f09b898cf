#pragma once

#include "controllermodel.h"
#include "mainform.h"
#include "simulatedport.h"

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class ParameterScreen;
class QComboBox;

// Answers the program's modal boxes while a test runs, as a user would: a
// repeating 10 ms timer looks at the active modal widget; a message box not
// answered yet is recorded and answered with the button the chooser picks
// (by default: the scripted button for its identifier, else Cancel where the
// box has it, else OK). A chooser may also return NoButton to leave the box
// open for now; it is asked again on the next turn. The timer stops at the
// deadline, so a box that never comes cannot hang a test.
class BoxAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString id; // the box's identifier (its object name)
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        qint64 ms = 0; // when it was answered, on the answerer's clock
    };
    using Chooser = std::function<QMessageBox::StandardButton(QMessageBox *box)>;

    explicit BoxAnswerer(qint64 deadlineMs = 10 * 60 * 1000, QObject *parent = nullptr);

    // The button for every box with this identifier (default chooser only).
    void answer(const QString &id, QMessageBox::StandardButton button) { m_answers.insert(id, button); }
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // Runs while the box is still open, just before it is answered.
    std::function<void(QMessageBox *box)> onShown;

    QList<Seen> seen() const { return m_seen; }
    QStringList ids() const;
    void clearSeen() { m_seen.clear(); }
    qint64 clockMs() const { return m_clock.elapsed(); }
    // Modal widgets that were not message boxes (they are rejected).
    QStringList strangers() const { return m_strangers; }

private:
    void look();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_deadlineMs;
    Chooser m_chooser;
    QHash<QString, QMessageBox::StandardButton> m_answers;
    QList<Seen> m_seen;
    QStringList m_strangers;
};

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
    bool DiscardOutput() override
    {
        m_cuts.append({clockMs(), QStringLiteral("DiscardOutput"), fragments().size()});
        return SimulatedPort::DiscardOutput();
    }
    void Close() override
    {
        if (IsOpen())
            m_cuts.append({clockMs(), QStringLiteral("Close"), fragments().size()});
        SimulatedPort::Close();
    }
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
// test process.
class ToolRig
{
public:
    struct Options
    {
        bool serviceMode = false;
        quint8 language = 0;
        bool frozen = true;
    };

    ToolRig();
    explicit ToolRig(const Options &options);
    ~ToolRig();
    ToolRig(const ToolRig &) = delete;
    ToolRig &operator=(const ToolRig &) = delete;

    MainForm &form() { return *m_form; }
    TracingPort &port() { return *m_port; }
    ControllerModel &model() { return m_port->model(); }
    int endRequests() const { return m_endRequests; }

    // The one control of that name; the test process stops when there is
    // not exactly one (a renamed control must not pass silently).
    template <typename T = QWidget> T *find(const QString &name) const
    {
        const QList<T *> found = m_form->findChildren<T *>(name);
        if (found.size() != 1)
            qFatal("expected one control named %s, found %d", qPrintable(name), int(found.size()));
        return found.first();
    }
    QComboBox *comCombo() const;

    // Stops the poll timer and runs one tick, as the timer would.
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
    std::unique_ptr<MainForm> m_form;
    TracingPort *m_port = nullptr;
    int m_endRequests = 0;
};

// The request kind of a frame, by name: "block0".."block4", "coil",
// "register", or "invalid".
QString frameKind(const QByteArray &frame);
// Register number and value of a register-write frame.
quint16 frameNumber(const QByteArray &frame);
quint16 frameValue(const QByteArray &frame);
// The requests on the line from `from` on, as kind names.
QStringList kindsOnLine(const SimulatedPort &port, int from = 0);
// Register numbers of the register-write requests on the line from `from` on.
QList<quint16> registersOnLine(const SimulatedPort &port, int from = 0);

// Makes the next `count` requests the controller receives for register `reg`
// answer with `fault`; returns the connection (disconnect to stop early).
QMetaObject::Connection faultRegister(SimulatedPort &port, quint16 reg, ControllerModel::Fault fault,
                                      int count);

// CPU time (user + system) of this process so far, in milliseconds.
qint64 processCpuMs();

// Everything the user can set on the parameter screen, to compare before and
// after an exchange that must leave it alone (or set it to a known state).
struct ParameterState
{
    int option = 0;
    int acSystem = -1;
    QStringList displays;
    QList<int> bars;
    bool operator==(const ParameterState &o) const
    {
        return option == o.option && acSystem == o.acSystem && displays == o.displays && bars == o.bars;
    }
};
char *toString(const ParameterState &s);
ParameterState parameterState(ParameterScreen &screen);
