// SPDX-License-Identifier: MIT
#include "modalanswerer.h"
#include "servicesession.h"
#include "toolrig.h"

#include "controllerlink.h"
#include "livescreen.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "windowparts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

// Rough handling of the whole tool: a seeded monkey drives the running main
// window (on the simulated controller, which misbehaves at random) through a
// fixed number of random actions, the way a careless or impatient user
// would: clicks on whatever button is enabled, screen switches in the middle
// of reads and writes, typing, scroll bars, message boxes answered at random
// or left open for a while, file dialogs, the cable pulled and put back.
//
// Run length and seed come from the environment (bench/monkey.sh sets them):
//   KSW_MONKEY_ACTIONS  number of actions (default 2500, about a minute)
//   KSW_MONKEY_SEED     seed of the random generator (default 560)

namespace {

using Fault = ControllerModel::Fault;
using Kind = ControllerModel::RequestKind;

constexpr qint64 kLatencyLimitMs = 200;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// What the monkey types: good values, values the tool refuses, numbers it
// converts, text that is not a number at all.
const QStringList kTexts{"",    "0",   "5",   "12",  "60", "61",  "220",   "230", "999",  "-5",
                         "2.5", "3.5", "abc", "12a", " 7", "1e3", "99999", "-",   "测试", "0x10"};

// Key presses as the keyboard sends them; characters outside ASCII come as
// text of a key the test library has no name for.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }
}

} // namespace

// Nanoseconds this thread has spent ready to run but waiting for a CPU (the
// second field of Linux's schedstat), or -1 where that is not told.
qint64 runQueueWaitNs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    bool ok = false;
    const qint64 wait = fields.value(1).toLongLong(&ok);
    return ok ? wait : -1;
}

