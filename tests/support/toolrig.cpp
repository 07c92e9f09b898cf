// SPDX-License-Identifier: MIT
#include "toolrig.h"
#include "awaitlink.h"

#include "language.h"
#include "lineframes.h"
#include "pollcycle.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// Runs the whole main window against a simulated controller inside the test process, then reads
// back what the window shows and what went over the line. The rig builds the port and the answerer
// first, then moves the port into the window and keeps a plain pointer to it, so that pointer must
// not be used once the window is gone. Cuts, requests, replies and fragments are stamped by the
// port's one clock, which is what lets the checks here compare their times.
bool TracingPort::DiscardOutput()
{
    // Noted before the base class acts, with the fragments counted so far: if two are known, the
    // request cut now can only become the one at index 2, which cutDuring(2) looks for.
    m_cuts.append({clockMs(), QStringLiteral("DiscardOutput"), fragments().size()});
    return SimulatedPort::DiscardOutput();
}

void TracingPort::Close()
{
    // Closing a port that is not open cuts nothing, so it leaves no note.
    if (IsOpen())
        m_cuts.append({clockMs(), QStringLiteral("Close"), fragments().size()});
    SimulatedPort::Close();
}

QString TracingPort::cutDuring(qsizetype index) const
{
    const QList<Frame> all = fragments();
    if (index < 0 || index >= all.size())
        return {};
    for (const Cut &c : m_cuts) {
        // One millisecond of slack: for a fragment that started at 100 ms a cut stamped 99 still
        // counts, one stamped 98 does not.
        if (c.fragmentsBefore == index && c.ms >= all.at(index).startMs - 1)
            return c.what;
    }
    return {};
}

ToolRig::ToolRig()
    : ToolRig(Options{})
{
}

ToolRig::ToolRig(const Options &options)
{
    auto port = std::make_unique<TracingPort>();
    port->setPresentPorts(options.presentPorts);
    port->model().setFrozen(options.frozen);
    port->setFast(options.fastLine);
    m_port = port.get();
    if (options.answerBoxes) {
        m_answerer = std::make_unique<ModalAnswerer>();
        m_answerer->setFallback(true);
        // Captures the plain pointer, because `port` itself is emptied by the move into the window
        // below.
        m_answerer->setClock([p = m_port] { return p->clockMs(); });
        if (options.beforeWindow)
            options.beforeWindow(*m_answerer);
    }
    Session session{options.language, options.serviceMode, {}};
    if (!options.ownEnd)
        session.endProgram = [this] { ++m_endRequests; };
    m_form = std::make_unique<MainForm>(std::move(port), session);
    m_form->show();
}

ToolRig::~ToolRig()
{
    // Reset by hand so that the window is gone before the language changes, and while the answerer
    // is still there.
    m_form.reset();
    m_answerer.reset();
    // The run's language ends with the window: the next one starts Chinese.
    language::apply(language::kChinese);
}

ModalAnswerer &ToolRig::answerer()
{
    if (!m_answerer)
        qFatal("this rig was made without an answerer");
    return *m_answerer;
}

QComboBox *ToolRig::comCombo() const
{
    return find<QComboBox>(QStringLiteral("Com_Combo"));
}

QStringList ToolRig::texts(const QStringList &names) const
{
    QStringList out;
    for (const QString &name : names) {
        QWidget *w = find(name);
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            out << edit->text();
        else
            out << QStringLiteral("<%1 shows no text>").arg(name);
    }
    return out;
}

QColor ToolRig::color(const QString &lamp) const
{
    return find(lamp)->property("color").value<QColor>();
}

void ToolRig::tickNow()
{
    // With the timer left running, a tick of its own could come on top of the one run here.
    m_form->service().poll().stop();
    awaitlink::tick(m_form->service().poll());
}

void ToolRig::reselectPort()
{
    QComboBox *combo = comCombo();
    combo->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so it is
    // emitted by hand.
    emit combo->activated(0);
}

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
        // With 800 ms to settle and the last request at 1000, the line is not quiet before 1800.
        // If no request counted, lastRequest is still -1 and nothing holds the wait up.
        if (lastRequest >= 0 && now - lastRequest < settleMs)
            return false;
        const auto replies = m_port->replies();
        return !kind.isEmpty() || replies.isEmpty() || now - replies.last().ms >= 20;
    };
    QElapsedTimer t;
    t.start();
    while (!quiet()) {
        // Gives up after the settling time plus 5 s, so 5.8 s by default.
        if (t.elapsed() > settleMs + 5000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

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
        out << QStringLiteral("fragment %1 at %2 ms").arg(QString::fromLatin1(f.bytes.toHex(' '))).arg(f.startMs);
    return out;
}

qint64 processCpuMs()
{
#ifndef Q_OS_LINUX
    return -1; // /proc is Linux's
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; the fields after it are counted from
    // its closing parenthesis. utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The first entry here is field 3, so fields 14 and 15 are at index 11 and 12 and at least 13
    // entries are needed.
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    // Multiplied first to keep the fraction: 250 ticks at 100 a second give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
#endif
}
