/*
 * Drives the whole tool on a simulated port and reads back what went over the line. The form takes
 * the port, while the rig keeps a plain pointer to it for looking at requests, replies and
 * fragments. Modal boxes are answered from a timer, which also fires inside a box's own event
 * loop, so a test call that opens a box can return. The frame helpers rely on the controller
 * model's classification, and their `from` arguments are positions in the port's request list.
 */
#include "reliabilityrig.h"

#include "language.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "requestframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include <unistd.h>

// The deadline counts from construction, not from the first box.
BoxAnswerer::BoxAnswerer(qint64 deadlineMs, QObject *parent)
    : QObject(parent)
    , m_deadlineMs(deadlineMs)
{
    m_clock.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::look);
    m_timer.start();
}

QStringList BoxAnswerer::ids() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.id;
    return out;
}

// Handles at most one widget per turn. Past the deadline the timer is not started again, so a
// later box stays open.
void BoxAnswerer::look()
{
    if (m_clock.elapsed() > m_deadlineMs) {
        m_timer.stop();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        m_strangers << QStringLiteral("%1 (%2)").arg(modal->objectName(), modal->metaObject()->className());
        modal->close();
        return;
    }
    QMessageBox::StandardButton which = QMessageBox::NoButton;
    // A chooser replaces the scripted answers entirely; they are not consulted as a fallback.
    if (m_chooser) {
        which = m_chooser(box);
        if (which == QMessageBox::NoButton)
            return; // left open for now
    } else {
        which = m_answers.value(box->objectName(), QMessageBox::NoButton);
        // A scripted button that the box lacks counts as no script. A box with just Yes and No
        // then gets Ok, is recorded so, and ends in reject() below.
        if (which == QMessageBox::NoButton || !box->button(which))
            which = box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    }
    if (onShown)
        onShown(box);
    // Noted before the click, because slots connected to the button run inside click() and may
    // already read the list.
    m_seen.append({box->objectName(), which, m_clock.elapsed()});
    if (QAbstractButton *b = box->button(which))
        b->click();
    else
        box->reject();
}

ToolRig::ToolRig()
    : ToolRig(Options{})
{
}

// The model is set up and the pointer kept before the port is moved into the form; afterwards
// `port` is null.
ToolRig::ToolRig(const Options &options)
{
    auto port = std::make_unique<TracingPort>();
    port->model().setFrozen(options.frozen);
    m_port = port.get();
    m_form = std::make_unique<MainForm>(std::move(port),
                                        Session{options.language, options.serviceMode, [this] { ++m_endRequests; }});
    m_form->show();
}

ToolRig::~ToolRig()
{
    // The form goes before the language is set back, so that the change does not reach a live
    // window and the next rig starts from Chinese.
    m_form.reset();
    language::apply(language::kChinese);
}

QComboBox *ToolRig::comCombo() const
{
    return find<QComboBox>(QStringLiteral("Com_Combo"));
}

void ToolRig::tickNow()
{
    // Stopped first, so that a timer tick cannot add its requests to those of the tick under test.
    m_form->pollCycle().stop();
    m_form->pollCycle().tick();
}

void ToolRig::reselectPort()
{
    QComboBox *combo = comCombo();
    combo->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which stands for a user's choice, so it is
    // emitted by hand. This also works when entry 0 is already current.
    emit combo->activated(0);
}

// With 800 ms to settle and the last request at 5000, the line counts as quiet from 5800, provided
// the last reply is 20 ms old. With a kind given, replies are not looked at. A line without
// matching requests passes at once on that count. Returns false after `settleMs` plus 5 s.
bool ToolRig::waitLineQuiet(qint64 settleMs, const QString &kind)
{
    const auto quiet = [this, settleMs, kind] {
        const qint64 now = m_port->clockMs();
        const auto requests = m_port->requests();
        qint64 lastRequest = -1;
        for (const SimulatedPort::Frame &f : requests) {
            if (kind.isEmpty() || frameKind(f.bytes) == kind)
                lastRequest = f.ms;
        }
        if (lastRequest >= 0 && now - lastRequest < settleMs)
            return false;
        const auto replies = m_port->replies();
        return !kind.isEmpty() || replies.isEmpty() || now - replies.last().ms >= 20;
    };
    QElapsedTimer t;
    t.start();
    while (!quiet()) {
        if (t.elapsed() > settleMs + 5000)
            return false;
        // qWait() keeps the event loop running, so the tool and the simulated port go on working
        // meanwhile.
        QTest::qWait(20);
    }
    return true;
}

