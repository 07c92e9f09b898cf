// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "modalanswerer.h"
#include "notafile.h"
#include "toolrig.h"

#include "comparewindow.h"
#include "configfile.h"
#include "controllermodel.h"
#include "livescreen.h"
#include "messages.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "records.h"
#include "servicerecord.h"
#include "toolsmenu.h"
#include "transfertimeline.h"
#include "windowparts.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using Button = QMessageBox::StandardButton;
using Fields = QList<int>;

// As found and as left against the simulated controller, the files they are
// kept in, Compare, and the transfer timeline of a scripted outage.
class TestServiceRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void asFoundAndAsLeftKeptAndSaved();
    void compareMarksDifferingFields_data();
    void compareMarksDifferingFields();
    void compareShowsFileNameAsTyped();
    void plantedLinkLeftAlone_data();
    void plantedLinkLeftAlone();
    void compareRefusesForeignOrDamagedFile_data();
    void compareRefusesForeignOrDamagedFile();
    void transferTimelineOfScriptedOutage();

private:
    // These shortcuts reach into the current rig on each call, so they stay right when init()
    // builds a new one; do not keep their results beyond cleanup().
    ServiceRecord &record() { return m_rig->form().service().records().service(); }
    ParameterScreen &screen() { return m_rig->form().parameterScreen(); }
    // Indexes 0 to 5 follow the order of the correction fields in the file: 0 is 1A and 2 is 1C.
    QLineEdit *correctionBox(int i) { return m_rig->form().liveScreen().correctionBox(i); }
    void setControllerValues();
    void loadCorrections();
    void readParameters();
    void writeParameters();
    static QByteArray fileBytes(const QString &path);

    // Rebuilt for each test and each data row, so nothing found, read or written carries over.
    std::unique_ptr<ToolRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The controller's values of setControllerValues() in the file's form.
const QByteArray kControllerLine = "KSW560M000"
                                   "00201002020020300204002050020600012000340004500250001800000000002"
                                   "\r\n";

void TestServiceRecord::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Starts each test with nothing read yet, which is what "as found" depends on: it is filled by the
// first read of a session.
void TestServiceRecord::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_rig = std::make_unique<ToolRig>(ToolRig::inServiceMode(language::kChinese));
    m_rig->form().service().records().session().setEnabled(true);
    // Sessions get a folder of their own, apart from the files the tests put directly into the
    // temporary directory.
    m_rig->form().service().records().session().setBaseFolder(m_dir->filePath(QStringLiteral("sessions")));
}

// The window lets go of its session files before their directory is deleted.
void TestServiceRecord::cleanup()
{
    m_rig.reset();
    m_dir.reset();
}

// Gives the controller one distinct value for nearly each field, so that swapped fields show in
// the saved line. That line has ten characters of heading and then thirteen fields of five digits:
// corrections, the three delays, the two voltage limits, AC system and priority.
void TestServiceRecord::setControllerValues()
{
    ControllerModel &m = m_rig->model();
    // The six correction registers follow one another, so they get 201 to 206.
    for (int i = 0; i < 6; ++i)
        m.setRegister(quint16(datamap::kRegCorr1A + i), quint16(201 + i));
    m.setRegister(datamap::kRegPriority, 2); // source II main: option 2
    m.setRegister(datamap::kRegAcSystem, 0);
    m.setRegister(datamap::kRegAbnormal1Delay, 12);
    m.setRegister(datamap::kRegAbnormal2Delay, 34);
    m.setRegister(datamap::kRegStopDelay, 45);
    m.setRegister(datamap::kRegOverVoltage, 250);
    m.setRegister(datamap::kRegUnderVoltage, 180);
}

// The poll's first tick reads the corrections; run it now rather than a
// second later.
void TestServiceRecord::loadCorrections()
{
    PollCycle &poll = m_rig->form().service().poll();
    // A tick is started by hand only if none is running; otherwise the running one is waited for.
    if (poll.CorrectionsLoaded() == 0 && !poll.tickRunning())
        poll.tick();
    QTRY_COMPARE_WITH_TIMEOUT(poll.CorrectionsLoaded(), quint8(1), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!poll.tickRunning(), 5000); // and the rest of that tick
}