// Measures how long the event loop takes to come round: a 20 ms timer notes
// the gap since its last turn. A gap during which a modal box was open does
// not count (the box has its own loop, but it is the user's time). Nor does
// the time the thread stood in the run queue of a loaded machine while it
// had work to do: the other processes took it, not the tool. Time the thread
// was busy or waited on anything else (a sleep, a blocking read, a disk)
// counts.
class LatencyWatch : public QObject
{
public:
    explicit LatencyWatch(std::function<void()> onTurn)
        : m_onTurn(std::move(onTurn))
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &LatencyWatch::turn);
    }
    void start()
    {
        m_last = m_clock.elapsed();
        m_lastWaitNs = runQueueWaitNs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // Someone saw a modal box open now.
    void noteModal() { m_modalAt = m_clock.elapsed(); }

    qint64 maxGapMs = 0;
    QStringList slowTurns;

private:
    void turn()
    {
        const qint64 now = m_clock.elapsed();
        const bool modalNow = QApplication::activeModalWidget() != nullptr;
        const bool modal = modalNow || m_modalAt >= m_last;
        const qint64 waitNs = runQueueWaitNs();
        const qint64 queuedMs = waitNs >= 0 && m_lastWaitNs >= 0 ? (waitNs - m_lastWaitNs) / 1000000 : 0;
        m_lastWaitNs = waitNs;
        const qint64 gap = now - m_last - queuedMs;
        if (!modal) {
            maxGapMs = std::max(maxGapMs, gap);
            if (gap > kLatencyLimitMs)
                slowTurns
                    << QStringLiteral("%1 ms at %2 ms (%3 ms more in the run queue)").arg(gap).arg(now).arg(queuedMs);
        }
        if (modalNow)
            m_modalAt = now;
        m_last = now;
        if (m_onTurn)
            m_onTurn();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_modalAt = -1;
    qint64 m_lastWaitNs = -1;
    std::function<void()> m_onTurn;
};

class Monkey : public QObject
{
public:
    Monkey(ToolRig &rig, quint32 seed, int actions, const QString &fileDir)
        : m_rig(rig)
        , m_rng(seed)
        , m_actions(actions)
        , m_fileDir(fileDir)
        , m_watch([this] { check(); })
    {
        m_clock.start();
        rig.form().parameterScreen().setFileChooser([this](ParameterScreen::FileAction a) { return chooseFile(a); });
    }

    void start()
    {
        m_watch.start();
        scheduleNext();
    }
    bool actionsDone() const { return m_issued >= m_actions; }
    void stopWatching() { m_watch.stop(); }

    // --- figures ------------------------------------------------------------------
    int issued() const { return m_issued; }
    // How deep actions ran inside other actions (0: each ran from the event
    // loop itself). One that comes while a modal box is open runs in the
    // box's own loop and answers it: that is not nesting.
    int maxNesting() const { return m_maxNesting; }
    qint64 maxLatencyMs() const { return m_watch.maxGapMs; }
    int framesChecked() const { return m_checkedRequests; }
    QStringList findings() const;
    // Requests the tool cut short itself (DiscardOutput of a switch command,
    // the port closed to reopen it) while they were going out.
    QStringList cutRequests() const
    {
        QStringList out;
        for (auto it = m_cutRequests.cbegin(); it != m_cutRequests.cend(); ++it)
            out << QStringLiteral("%1 requests cut short by %2").arg(it.value()).arg(it.key());
        if (!m_cutExamples.isEmpty())
            out << QStringLiteral("first: %1").arg(m_cutExamples.first());
        return out;
    }
    QString counts() const
    {
        QStringList out;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            out << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return out.join(QStringLiteral(", "));
    }
    LatencyWatch &watch() { return m_watch; }
    // Checks the line once more (after the run has settled).
    void check();

private:
    void scheduleNext()
    {
        if (m_issued < m_actions)
            QTimer::singleShot(int(m_rng.bounded(31)), this, [this] { step(); });
    }
    void step();
    void act();
    void answerModal(QWidget *modal);
    void note(const QString &what)
    {
        ++m_counts[what.section(u' ', 0, 0)];
        m_recent << QStringLiteral("%1 ms %2").arg(m_clock.elapsed()).arg(what);
        if (m_recent.size() > 12)
            m_recent.removeFirst();
    }
    template <typename T> QList<T *> usable() const
    {
        QList<T *> out;
        for (T *w : m_rig.form().findChildren<T *>()) {
            if (w->isVisible() && w->isEnabled())
                out << w;
        }
        return out;
    }
    template <typename T> T *pick(const QList<T *> &list)
    {
        return list.isEmpty() ? nullptr : list.at(int(m_rng.bounded(int(list.size()))));
    }
    QString chooseFile(ParameterScreen::FileAction action);
    void finding(const QString &what)
    {
        if (m_findings.size() < 50)
            m_findings << QStringLiteral("%1 (after: %2)").arg(what, m_recent.join(QStringLiteral("; ")));
    }

    ToolRig &m_rig;
    QRandomGenerator m_rng;
    int m_actions;
    int m_issued = 0;
    int m_depth = 0;
    int m_maxNesting = 0;
    QString m_fileDir;
    QElapsedTimer m_clock;
    LatencyWatch m_watch;
    QMap<QString, int> m_counts;
    QStringList m_recent;
    QStringList m_findings;
    int m_checkedRequests = 0;
    int m_checkedFragments = 0;
    QMap<QString, int> m_cutRequests;
    QStringList m_cutExamples;
    bool m_pollOnParameterScreen = false;
    int m_pollOnParameterScreenEpisodes = 0;
    QString m_pollOnParameterScreenFirst;
};

void Monkey::step()
{
    if (m_issued >= m_actions)
        return;
    ++m_issued;
    // The next action is due whatever this one starts: it may well come while
    // this one waits for the controller.
    scheduleNext();
    const bool inBox = QApplication::activeModalWidget() != nullptr;
    if (!inBox) {
        m_maxNesting = std::max(m_maxNesting, m_depth);
        ++m_depth;
    }
    act();
    if (!inBox)
        --m_depth;
}

void Monkey::act()
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        m_watch.noteModal();
        answerModal(modal);
        return;
    }
    MainForm &form = m_rig.form();
    SimulatedPort &port = m_rig.port();
    const int roll = int(m_rng.bounded(100));
    if (roll < 34) {
        // Any button a user could click now, option buttons included.
        if (QAbstractButton *b = pick(usable<QAbstractButton>())) {
            note(QStringLiteral("click %1").arg(b->objectName()));
            b->click();
        }
    } else if (roll < 44) {
        QAction *menu = m_rng.bounded(2) ? menuEntry(form, "Menu_Graph_Test1") : menuEntry(form, "Menu_Set_Para");
        note(QStringLiteral("menu %1").arg(menu->objectName()));
        menu->trigger();
    } else if (roll < 56) {
        if (QLineEdit *edit = pick(usable<QLineEdit>())) {
            const QString text = kTexts.at(int(m_rng.bounded(int(kTexts.size()))));
            note(QStringLiteral("type %1 \"%2\"").arg(edit->objectName(), text));
            if (m_rng.bounded(4) != 0)
                edit->selectAll();
            typeInto(edit, text);
        }
    } else if (roll < 66) {
        if (QScrollBar *bar = pick(usable<QScrollBar>())) {
            note(QStringLiteral("scroll %1").arg(bar->objectName()));
            const QAbstractSlider::SliderAction actions[] = {
                QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
                QAbstractSlider::SliderPageStepAdd,   QAbstractSlider::SliderPageStepSub,
                QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
            if (m_rng.bounded(3) == 0)
                bar->setValue(bar->minimum() + int(m_rng.bounded(bar->maximum() - bar->minimum() + 1)));
            else
                bar->triggerAction(actions[m_rng.bounded(6)]);
        }
    } else if (roll < 71) {
        QList<QComboBox *> combos = usable<QComboBox>();
        // With the port closed, a user soon chooses it again.
        if (!port.IsOpen() && m_rng.bounded(2) == 0)
            combos.removeIf([](QComboBox *c) { return c->objectName() != QStringLiteral("Com_Combo"); });
        if (QComboBox *combo = pick(combos)) {
            const int index = int(m_rng.bounded(combo->count()));
            note(QStringLiteral("choose %1 %2").arg(combo->objectName()).arg(index));
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
    } else if (roll < 78) {
        // The controller starts to misbehave for a few requests.
        const Fault faults[] = {Fault::Silent,    Fault::BadCrc, Fault::SwappedCrc, Fault::Short, Fault::Long,
                                Fault::WrongEcho, Fault::Late,   Fault::Trickle,    Fault::Gone};
        const Kind kinds[] = {Kind::Block0, Kind::Block1, Kind::Block2,   Kind::Block3,
                              Kind::Block4, Kind::Coil,   Kind::Register, Kind::Any};
        // The line going away is rarer than a bad answer.
        const Fault fault = m_rng.bounded(4) == 0 ? faults[m_rng.bounded(9)] : faults[m_rng.bounded(8)];
        const Kind kind = kinds[m_rng.bounded(8)];
        const int count = 1 + int(m_rng.bounded(3));
        note(QStringLiteral("fault %1 on %2 x%3")
                 .arg(ControllerModel::faultName(fault), ControllerModel::requestKindName(kind))
                 .arg(count));
        port.model().addFault(fault, kind, count);
    } else if (roll < 80) {
        if (port.isUnplugged()) {
            note(QStringLiteral("replug"));
            port.replug();
        } else if (m_rng.bounded(10) == 0) {
            note(QStringLiteral("unplug"));
            port.unplug();
        }
    } else if (roll < 81) {
        note(QStringLiteral("clearfaults"));
        port.model().clearFaults();
    } else if (roll == 81 && m_rng.bounded(4) == 0) {
        if (m_rng.bounded(2)) {
            note(QStringLiteral("menu Menu_Exit"));
            menuEntry(form, "Menu_Exit")->trigger();
        } else {
            note(QStringLiteral("close"));
            form.close();
        }
    } else {
        note(QStringLiteral("idle"));
    }
}

void Monkey::answerModal(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        finding(
            QStringLiteral("unexpected modal widget %1").arg(QString::fromLatin1(modal->metaObject()->className())));
        modal->close();
        return;
    }
    // A user reads the box for a while before answering.
    if (m_rng.bounded(3) == 0) {
        note(QStringLiteral("leave %1").arg(box->objectName()));
        return;
    }
    QList<QAbstractButton *> buttons = box->buttons();
    QAbstractButton *button = nullptr;
    if (box->objectName() == QStringLiteral("MsgConfirmExit"))
        button = box->button(QMessageBox::Cancel); // OK would end the program: the run would be over
    else if (!buttons.isEmpty())
        button = buttons.at(int(m_rng.bounded(int(buttons.size()))));
    note(QStringLiteral("answer %1 %2").arg(box->objectName(), button ? button->text() : QStringLiteral("-")));
    if (button)
        button->click();
    else
        box->reject();
}

