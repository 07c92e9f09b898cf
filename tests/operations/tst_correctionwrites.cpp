// SPDX-License-Identifier: MIT
#include "lineframes.h"
#include "modalanswerer.h"
#include "toolrig.h"

#include "correctionwrites.h"
#include "datamap.h"
#include "language.h"
#include "livescreen.h"
#include "pollcycle.h"
#include "requestframe.h"
#include "servicesession.h"
#include "windowparts.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using Button = QMessageBox::StandardButton;

namespace {

// The index is the row number used throughout: 0 to 5 stand for 1A to 2C, and register 1000 + row
// holds the row's value. Box, button and register share this order.
const QStringList kBoxes{"volt1a_corr", "volt1b_corr", "volt1c_corr", "volt2a_corr", "volt2b_corr", "volt2c_corr"};
const QStringList kRowButtons{"write_correct_1A", "write_correct_1B", "write_correct_1C",
                              "write_correct_2A", "write_correct_2B", "write_correct_2C"};

// "MsgConfirmWrite=Cancel" and the like, for data tables.
void script(ModalAnswerer &answerer, const QStringList &answers)
{
    for (const QString &a : answers) {
        const QString id = a.section(u'=', 0, 0);
        const QString b = a.section(u'=', 1, 1);
        // Whatever is not Cancel or Retry becomes OK, so a misspelt button name is answered with
        // OK too.
        answerer.answer(id, b == u"Cancel" ? Button::Cancel : b == u"Retry" ? Button::Retry : Button::Ok);
    }
}

QStringList ids(const QStringList &answers)
{
    QStringList out;
    for (const QString &a : answers)
        out << a.section(u'=', 0, 0);
    return out;
}

} // namespace

// The six correction values written from the test screen, one at a time or
// all together, in the main window against the simulated controller while
// the poll cycle runs.
class TestCorrectionWrites : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void singleWriteThenReadBack();
    void singleWriteValueFromText_data();
    void singleWriteValueFromText();
    void writeAllShowsProgress();
    void noNumberTypedDuringWriteAll();
    void writeAllGivenUpAtCorr2A();
    void endsWithoutSending_data();
    void endsWithoutSending();
    void serviceModeLock_data();
    void serviceModeLock();

private:
    void makeRig(bool serviceMode);
    void waitForCorrectionsLoaded();
    // Clicks and lets the event loop run until the write's end was shown.
    bool clickAndAwaitWrite(QPushButton *b);
    QLineEdit *box(int row) const { return m_rig->find<QLineEdit>(kBoxes[row]); }
    QPushButton *button(const QString &name) const { return m_rig->find<QPushButton>(name); }
    PollCycle &poll() const { return m_rig->form().service().poll(); }
    // Tells whether the poll timer runs, which is not the same as a tick being under way.
    bool polling() const { return poll().Graph_Sample_Timer().isActive(); }

    std::unique_ptr<ToolRig> m_rig;
    // Points into the window of m_rig, as m_writeAll does; makeRig sets both anew with each rig.
    QProgressBar *m_progress = nullptr;
    QPushButton *m_writeAll = nullptr;
};

void TestCorrectionWrites::makeRig(bool serviceMode)
{
    // The old rig has to go first: plain assignment would build the new window while the old one
    // still exists.
    m_rig.reset();
    ToolRig::Options options;
    options.serviceMode = serviceMode;
    m_rig = std::make_unique<ToolRig>(options);
    m_progress = m_rig->find<QProgressBar>(QStringLiteral("ProgressBar2"));
    m_writeAll = button(QStringLiteral("write_correct"));
}

void TestCorrectionWrites::init()
{
    // Service mode, because without it the boxes and write buttons are disabled, as
    // serviceModeLock shows.
    makeRig(true);
}

void TestCorrectionWrites::cleanup()
{
    // A mismatch leaves the function before the reset; the next makeRig then removes the rig.
    QCOMPARE(m_rig->endRequests(), 0); // the program never asked to end
    m_rig.reset();
}