// Reads through the real button on the parameter screen. The answerer has no answers prepared: its
// list must stay empty, so a message box of any kind fails the read. A failing check returns from
// this helper, not from the test that called it.
void TestServiceRecord::readParameters()
{
    menuEntry(m_rig->form(), "Menu_Set_Para")->trigger();
    ModalAnswerer answerer;
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Read_Command"))));
    QCOMPARE(answerer.ids(), QStringList());
}

// Sends what the parameter screen shows at that moment. Exactly one box may appear, the
// confirmation, so an error message after it fails too.
void TestServiceRecord::writeParameters()
{
    menuEntry(m_rig->form(), "Menu_Set_Para")->trigger();
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Write_Command"))));
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
}

// A missing file and an empty one both give an empty array; comparing with a full line rejects
// either.
QByteArray TestServiceRecord::fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Follows one visit from the first read to the last write: as found is fixed by the first read,
// last read follows each read, and as left follows the writes.
void TestServiceRecord::asFoundAndAsLeftKeptAndSaved()
{
    setControllerValues();
    // -1 stands for parameters not read yet.
    QCOMPARE(record().asFound().parametersMs, -1);
    loadCorrections();
    // The corrections alone make no file: it needs the parameters.
    QVERIFY(record().asFound().values.correctionsKnown());
    QVERIFY(record().asFoundPath().isEmpty());

    // Noted just before the read, so that an extra request made for the sake of the record would
    // be counted.
    const int requestsBefore = int(m_rig->port().requests().size());
    readParameters();
    // Nothing but the read itself went over the line.
    QCOMPARE(m_rig->port().requests().size(), requestsBefore + 1);
    const QString folder = m_rig->form().service().records().session().currentSessionFolder();
    const QString asFoundPath = QDir(folder).filePath(QStringLiteral("as-found.Qcf"));
    QCOMPARE(record().asFoundPath(), asFoundPath);
    // The saved line joins two sources: the corrections loaded by the poll and the parameters of
    // this read.
    QCOMPARE(fileBytes(asFoundPath), kControllerLine);
    QVERIFY(record().asFound().parametersMs > 0);
    // Reading does not count as leaving the controller in some state; that takes a write.
    QCOMPARE(record().asLeft().parametersMs, -1);

    // A later read is the controller as last read; as found stays.
    m_rig->model().setRegister(datamap::kRegStopDelay, 50);
    // The second read meets 50 where the first met 45, so it is plain which of the two records
    // moved.
    readParameters();
    QCOMPARE(record().lastRead().values.value[configfile::StopDelay], std::optional<qint64>(50));
    QCOMPARE(record().asFound().values.value[configfile::StopDelay], std::optional<qint64>(45));
    QCOMPARE(fileBytes(asFoundPath), kControllerLine);

    // A parameter write is as left, kept in as-left.Qcf.
    screen().hScroll7()->setValue(60);
    screen().option3()->setChecked(true);
    writeParameters();
    const QString asLeftPath = QDir(folder).filePath(QStringLiteral("as-left.Qcf"));
    QCOMPARE(record().asLeftPath(), asLeftPath);
    // Against the as-found line, 00045 has become 00060 and the last field 00002 has become 00003.
    // The corrections were not written, yet the file needs them, so they appear as last known.
    const QByteArray afterParameterWrite = "KSW560M000"
                                           "00201002020020300204002050020600012000340006000250001800000000003"
                                           "\r\n";
    QCOMPARE(fileBytes(asLeftPath), afterParameterWrite);
    QCOMPARE(fileBytes(asFoundPath), kControllerLine);

    // A correction write too; the poll reads the corrections back.
    menuEntry(m_rig->form(), "Menu_Graph_Test1")->trigger();
    // One box changes from 201 to 230; the other five keep their values, and so must their fields.
    correctionBox(0)->setText(QStringLiteral("230"));
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
        m_rig->find<QPushButton>(QStringLiteral("write_correct_1A"))->click();
        // The confirmation is over when the click returns, but the write itself goes on, which is
        // why the file is waited for below.
        QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    }
    // The first field is now 00230, and the earlier parameter write is still in the line: as left
    // gathers the writes and is not started afresh by each.
    const QByteArray afterCorrectionWrite = "KSW560M000"
                                            "00230002020020300204002050020600012000340006000250001800000000003"
                                            "\r\n";
    QTRY_COMPARE(fileBytes(asLeftPath), afterCorrectionWrite);
    loadCorrections();
    // The correction read back goes to the last read; as found keeps the 201 from before the
    // write.
    QCOMPARE(record().asFound().values.value[configfile::Corr1A], std::optional<qint64>(201));
    QCOMPARE(record().lastRead().values.value[configfile::Corr1A], std::optional<qint64>(230));

    // Both files load back through the configuration file's loader and save
    // again to the same bytes (the correction boxes, which a load leaves
    // alone, given the file's corrections by hand).
    for (const QString &path : {asFoundPath, asLeftPath}) {
        const QByteArray original = fileBytes(path);
        // The factory defaults wipe the screen, so what is saved afterwards must have come from
        // the loaded file and not from values left standing.
        screen().ApplyFactoryDefaults();
        // Empty when the line is not a valid configuration, which would already show that the
        // saved file cannot be read back.
        const std::optional<configfile::Fields> fields = configfile::parseFields(QString::fromLatin1(original));
        QVERIFY(fields);
        for (int i = 0; i < 6; ++i)
            correctionBox(i)->setText(QString::number((*fields)[size_t(i)]));
        const QString again = m_dir->filePath(QStringLiteral("again.Qcf"));
        // One chooser serves both dialogs: the file under test for loading, the copy for saving.
        // It is set anew for each path.
        screen().setFileChooser([&](ParameterScreen::FileAction action) {
            return action == ParameterScreen::FileAction::Load ? path : again;
        });
        // No answers are prepared, so a warning on loading or saving fails the test.
        ModalAnswerer answerer;
        screen().loadConfiguration();
        screen().saveConfiguration();
        QCOMPARE(answerer.ids(), QStringList());
        QCOMPARE(fileBytes(again), original);
    }
}