QString Monkey::chooseFile(ParameterScreen::FileAction action)
{
    const QDir dir(m_fileDir);
    const QString choices[] = {
        dir.filePath(QStringLiteral("monkey.Qcf")),    // a good file once saved
        QString(),                                     // the user cancelled the dialog
        dir.filePath(QStringLiteral("missing/x.Qcf")), // a folder that is not there
        dir.filePath(QStringLiteral("garbage.Qcf")),   // not a configuration file
        m_fileDir,                                     // a folder, not a file
    };
    const QString path = choices[m_rng.bounded(5)];
    note(QStringLiteral("file %1 %2").arg(action == ParameterScreen::FileAction::Save ? "save" : "load", path));
    return path;
}

void Monkey::check()
{
    // Every frame the controller received must be one whole request of the tool.
    const auto requests = m_rig.port().requests();
    for (; m_checkedRequests < requests.size(); ++m_checkedRequests) {
        const QByteArray &bytes = requests.at(m_checkedRequests).bytes;
        if (ControllerModel::classify(bytes) == ControllerModel::RequestKind::Invalid)
            finding(QStringLiteral("invalid request %1 at %2 ms")
                        .arg(QString::fromLatin1(bytes.toHex(' ')))
                        .arg(requests.at(m_checkedRequests).startMs));
    }
    const auto fragments = m_rig.port().fragments();
    for (; m_checkedFragments < fragments.size(); ++m_checkedFragments) {
        const SimulatedPort::Frame &f = fragments.at(m_checkedFragments);
        const QString cut = m_rig.port().cutDuring(m_checkedFragments);
        const QString what =
            QStringLiteral("%1 %2 at %3 ms")
                .arg(cut.isEmpty() ? QStringLiteral("fragment") : QStringLiteral("request cut short by ") + cut)
                .arg(QString::fromLatin1(f.bytes.toHex(' ')))
                .arg(f.startMs);
        if (cut.isEmpty())
            finding(what);
        else
            ++m_cutRequests[cut], m_cutExamples << what;
    }

    // Polling runs only while the test screen is shown.
    const bool wrong =
        m_rig.form().parameterScreen().isVisible() && m_rig.form().service().poll().Graph_Sample_Timer().isActive();
    if (wrong && !m_pollOnParameterScreen) {
        ++m_pollOnParameterScreenEpisodes;
        if (m_pollOnParameterScreenFirst.isEmpty())
            m_pollOnParameterScreenFirst = m_recent.join(QStringLiteral("; "));
    }
    m_pollOnParameterScreen = wrong;
}