// The first poll tick reads the corrections; after it the boxes keep what
// is typed. The tick is run at once rather than a second later.
void TestCorrectionWrites::waitForCorrectionsLoaded()
{
    // A tick already under way is left to finish, not started a second time.
    if (poll().CorrectionsLoaded() == 0 && !poll().tickRunning())
        poll().tick();
    QTRY_COMPARE_WITH_TIMEOUT(poll().CorrectionsLoaded(), quint8(1), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!poll().tickRunning(), 5000); // and the rest of that tick
    // The value the tests start from: a typed text that later gives way to 220 shows that the box
    // was read again.
    QCOMPARE(box(0)->text(), QStringLiteral("220"));
}

bool TestCorrectionWrites::clickAndAwaitWrite(QPushButton *b)
{
    // Set up before the click, since the write could end before click() returns and the signal
    // would then be missed.
    QSignalSpy finished(&m_rig->form().service().correctionWrites(), &CorrectionWrites::writeFinished);
    b->click();
    return QTest::qWaitFor([&] { return finished.count() > 0; }, 20000);
}

void TestCorrectionWrites::singleWriteThenReadBack()
{
    waitForCorrectionsLoaded();
    box(0)->setText(QStringLiteral("230"));
    box(1)->setText(QStringLiteral("111")); // edited, never written

    QList<bool> pollingWhileWritten;
    // Sampled at the moment of the write, because the timer runs again by the time
    // clickAndAwaitWrite returns.
    connect(&m_rig->model(), &ControllerModel::registerWritten, this,
            [&](quint16, quint16) { pollingWhileWritten << polling(); });
    const int before = int(m_rig->port().requests().size());
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwaitWrite(button(QStringLiteral("write_correct_1A"))));
    const qint64 returnedMs = m_rig->port().clockMs();

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    const QList<SimulatedPort::Frame> writes = registerWritesOnLine(m_rig->port());
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().bytes, registerFrame(1000, 230));
    QCOMPARE(m_rig->model().registerValue(datamap::kRegCorr1A), quint16(230));
    QCOMPARE(pollingWhileWritten, QList<bool>{false});
    // Nothing but the write went out while it ran.
    QCOMPARE(m_rig->port().requests().size(), before + 1);
    // It ends when the write's 500 ms echo window is over.
    const qint64 held = returnedMs - writes.first().startMs;
    // Measured from the start of the frame on the line. The lower bound leaves 20 ms of slack
    // under 500, the upper one almost a second for a slow machine.
    QVERIFY2(held >= 480 && held < 1500, qPrintable(QString::number(held)));

    // Back at 0, the mark makes the next tick read the corrections again.
    QCOMPARE(poll().CorrectionsLoaded(), quint8(0));
    QVERIFY(polling());
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeAll->isEnabled());

    // The next tick shows what the controller holds, in every box.
    m_rig->model().setRegister(datamap::kRegCorr1A, 231);
    // The controller was set to 231 while the box said 230, so 231 can only have come from a read.
    QTRY_COMPARE_WITH_TIMEOUT(box(0)->text(), QStringLiteral("231"), 5000);
    // The 111 typed above is gone: reading back overwrites edits that were never written.
    QCOMPARE(box(1)->text(), QStringLiteral("220"));
    QCOMPARE(poll().CorrectionsLoaded(), quint8(1));
}

void TestCorrectionWrites::singleWriteValueFromText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // A text without a leading number ("abc", empty) is refused before the
    // confirmation instead of being written as 0: endsWithoutSending.
    QTest::newRow("1B 12a") << 1 << "12a" << 12;
    // Halves go to the even neighbour: 2.5 becomes 2, and 3.5 in the next row becomes 4.
    QTest::newRow("2A 2.5") << 3 << "2.5" << 2;
    QTest::newRow("2B 3.5") << 4 << "3.5" << 4;
    QTest::newRow("2C 999") << 5 << "999" << 999;
    QTest::newRow("1A blank first") << 0 << " 7" << 7;
    // The exponent is not read: the number ends at the e, so 1 is written and not 1000.
    QTest::newRow("1B 1e3") << 1 << "1e3" << 1;
}