// The change names what is done after the read, left and right name the two columns to compare,
// and the last column lists the fields to be marked, in the order the window gives them.
void TestServiceRecord::compareMarksDifferingFields_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<Fields>("differing");
    using C = CompareWindow;
    // After a read the screen shows the controller's values, so nothing may be marked. This row
    // would catch values decoded differently on the two sides.
    QTest::newRow("screen as read") << "" << int(C::AsFound) << int(C::ScreenNow) << Fields{};
    QTest::newRow("two parameters on the screen") << "screen" << int(C::AsFound) << int(C::ScreenNow)
                                                  << Fields{configfile::StopDelay, configfile::PriorityOption};
    QTest::newRow("a correction box") << "box" << int(C::LastRead) << int(C::ScreenNow) << Fields{configfile::Corr1C};
    // The screen's values are taken as they are, not through a file's line,
    // whose fields could not hold this box's value and would leave the whole
    // screen unknown.
    QTest::newRow("a correction box past a file's range")
        << "big box" << int(C::LastRead) << int(C::ScreenNow) << Fields{configfile::Corr1C};
    QTest::newRow("a file") << "file" << int(C::AsFound) << int(C::File) << Fields{configfile::OverVoltage};
    // Nothing written yet: as left is unknown and not compared.
    QTest::newRow("as left unknown") << "" << int(C::AsFound) << int(C::AsLeft) << Fields{};
    // A write updates as left but not the last read: 180 stands against 170 until the controller
    // is read again.
    QTest::newRow("controller and screen after a write")
        << "write" << int(C::LastRead) << int(C::AsLeft) << Fields{configfile::UnderVoltage};
}