QStringList Monkey::findings() const
{
    QStringList out = m_findings;
    for (const QString &slow : m_watch.slowTurns)
        out << QStringLiteral("event loop did not come round for %1").arg(slow);
    if (m_pollOnParameterScreenEpisodes > 0)
        out << QStringLiteral("poll timer running while the parameter screen was shown, %1 times; first after: %2")
                   .arg(m_pollOnParameterScreenEpisodes)
                   .arg(m_pollOnParameterScreenFirst);
    return out;
}

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform warns at every screen switch that it cannot pass
// size hints on; the warning says nothing about the tool and would use up
// the test's allowance of messages in a long run.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QStringLiteral("does not support propagateSizeHints")))
        return;
    g_previousHandler(type, context, message);
}

void report(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class TestMonkey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(dropPlatformNoise); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }
    void roughHandling();
};

void TestMonkey::roughHandling()
{
    const int actions = envInt("KSW_MONKEY_ACTIONS", 2500);
    const quint32 seed = quint32(envInt("KSW_MONKEY_SEED", 560));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QFile garbage(dir.filePath(QStringLiteral("garbage.Qcf")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a configuration file\r\n");
    }

    ToolRig::Options options;
    options.serviceMode = true; // every control of the tool is in play
    options.frozen = false;
    options.answerBoxes = false; // the monkey answers, then `settle` below
    ToolRig rig(options);
    Monkey monkey(rig, seed, actions, dir.path());
    // Once the monkey has done its actions, the user answers whatever is
    // still open or comes up (giving up writes) and lets the running
    // operations end. Until then the monkey answers the boxes itself.
    ModalAnswerer settle(std::chrono::hours{24});
    settle.setChooser([&](QMessageBox *box) {
        if (!monkey.actionsDone())
            return QMessageBox::NoButton;
        monkey.watch().noteModal();
        const QString id = box->objectName();
        return id == QStringLiteral("MsgConfirmWrite") || id == QStringLiteral("MsgWriteFail")
                       || id == QStringLiteral("MsgConfirmExit")
                   ? QMessageBox::Cancel
                   : QMessageBox::Ok;
    });
    QElapsedTimer clock;
    clock.start();
    monkey.start();
    // The test's own frame resumes once every action was issued; the last
    // operations end in the time after.
    while (!monkey.actionsDone())
        QTest::qWait(50);
    QVERIFY2(QTest::qWaitFor([&] { return !rig.form().service().link().busy(); }, 60000), "the link never fell idle");
    QTest::qWait(1500);
    monkey.check();
    monkey.stopWatching();
    const qint64 durationMs = clock.elapsed();

    MainForm &form = rig.form();
    QStringList disabled;
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
        if (!b->isEnabled())
            disabled << b->objectName();
    }
    const bool testScreen = form.liveScreen().isVisible();
    const bool polling = form.service().poll().Graph_Sample_Timer().isActive();
    const QStringList findings = monkey.findings();
    report(QStringLiteral(
               "monkey: seed %1, %2 actions in %3 s, %4 frames checked, longest event-loop gap %5 ms "
               "(modal boxes and time in the run queue aside), actions nested in other actions %6 deep, boxes "
               "answered at the end %7")
               .arg(seed)
               .arg(monkey.issued())
               .arg(durationMs / 1000.0, 0, 'f', 1)
               .arg(monkey.framesChecked())
               .arg(monkey.maxLatencyMs())
               .arg(monkey.maxNesting())
               .arg(settle.seen().size()));
    report(QStringLiteral("monkey actions: ") + monkey.counts());
    for (const QString &c : monkey.cutRequests())
        report(QStringLiteral("monkey cut request: ") + c);
    for (const QString &f : findings)
        report(QStringLiteral("monkey finding: ") + f);
    report(QStringLiteral("monkey: %1 findings").arg(findings.size()));

    QVERIFY2(disabled.isEmpty(), qPrintable(disabled.join(u' ')));
    // Nothing waits by handling events: every action ran from the event loop
    // (or answered a box in the box's own loop).
    QCOMPARE(monkey.maxNesting(), 0);
    // A correction write that the user gave up leaves the poll stopped on the
    // test screen until the test screen is chosen again; the other way round
    // is never right.
    QVERIFY2(!(polling && !testScreen), "polling on the parameter screen at the end");
    if (testScreen)
        menuEntry(form, "Menu_Graph_Test1")->trigger();
    else
        menuEntry(form, "Menu_Set_Para")->trigger();
    QCOMPARE(form.service().poll().Graph_Sample_Timer().isActive(), form.liveScreen().isVisible());
    QCOMPARE(rig.endRequests(), 0);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    QVERIFY2(monkey.cutRequests().isEmpty(), qPrintable(monkey.cutRequests().join(u'\n')));
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