void TestCorrectionWrites::singleWriteValueFromText()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, value);
    // Typing has to wait for this, or the loading tick would put the controller's value over the
    // text.
    waitForCorrectionsLoaded();
    box(row)->setText(text);

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwaitWrite(button(kRowButtons[row])));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    // The whole list is compared, so a second or stray write fails too. Row 3 with "2.5" expects
    // register 1003 and value 2.
    const QList<ControllerModel::RegisterWrite> expected{{quint16(datamap::kRegCorr1A + row), quint16(value)}};
    QCOMPARE(m_rig->model().registerWrites(), expected);
}

// The boxes stay live while all six are written: one changed meanwhile to
// text without a number is not written as 0, the series ends there.
void TestCorrectionWrites::noNumberTypedDuringWriteAll()
{
    waitForCorrectionsLoaded();
    // The text changes after the first write, while box 3 is still waiting for its turn as the
    // fourth. A series that took all six texts at the start would miss it.
    connect(&m_rig->model(), &ControllerModel::registerWritten, this, [this](quint16 reg, quint16) {
        if (reg == datamap::kRegCorr1A)
            box(3)->setText(QStringLiteral("=A1"));
    });
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok).answer(QStringLiteral("MsgNoNumber"), Button::Ok);
    QVERIFY(clickAndAwaitWrite(m_writeAll));
    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgNoNumber"}));
    // 1003 is missing: the series stops at the box without a number, and the three values before
    // it stay written.
    QCOMPARE(registersOnLine(m_rig->port()), (QList<quint16>{1000, 1001, 1002}));
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeAll->isEnabled());
}

void TestCorrectionWrites::writeAllShowsProgress()
{
    waitForCorrectionsLoaded();
    // Six different values, 201 to 206, so that a value sent to the wrong register shows.
    for (int row = 0; row < 6; ++row)
        box(row)->setText(QString::number(201 + row));

    // State of the screen at the instant a register is written; once the series is over all three
    // have changed back.
    struct During
    {
        bool progressShown;
        bool writeAllEnabled;
        bool polling;
    };
    QList<During> during;
    connect(&m_rig->model(), &ControllerModel::registerWritten, this, [&](quint16, quint16) {
        during << During{m_progress->isVisible(), m_writeAll->isEnabled(), polling()};
    });
    // valueChanged is emitted when the value really changes, so setting the same value twice
    // leaves one entry.
    QSignalSpy progressValues(m_progress, &QProgressBar::valueChanged);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwaitWrite(m_writeAll));

    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    QList<QByteArray> frames;
    for (const SimulatedPort::Frame &f : registerWritesOnLine(m_rig->port()))
        frames << f.bytes;
    QList<QByteArray> expected;
    for (int row = 0; row < 6; ++row)
        expected << registerFrame(quint16(1000 + row), quint16(201 + row));
    QCOMPARE(frames, expected);

    QList<int> shown;
    for (const QList<QVariant> &args : progressValues)
        if (args.first().toInt() > 0) // a reset to 0 before the first write is no step
            shown << args.first().toInt();
    // Seven values for six writes, in uneven steps. 48 is where the bar stands after three
    // answered writes, as writeAllGivenUpAtCorr2A checks.
    QCOMPARE(shown, (QList<int>{16, 32, 48, 60, 72, 90, 100}));
    QCOMPARE(during.size(), 6);
    for (const During &d : during) {
        QVERIFY(d.progressShown);
        QVERIFY(!d.writeAllEnabled);
        QVERIFY(!d.polling);
    }
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeAll->isEnabled());
    QCOMPARE(poll().CorrectionsLoaded(), quint8(0));
    QVERIFY(polling());

    m_rig->model().setRegister(datamap::kRegCorr2C, 199);
    QTRY_COMPARE_WITH_TIMEOUT(box(5)->text(), QStringLiteral("199"), 5000);
    QCOMPARE(box(0)->text(), QStringLiteral("201"));
}