// `fromRequest` limits the requests alone; fragments are listed from the first one on.
QStringList ToolRig::badFrames(int fromRequest) const
{
    QStringList out;
    const auto requests = m_port->requests();
    for (int i = fromRequest; i < requests.size(); ++i) {
        if (ControllerModel::classify(requests[i].bytes) == ControllerModel::RequestKind::Invalid)
            out << QStringLiteral("invalid request %1 at %2 ms")
                       .arg(QString::fromLatin1(requests[i].bytes.toHex(' ')))
                       .arg(requests[i].startMs);
    }
    for (const SimulatedPort::Frame &f : m_port->fragments())
        out << QStringLiteral("fragment %1 at %2 ms")
                   .arg(QString::fromLatin1(f.bytes.toHex(' ')))
                   .arg(f.startMs);
    return out;
}

QString TracingPort::cutDuring(qsizetype index) const
{
    const QList<Frame> all = fragments();
    if (index < 0 || index >= all.size())
        return {};
    for (const Cut &c : m_cuts) {
        // An equal count means that this fragment was the next to be dropped when the cut came.
        // One millisecond of slack is allowed: for a fragment starting at 500, a cut at 499
        // explains it and one at 498 does not.
        if (c.fragmentsBefore == index && c.ms >= all.at(index).startMs - 1)
            return c.what;
    }
    return {};
}

QString frameKind(const QByteArray &frame)
{
    return ControllerModel::requestKindName(ControllerModel::classify(frame));
}

quint16 frameNumber(const QByteArray &frame)
{
    // High byte first: 01 2C gives 300. The quint8 casts keep bytes from 80 up from being
    // sign-extended. A frame too short gives 0, which looks the same as register 0.
    return frame.size() < 4 ? 0 : quint16(quint8(frame[2]) << 8 | quint8(frame[3]));
}

quint16 frameValue(const QByteArray &frame)
{
    return frame.size() < 6 ? 0 : quint16(quint8(frame[4]) << 8 | quint8(frame[5]));
}

QStringList kindsOnLine(const SimulatedPort &port, int from)
{
    QStringList out;
    const auto requests = port.requests();
    for (int i = from; i < requests.size(); ++i)
        out << frameKind(requests[i].bytes);
    return out;
}

QList<quint16> registersOnLine(const SimulatedPort &port, int from)
{
    QList<quint16> out;
    const auto requests = port.requests();
    for (int i = from; i < requests.size(); ++i) {
        if (ControllerModel::classify(requests[i].bytes) == ControllerModel::RequestKind::Register)
            out << frameNumber(requests[i].bytes);
    }
    return out;
}

// With a count of 2 for register 5, writes to 5, 6, 5, 5 have the first and third spoiled. The
// count is shared with the lambda because it must outlive this call. Once it is used up, the
// connection stays but does nothing.
QMetaObject::Connection faultRegister(SimulatedPort &port, quint16 reg, ControllerModel::Fault fault,
                                      int count)
{
    // The request is announced before the controller answers it, so a fault
    // added here spoils exactly this request's answer.
    auto left = std::make_shared<int>(count);
    ControllerModel *model = &port.model();
    return QObject::connect(
        &port, &SimulatedPort::requestReceived, model,
        [model, reg, fault, left](const QByteArray &bytes, qint64) {
            if (*left <= 0 || ControllerModel::classify(bytes) != ControllerModel::RequestKind::Register ||
                frameNumber(bytes) != reg)
                return;
            --*left;
            // One fault is added per matching request, so that writes to other registers in
            // between do not use it up.
            model->addFault(fault, ControllerModel::RequestKind::Register, 1);
        });
}

qint64 processCpuMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; the fields after it are counted from
    // its closing parenthesis. utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    // Multiplied before dividing to keep the fraction of a second: 250 ticks at 100 per second
    // give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Lets QCOMPARE print both states when they differ. The text is allocated with new[], and the
// caller frees it.
char *toString(const ParameterState &s)
{
    QStringList bars;
    for (int b : s.bars)
        bars << QString::number(b);
    return qstrdup(qPrintable(QStringLiteral("Option%1 AC %2 [%3] bars [%4]")
                                  .arg(s.option)
                                  .arg(s.acSystem)
                                  .arg(s.displays.join(u' '), bars.join(u' '))));
}

ParameterState parameterState(ParameterScreen &screen)
{
    ParameterState s;
    s.option = screen.priorityOptionNumber();
    s.acSystem = screen.acCombo()->currentIndex();
    // Displays and bars are filled in parameter order, so equal positions in two states mean the
    // same parameter.
    for (int p = 0; p < ParameterScreen::kParameterCount; ++p) {
        s.displays << screen.displayText(ParameterScreen::Parameter(p));
        s.bars << screen.bar(ParameterScreen::Parameter(p))->value();
    }
    return s;
}