// Starts with both columns equal, makes one kind of change and expects just its fields to be
// marked.
void TestServiceRecord::compareMarksDifferingFields()
{
    QFETCH(QString, change);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(Fields, differing);
    setControllerValues();
    loadCorrections();
    // With the corrections and the parameters both read, every field is known on the controller's
    // side; unknown fields are not compared.
    readParameters();
    if (change == QLatin1String("screen")) {
        screen().hScroll7()->setValue(60);
        screen().option3()->setChecked(true);
    } else if (change == QLatin1String("box")) {
        // 219 against the 203 read from the controller.
        correctionBox(2)->setText(QStringLiteral("219"));
    } else if (change == QLatin1String("big box")) {
        correctionBox(2)->setText(QStringLiteral("70000"));
    } else if (change == QLatin1String("write")) {
        // This bar is the under-voltage limit, moved from 180 to 170 and then written.
        screen().hScroll9()->setValue(170);
        writeParameters();
    }
    // Opened after the screen changed, and before the file case, which needs the window to load
    // its file.
    m_rig->form().tools().openCompare();
    CompareWindow *w = m_rig->form().tools().compareWindow();
    QVERIFY(w && w->isVisible());
    if (change == QLatin1String("file")) {
        QByteArray line = kControllerLine;
        // The over-voltage limit is the tenth field, so it starts at 10 + 9 * 5 = 55. Replacing
        // five characters by five keeps the other fields in place: 00250 becomes 00264.
        line.replace(55, 5, "00264");
        const QString path = m_dir->filePath(QStringLiteral("other.Qcf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(line);
        f.close();
        ModalAnswerer answerer;
        QVERIFY(w->loadFile(path));
        QCOMPARE(answerer.ids(), QStringList());
    }
    // The sides are picked by the data stored with each entry, so the order and the wording of the
    // list do not matter.
    w->leftChoice()->setCurrentIndex(w->leftChoice()->findData(left));
    w->rightChoice()->setCurrentIndex(w->rightChoice()->findData(right));
    w->refresh();
    QCOMPARE(w->differingFields(), differing);
}

// A file name with markup is shown as its characters, not as two headings.
void TestServiceRecord::compareShowsFileNameAsTyped()
{
    m_rig->form().tools().openCompare();
    CompareWindow *w = m_rig->form().tools().compareWindow();
#ifdef Q_OS_WIN
    // No Windows file name holds < or >: there the markup a name can hold is
    // an entity.
    const QString path = m_dir->filePath(QStringLiteral("&lt;h1&gt;HUGE&amp;.Qcf"));
#else
    const QString path = m_dir->filePath(QStringLiteral("<h1>HUGE<h1>.Qcf"));
#endif
    QFile g(path);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(kControllerLine);
    g.close();
    QVERIFY(w->loadFile(path));
    auto *label = w->findChild<QLabel *>(QStringLiteral("Compare_File_Label"));
    // With Qt's automatic text format the label could take such a name for rich text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->text().contains(QDir::toNativeSeparators(path)));
    // Less than two lines high: a name drawn as headings would need more room.
    QVERIFY(label->sizeHint().height() < 2 * label->fontMetrics().height());
}

void TestServiceRecord::plantedLinkLeftAlone_data()
{
    // The second row needs root to make its file and is skipped for other users.
    QTest::addColumn<bool>("othersFile"); // the link's target belongs to another user (0600)
    QTest::newRow("link to a file of ours") << false;
    QTest::newRow("link to another user's file") << true;
}

// A link stands where the tool is about to save as-found.Qcf. Neither the link nor the file behind
// it may be touched, and the save has to count as not done.
void TestServiceRecord::plantedLinkLeftAlone()
{
#ifndef Q_OS_UNIX
    QSKIP("planted symbolic links and other users' files are Unix's");
#else
    QFETCH(bool, othersFile);
    // Giving a file to another user needs root.
    if (othersFile && ::geteuid() != 0)
        QSKIP("another user's file can only be made as root");
    setControllerValues();
    loadCorrections();
    // The session folder is there (the first tick wrote its row) and only
    // its user may enter it.
    const QString folder = m_rig->form().service().records().session().currentSessionFolder();
    QVERIFY(!folder.isEmpty());
    // In Qt's permission flags 0x0070 is the group and 0x0007 is everybody else, so the mask picks
    // out both; the result must be empty.
    QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    for (const char *csv : {"session.csv", "events.csv"}) {
        const QFileInfo info(QDir(folder).filePath(QString::fromLatin1(csv)));
        QVERIFY2(info.isFile(), csv);
        QCOMPARE(info.permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Planted anyway (by root, or before the folder was the user's alone).
    const QString victim = m_dir->filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        // A known content, so that a write through the link shows as a difference.
        v.write("precious\n");
    }
    if (othersFile) {
        QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
        QVERIFY(::chown(QFile::encodeName(victim).constData(), 65534, 65534) == 0); // nobody
    }
    const QString asFound = QDir(folder).filePath(QStringLiteral("as-found.Qcf"));
    // QFile::link() takes the target first and the name of the link second.
    QVERIFY(QFile::link(victim, asFound));
    // The first parameter read is what triggers saving the as-found file, so the link has to be in
    // place before it.
    readParameters();
    QCOMPARE(fileBytes(victim), QByteArray("precious\n"));
    // Replacing the link with a regular file would leave the target whole but still fail here.
    QVERIFY(QFileInfo(asFound).isSymLink());
    QVERIFY(record().asFoundPath().isEmpty());
    // The values as found are still known to the tool (and its report).
    QCOMPARE(record().asFound().values.value[configfile::StopDelay], std::optional<qint64>(45));
#endif
}

// Files that are wrong inside, and things under a file's name that are not files.
void TestServiceRecord::compareRefusesForeignOrDamagedFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("standIn");    // no file but a FIFO, a device or a folder
    QTest::newRow("foreign") << QByteArray("<?xml version=\"1.0\"?>\n<config/>\n") << QString();
    // The sign takes the place of a digit, so the line keeps its length and a check of the length
    // alone would let it through.
    QTest::newRow("negative field") << QByteArray(kControllerLine).replace(10, 5, "-0001") << QString();
    // 70000 fits the five digits of a field, so it takes a check of the range to refuse it.
    QTest::newRow("field over 65535") << QByteArray(kControllerLine).replace(55, 5, "70000") << QString();
    QTest::newRow("missing") << QByteArray() << QString();
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << QByteArray() << QStringLiteral("fifo");
    QTest::newRow("device that never answers") << QByteArray() << QStringLiteral("device");
#endif
    QTest::newRow("folder") << QByteArray() << QStringLiteral("folder");
}

// Loads a good file first and then the bad one: the refusal must come quickly, with one message,
// and leave the good file's values and name in the window.
void TestServiceRecord::compareRefusesForeignOrDamagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, standIn);
    m_rig->form().tools().openCompare();
    CompareWindow *w = m_rig->form().tools().compareWindow();
    const QString good = m_dir->filePath(QStringLiteral("good.Qcf"));
    QFile g(good);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(kControllerLine);
    g.close();
    QVERIFY(w->loadFile(good));
    // What the window must still show after the refusal.
    const ParameterValues before = w->values(CompareWindow::File);
    const QString label = w->findChild<QLabel *>(QStringLiteral("Compare_File_Label"))->text();

    QString path = m_dir->filePath(QStringLiteral("bad.Qcf"));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }
    const NotAFile other(standIn, m_dir->path());
    if (!standIn.isEmpty())
        path = other.path();
    QVERIFY(!path.isEmpty());
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgBadFile"), Button::Ok);
    // Opening a FIFO for reading normally waits for a writer, and some devices give no data. A
    // loader that simply opened and read would hang the window here.
    QElapsedTimer took;
    took.start();
    QVERIFY(!w->loadFile(path));
    QVERIFY2(took.elapsed() < 2000, "the load waited");
    // One message, the same for each kind of bad file.
    QCOMPARE(answerer.ids(), QStringList{"MsgBadFile"});
    QCOMPARE(answerer.seen().first().text, Messages::badFileText());
    QCOMPARE(w->values(CompareWindow::File).value, before.value);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Compare_File_Label"))->text(), label);
}