void TestCorrectionWrites::writeAllGivenUpAtCorr2A()
{
    waitForCorrectionsLoaded();
    // From the echo of 1C on, register writes get no answer, so 2A is the first to fail.
    silenceRegistersAfterEcho(m_rig->port(), datamap::kRegCorr1C);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok)
        .answer(QStringLiteral("MsgWriteFail"), Button::Cancel);
    // Start values that the checks below refuse, in case the failure box never appears.
    int progressAtFail = -1;
    bool progressShownAtFail = false;
    answerer.onShown = [&](QMessageBox *) {
        const ModalAnswerer::Seen seen = answerer.seen().last();
        if (seen.id == QStringLiteral("MsgWriteFail")) {
            progressAtFail = m_progress->value();
            progressShownAtFail = m_progress->isVisible();
        }
    };
    QVERIFY(clickAndAwaitWrite(m_writeAll));

    QCOMPARE(answerer.ids(), (QStringList{"MsgConfirmWrite", "MsgWriteFail"}));
    // 1003 goes out three times before the user is asked. After Cancel the series is over, so 1004
    // and 1005 are not tried.
    QCOMPARE(registersOnLine(m_rig->port()), (QList<quint16>{1000, 1001, 1002, 1003, 1003, 1003}));
    QCOMPARE(registersEchoed(m_rig->port()), (QList<quint16>{1000, 1001, 1002}));
    QCOMPARE(progressAtFail, 48);
    QVERIFY(progressShownAtFail);
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeAll->isEnabled());
    // Stays at 1, unlike after a finished write, where it goes back to 0.
    QCOMPARE(poll().CorrectionsLoaded(), quint8(1));

    // The test screen stops updating ...
    QVERIFY(!polling());
    const qsizetype sent = m_rig->port().requests().size();
    // Longer than the second between ticks, so a timer still running would have sent something.
    QTest::qWait(1500);
    QCOMPARE(m_rig->port().requests().size(), sent);

    // ... until the test screen is chosen again from the menu.
    menuEntry(m_rig->form(), "Menu_Graph_Test1")->trigger();
    QVERIFY(polling());
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->port().requests().size() > sent, 3000);
    // sent counts the requests before the restart, so it is also the index of the first one after
    // it: polling begins again with block 0.
    QCOMPARE(m_rig->port().requests().at(sent).bytes, RequestFrame::blockRead(0).encode());
}

void TestCorrectionWrites::endsWithoutSending_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row"); // the box that gets `text`
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QStringList>("answers");
    // Whether the poll timer runs once the write has ended: it does after Cancel or a refused
    // text, not after a missing port.
    QTest::addColumn<bool>("pollingAfter");

    const QStringList cancel{"MsgConfirmWrite=Cancel"};
    const QStringList refused{"MsgBadValue=Ok"};
    QTest::newRow("Cancel, 1A") << "write_correct_1A" << 0 << "230" << true << cancel << true;
    QTest::newRow("Cancel, all six") << "write_correct" << 0 << "230" << true << cancel << true;
    QTest::newRow("-5, 1A") << "write_correct_1A" << 0 << "-5" << true << refused << true;
    QTest::newRow("-1, 2C") << "write_correct_2C" << 5 << "-1" << true << refused << true;
    // Rounded to a whole number -.6 is -1, below zero like the rows above.
    QTest::newRow("-.6, 1B") << "write_correct_1B" << 1 << "-.6" << true << refused << true;
    // 2B comes fifth, yet nothing is written for the four boxes before it: all six are checked
    // ahead of the confirmation.
    QTest::newRow("-5 in 2B, all six") << "write_correct" << 4 << "-5" << true << refused << true;
    // No number at all would be written as 0: refused before the confirmation.
    const QStringList noNumber{"MsgNoNumber=Ok"};
    QTest::newRow("=A1, 1A") << "write_correct_1A" << 0 << "=A1" << true << noNumber << true;
    QTest::newRow("abc, 1A") << "write_correct_1A" << 0 << "abc" << true << noNumber << true;
    QTest::newRow("letters in 2B, all six") << "write_correct" << 4 << "abc" << true << noNumber << true;
    QTest::newRow("empty, 1C") << "write_correct_1C" << 2 << "" << true << noNumber << true;
    QTest::newRow("a sign alone, 2A") << "write_correct_2A" << 3 << "-" << true << noNumber << true;
    // Without a port the write ends as when the user gives up: polling stays stopped.
    QTest::newRow("no port, 1A") << "write_correct_1A" << 0 << "230" << false
                                 << QStringList{"MsgConfirmWrite=Ok", "MsgNoPort=Ok"} << false;
    QTest::newRow("no port, all six") << "write_correct" << 0 << "230" << false
                                      << QStringList{"MsgConfirmWrite=Ok", "MsgNoPort=Ok"} << false;
}