// Plays an outage in real time and compares two views of it: the steps seen directly in the model,
// and the timeline worked out from the event log that the polls filled.
void TestServiceRecord::transferTimelineOfScriptedOutage()
{
    // Source II stands for the generator: dead until the controller starts
    // it. Source I is the main source.
    ControllerModel &m = m_rig->model();
    m.setRegister(datamap::kRegPriority, 3);
    m.setRegister(datamap::kRegAbnormal1Delay, 2);
    // Long enough that the generator is still running when the test ends, which the last check
    // needs.
    m.setRegister(datamap::kRegStopDelay, 90);
    m_rig->port().setFast(true);
    m.setSourceLevel(2, 0);
    // From here on the model acts by itself on its sources and delays; the test just sets the
    // voltages.
    m.setFrozen(false);
    readParameters(); // the delays the timeline is held against
    menuEntry(m_rig->form(), "Menu_Graph_Test1")->trigger();

    // What the controller did, looked at every 100 ms.
    std::array<std::optional<qint64>, transfertimeline::StepCount> truth{};
    bool sourceFailed = false;
    QTimer watch;
    watch.setInterval(100);
    connect(&watch, &QTimer::timeout, this, [&] {
        const datamap::StatusBlock s = m.status();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        using namespace transfertimeline;
        // Keeps the first sighting; later looks at the same state do not move the time.
        const auto mark = [&](Step step, bool seen) {
            if (seen && !truth[step])
                truth[step] = now;
        };
        mark(Source1Failed, sourceFailed && s.Source1State != 1);
        mark(GeneratorStarted, truth[Source1Failed] && s.GeneratorStart == 1);
        mark(Switch2Closed, truth[Source1Failed] && s.Switch2State == 0);
        mark(Source1Back, truth[Switch2Closed] && s.Source1State == 1);
        mark(Switch1Closed, truth[Source1Back] && s.Switch1State == 0);
    });
    watch.start();
    // The outage must come after a few polls of the quiet state, so the log has something to tell
    // it from.
    QTest::qWait(3000); // the poll sees source II dead
    sourceFailed = true;
    m.setSourceLevel(1, 0);
    // The generator gives voltage only after the controller asked for it, as a real one would.
    QTRY_VERIFY_WITH_TIMEOUT(truth[transfertimeline::GeneratorStarted].has_value(), 15000);
    m.setSourceLevel(2, 230); // the generator runs
    QTRY_VERIFY_WITH_TIMEOUT(truth[transfertimeline::Switch2Closed].has_value(), 20000);
    QTest::qWait(2000);
    m.setSourceLevel(1, 230);
    QTRY_VERIFY_WITH_TIMEOUT(truth[transfertimeline::Switch1Closed].has_value(), 20000);
    QTest::qWait(3000); // the poll sees it too
    // Stopped before the results are compared, so the times no longer change.
    watch.stop();

    const QList<transfertimeline::Test> tests = transfertimeline::fromLog(m_rig->form().service().records().events());
    // One outage must give one test, not one for each switch movement.
    QCOMPARE(tests.size(), 1);
    const transfertimeline::Test &t = tests.first();
    qint64 previous = 0;
    // Covers the steps up to the closing of switch I; the generator's stop comes later and is
    // checked at the end.
    for (int i = 0; i <= transfertimeline::Switch1Closed; ++i) {
        const auto step = transfertimeline::Step(i);
        QVERIFY2(t.ms[step], qPrintable(transfertimeline::stepText(step)));
        QVERIFY(*t.ms[step] >= previous); // in order
        previous = *t.ms[step];
        // Empty for a step with no time to measure from; such a step is checked for its presence
        // and order alone.
        const std::optional<double> seconds = t.secondsFromReference(step);
        if (!seconds)
            continue;
        // Both times come from the model, in milliseconds: 1000 and 4200 give 3.2 s.
        const double expected = double(*truth[step] - *truth[transfertimeline::reference(step)]) / 1000.0;
        qInfo("%s: %.1f s after %s, the controller took %.1f s", qPrintable(transfertimeline::stepText(step)),
              *seconds, qPrintable(transfertimeline::stepText(transfertimeline::reference(step))), expected);
        // The log learns of a step at a poll, not at the moment it happens, and that shifts both
        // ends of the interval. With 3.2 s in the model, anything from 0.7 to 5.7 s passes.
        QVERIFY2(std::abs(*seconds - expected) <= 2.5, qPrintable(QStringLiteral("%1: %2 s, the controller took %3 s")
                                                                      .arg(transfertimeline::stepText(step))
                                                                      .arg(*seconds)
                                                                      .arg(expected)));
    }
    QVERIFY(!t.ms[transfertimeline::GeneratorStopped]); // it runs on for 90 s
}

QTEST_MAIN(TestServiceRecord)
#include "tst_servicerecord.moc"