void TestCorrectionWrites::endsWithoutSending()
{
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, portOpen);
    QFETCH(QStringList, answers);
    QFETCH(bool, pollingAfter);
    if (portOpen)
        waitForCorrectionsLoaded();
    else
        m_rig->port().Close();
    box(row)->setText(text);

    ModalAnswerer answerer;
    script(answerer, answers);
    // this-> is needed because the fetched string button hides the member function of that name.
    this->button(button)->click();

    QTRY_COMPARE(answerer.ids(), ids(answers));
    // Time for a late request to reach the line before the lists are found empty.
    QTest::qWait(100);
    QVERIFY(registerWritesOnLine(m_rig->port()).isEmpty());
    QVERIFY(m_rig->model().registerWrites().isEmpty());
    QCOMPARE(polling(), pollingAfter);
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_writeAll->isEnabled());
    QCOMPARE(box(row)->text(), text);
}

void TestCorrectionWrites::serviceModeLock_data()
{
    QTest::addColumn<bool>("serviceMode");
    QTest::newRow("service mode") << true;
    QTest::newRow("without service mode") << false;
}

void TestCorrectionWrites::serviceModeLock()
{
    QFETCH(bool, serviceMode);
    makeRig(serviceMode);
    // The controller's corrections differ from the start-up "220".
    m_rig->model().setRegister(datamap::kRegCorr2B, 225);

    QWidget *testScreen = &m_rig->form().liveScreen();
    const QStringList locked{"Frame8",           "Frame1",           "write_correct",    "write_correct_1A",
                             "write_correct_1B", "write_correct_1C", "write_correct_2A", "write_correct_2B",
                             "write_correct_2C", "Label42",          "Label46",          "Label47",
                             "Label49",          "Label50",          "Label54",          "volt1a_corr",
                             "volt1b_corr",      "volt1c_corr",      "volt2a_corr",      "volt2b_corr",
                             "volt2c_corr",      "Label4",           "Label13",          "Label14",
                             "Label15",          "Label16",          "Label66"};
    QCOMPARE(locked.size(), 27);
    for (const QString &name : locked) {
        QWidget *w = m_rig->find<QWidget>(name, testScreen);
        // Visible in both modes: the lock greys the controls out, it does not hide them.
        QVERIFY2(w->isVisible(), qPrintable(name));
        QVERIFY2(w->isEnabled() == serviceMode, qPrintable(name));
    }
    // The progress bar is not locked: it stays enabled in both modes, hidden because no write
    // runs.
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_progress->isEnabled());

    // The poll still fills the boxes.
    QTRY_COMPARE_WITH_TIMEOUT(box(4)->text(), QStringLiteral("225"), 5000);
    // Filling a locked box does not unlock it.
    QVERIFY(box(4)->isEnabled() == serviceMode);
}

// Makes an application object with an event loop, which the widgets and timers need.
QTEST_MAIN(TestCorrectionWrites)
#include "tst_correctionwrites.moc"
