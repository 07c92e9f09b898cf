// SPDX-License-Identifier: MIT
#include "clickandawait.h"
#include "modalanswerer.h"
#include "toolrig.h"

#include "configfile.h"
#include "parameterscreen.h"
#include "pollcycle.h"
#include "records.h"
#include "servicereport.h"
#include "servicereportwindow.h"
#include "toolsettings.h"
#include "toolsmenu.h"
#include "windowparts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using Button = QMessageBox::StandardButton;

// The service report as the engineer writes it: a real PDF from the main
// window on the simulated controller, read back with pdftotext.
class TestServiceReport : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test; init() and cleanup() run around each data row.
    void initTestCase();
    void init();
    void cleanup();

    void reportHoldsTheVisit_data();
    void reportHoldsTheVisit();
    void withoutReadSaysNotRead();
    void fieldsRemembered();
    void badPlaceLosesNothing_data();
    void badPlaceLosesNothing();
    void hostileTextsPrintedPlainly();

private:
    // Needs m_dir, which init() creates, because the session records are placed inside it.
    void makeRig(quint8 language);
    // Needs a rig from makeRig(). It leaves a log, values as found and values as left behind for
    // the report to print.
    void visit();
    ServiceReportWindow *openReport();
    static QString pdfText(const QString &path);
    // The text as pdftotext gives it back, for comparing: table cells wrap
    // their lines where pdftotext cannot know it, it joins a word broken at
    // its hyphen and writes "fi" as one ligature. Blanks, line ends and
    // hyphens do not count.
    static QString squeezed(QString text)
    {
        // The two ligatures are spelled out first, then blanks and hyphens are dropped: "ATS-7"
        // becomes "ATS7". Both the PDF's text and the text looked for must go through here, or a
        // hyphen on one side alone would hide a match.
        text.replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
        return text.remove(QRegularExpression(QStringLiteral("[\\s-]+")));
    }

    // Released before m_dir in cleanup(), since its session folder lies in there.
    std::unique_ptr<ToolRig> m_rig;
    // A new folder for each data row, so no row finds the files of another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestServiceReport::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The fields of the last report are remembered between runs, so an earlier run could otherwise
    // fill them in.
    toolSettings().remove(QStringLiteral("report"));
    // Asked once at the start, so a machine without the tool gets one clear message instead of an
    // empty text in each test. The same package also brings pdfinfo and pdfimages, which are used
    // below.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext missing: scripts/ensure-deps.sh installs poppler-utils");
}

void TestServiceReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Runs even when a check has left the test early, which is why the file size limit is lifted here
// and not at the end of the test that sets it.
void TestServiceReport::cleanup()
{
#ifdef Q_OS_UNIX
    // The limit holds for the whole process. Left in place, it would make later tests fail as soon
    // as they write more than 4096 bytes to a file.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &unlimited);
#endif
    m_rig.reset();
    m_dir.reset();
}

void TestServiceReport::makeRig(quint8 language)
{
    m_rig = std::make_unique<ToolRig>(ToolRig::inServiceMode(language));
    // The records are switched on and sent to the temporary folder before anything is logged, so a
    // test's session does not land among real ones.
    m_rig->form().service().records().session().setEnabled(true);
    m_rig->form().service().records().session().setBaseFolder(m_dir->filePath(QStringLiteral("sessions")));
}

// A short visit: the poll's first tick, a parameter read, one changed
// parameter written, a switch command.
void TestServiceReport::visit()
{
    PollCycle &poll = m_rig->form().service().poll();
    // The commands wait until the poll has delivered a reading. By then the corrections must be
    // loaded too, as the next line checks; the report prints them beside the parameters.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->form().service().records().lastReading().has_value(), 10000);
    QCOMPARE(poll.CorrectionsLoaded(), quint8(1));
    menuEntry(m_rig->form(), "Menu_Set_Para")->trigger();
    // The answer is laid down before the write, because the confirmation opens in the middle of it
    // and has to be closed by someone.
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("MsgConfirmWrite"), Button::Ok);
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Read_Command"))));
    // Moved after the read, so the value just read stays as found and 260 becomes the value as
    // left. The report test looks for this 260 and for the mark of a changed value.
    m_rig->form().parameterScreen().hScroll8()->setValue(260);
    QVERIFY(clickAndAwait(m_rig->find<QPushButton>(QStringLiteral("Write_Command"))));
    // Exactly one box: the read must not ask, and the write must not ask twice or report a
    // failure.
    QCOMPARE(answerer.ids(), QStringList{"MsgConfirmWrite"});
    menuEntry(m_rig->form(), "Menu_Graph_Test1")->trigger();
}

// A window that is absent and one that is hidden both give null, so callers need a single check.
ServiceReportWindow *TestServiceReport::openReport()
{
    m_rig->form().tools().openReport();
    ServiceReportWindow *w = m_rig->form().tools().reportWindow();
    return w && w->isVisible() ? w : nullptr;
}

// Returns an empty string when the tool does not start, takes longer than 30 s or reports an
// error. Callers check for that first, since a search in an empty text would blame the report.
QString TestServiceReport::pdfText(const QString &path)
{
    QProcess p;
    // The final "-" sends the text to standard output, and the encoding is fixed so that the
    // Chinese texts can be read back as UTF-8.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestServiceReport::reportHoldsTheVisit_data()
{
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("changed");
    QTest::newRow("Chinese") << language::kChinese << QStringLiteral("KSW560M 服务报告")
                             << QStringLiteral("≠ 已改变");
    QTest::newRow("English") << language::kEnglish << QStringLiteral("KSW560M service report")
                             << QStringLiteral("≠ changed");
}

void TestServiceReport::reportHoldsTheVisit()
{
    QFETCH(quint8, language);
    QFETCH(QString, title);
    QFETCH(QString, changed);
    makeRig(language);
    visit();
    ServiceReportWindow *w = openReport();
    QVERIFY(w);
    w->site()->setText(QStringLiteral("Pumpwerk Nord 北区泵站"));
    w->tag()->setText(QStringLiteral("ATS-7"));
    w->engineer()->setText(QStringLiteral("L. Wang"));
    w->comment()->setPlainText(QStringLiteral("Annual transfer test."));
    const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
    // No answers are laid down: it is here to notice a box, and the write must succeed without
    // one.
    ModalAnswerer answerer;
    QVERIFY(w->writeTo(path));
    QCOMPARE(answerer.ids(), QStringList());

    const QString text = squeezed(pdfText(path));
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    QStringList expected{title,
                         QStringLiteral("Pumpwerk Nord 北区泵站"),
                         QStringLiteral("ATS-7"),
                         QStringLiteral("L. Wang"),
                         QStringLiteral("Annual transfer test."),
                         QStringLiteral("1.2"), // the simulated controller's software version
                         ServiceRecord::valueText(configfile::OverVoltage, 260),
                         changed};
    // Every parameter and correction with its value as found and as left.
    const ServiceRecord &service = m_rig->form().service().records().service();
    // Field numbers run from 0 to kFieldCount - 1 and serve both names and values. Each field
    // gives three texts to look for: its name, the value as found and the value as left.
    for (int field = 0; field < configfile::kFieldCount; ++field)
        expected << ServiceRecord::fieldName(field)
                 << ServiceRecord::valueText(field, service.asFound().values.value[size_t(field)])
                 << ServiceRecord::valueText(field, service.asLeft().values.value[size_t(field)]);
    // Every event of the session.
    const EventLog &log = m_rig->form().service().records().events();
    // Makes sure the visit was really logged; with an empty log the loop below would check
    // nothing.
    QVERIFY(log.count() > 10);
    for (int i = 0; i < log.count(); ++i)
        expected << log.entry(i).text;
    // Collected rather than checked one by one, so a single failure lists everything the PDF
    // lacks.
    QStringList missing;
    for (const QString &e : expected)
        if (!text.contains(squeezed(e)))
            missing << e;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the PDF: ") + missing.join(QStringLiteral(" | "))));

    // A4 here (the tests run in a metric locale); the trend is a picture.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    const QString pdfInfo = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(pdfInfo.contains(QStringLiteral("(A4)")), qPrintable(pdfInfo));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QVERIFY(images.waitForFinished(30000));
    // The listing starts with two heading lines and then has one line for each picture, so three
    // line ends mean at least one picture.
    QVERIFY2(QString::fromUtf8(images.readAllStandardOutput()).count(QLatin1Char('\n')) >= 3, "no trend picture");
}

// Leaves out visit(), so no parameter has been read or written when the report is made.
void TestServiceReport::withoutReadSaysNotRead()
{
    makeRig(language::kEnglish);
    ServiceReportWindow *w = openReport();
    QVERIFY(w);
    const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
    QVERIFY(w->writeTo(path));
    const QString text = pdfText(path);
    // Searched in the text as it came, not squeezed, so each of these sentences has to stand on
    // one line of the PDF.
    QVERIFY2(text.contains(QStringLiteral("Parameters as found: not read")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Parameters as left: not written in this session")));
}

void TestServiceReport::fieldsRemembered()
{
    makeRig(language::kChinese);
    ServiceReportWindow *w = openReport();
    QVERIFY(w);
    w->site()->setText(QStringLiteral("现场甲"));
    w->tag()->setText(QStringLiteral("T-1"));
    w->engineer()->setText(QStringLiteral("张工"));
    w->comment()->setPlainText(QStringLiteral("只此一次"));
    QVERIFY(w->writeTo(m_dir->filePath(QStringLiteral("r.pdf"))));
    // Only the start of the path is checked. The report just written and the session records both
    // lie under m_dir, so a proposal beside either of them passes.
    QVERIFY(w->proposedPath().startsWith(m_dir->path()));
    // The first rig goes before the second is built, so what the new window shows can only come
    // from the settings.
    m_rig.reset();

    makeRig(language::kChinese);
    w = openReport();
    QVERIFY(w);
    QCOMPARE(w->site()->text(), QStringLiteral("现场甲"));
    QCOMPARE(w->tag()->text(), QStringLiteral("T-1"));
    QCOMPARE(w->engineer()->text(), QStringLiteral("张工"));
    QCOMPARE(w->comment()->toPlainText(), QString()); // a comment is for one report
}

void TestServiceReport::badPlaceLosesNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no such folder") << "folder";
    QTest::newRow("a folder by that name") << "directory";
    // This row has no branch of its own name below; it takes the last one, which sets the limit.
    QTest::newRow("disk full") << "full";
#ifdef Q_OS_UNIX
    QTest::newRow("a symlink by that name") << "symlink";
#endif
}

void TestServiceReport::badPlaceLosesNothing()
{
    QFETCH(QString, situation);
    makeRig(language::kChinese);
    ServiceReportWindow *w = openReport();
    QVERIFY(w);
    w->site()->setText(QStringLiteral("现场乙"));
    w->comment()->setPlainText(QStringLiteral("要保留的备注"));

    const QString out = m_dir->filePath(QStringLiteral("out"));
    // A folder of its own for the report, so the listing before and after holds nothing but what
    // the write could touch.
    QVERIFY(QDir().mkpath(out));
    QString path = QDir(out).filePath(QStringLiteral("report.pdf"));
    const QByteArray earlier = "an earlier report that must stay";
    if (situation == QLatin1String("folder")) {
        path = QDir(out).filePath(QStringLiteral("missing/report.pdf"));
    } else if (situation == QLatin1String("directory")) {
        // A directory already has the report's name, so no file can take its place.
        QVERIFY(QDir(out).mkpath(QStringLiteral("report.pdf")));
    } else if (situation == QLatin1String("symlink")) {
        // Not written through: the file it names stays as it was.
        QFile f(m_dir->filePath(QStringLiteral("victim")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
        f.close();
        // The link lies in the report's folder while its target lies outside it, so a write
        // through the link would not show in the folder's listing. The content check at the end
        // covers that.
        QVERIFY(QFile::link(f.fileName(), path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
        f.close();
#ifdef Q_OS_UNIX
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays unlimited, so cleanup() may raise the
        // soft one again without special rights. The earlier file is written first and is far
        // below 4096 bytes.
        const rlimit small{4096, RLIM_INFINITY};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
#else
        QSKIP("a full disk is made with RLIMIT_FSIZE (Unix)");
#endif
    }
    // Taken once the situation is set up. Hidden names are included, because a temporary file may
    // start with a dot.
    const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("ReportSaveFail"), Button::Ok);
    QVERIFY(!w->writeTo(path));
    QCOMPARE(answerer.ids(), QStringList{"ReportSaveFail"});
    // The message must name the place in the form the user knows, with the system's own
    // separators.
    QVERIFY(answerer.seen().first().text.contains(QDir::toNativeSeparators(path)));

    // Nothing lost: the window keeps what was typed; an earlier file and the
    // folder stay as they were (no half-written file, no temporary file).
    QCOMPARE(w->site()->text(), QStringLiteral("现场乙"));
    QCOMPARE(w->comment()->toPlainText(), QStringLiteral("要保留的备注"));
    QVERIFY(w->isVisible());
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // The other two rows have no earlier file to read. For the symlink, opening the path follows
    // the link, so this shows that the target is unchanged and that no report has replaced the
    // link.
    if (situation == QLatin1String("full") || situation == QLatin1String("symlink")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
    }
}

// Texts made to mislead: a right-to-left override that turns "gnp.exe" round,
// markup in a name, a comment of a million characters. The report prints
// them as typed, without the direction marks, cut to its limits, at once.
void TestServiceReport::hostileTextsPrintedPlainly()
{
    makeRig(language::kEnglish);
    ServiceReportWindow *w = openReport();
    QVERIFY(w);
    w->site()->setText(QStringLiteral("TAG\u202Egnp.exe\u202C-"));
    w->tag()->setText(QStringLiteral("<h1>HUGE<h1>\u2066x"));
    w->engineer()->setText(QString(5000, QLatin1Char('q')));
    w->comment()->setPlainText(QString(1000000, QLatin1Char('j')));
    // The proposed file name is made from what was typed, so the direction mark must be gone there
    // too.
    QVERIFY(!w->proposedPath().contains(QChar(0x2066)));

    // The slash in the closing tag parts the name in two: mkpath() makes a folder "<b>bold<" with
    // a folder "b>" in it.
    const QString out = m_dir->filePath(QStringLiteral("<b>bold</b>"));
    QVERIFY(QDir().mkpath(out));
    const QString path = QDir(out).filePath(QStringLiteral("<h1>HUGE<h1>.pdf"));
    QElapsedTimer took;
    took.start();
    QVERIFY(w->writeTo(path));
    QVERIFY2(took.elapsed() < 60000, "the report took more than a minute");
    auto *status = w->findChild<QLabel *>(QStringLiteral("Report_Status"));
    QVERIFY(status);
    // The path shown here holds tags. With automatic format detection the label could render them
    // instead of showing the path.
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY(status->text().contains(QDir::toNativeSeparators(path)));

    const QString text = pdfText(path);
    QVERIFY(!text.isEmpty());
    for (const QChar mark : {QChar(0x202E), QChar(0x202C), QChar(0x2066)})
        QVERIFY(!text.contains(mark));
    // The closing hyphen of the typed text is left out here, since squeezing drops it.
    QVERIFY2(squeezed(text).contains(QStringLiteral("TAGgnp.exe")), qPrintable(text.left(400)));
    QVERIFY(squeezed(text).contains(QStringLiteral("<h1>HUGE<h1>x")));
    const QString squeezedText = squeezed(text);
    // Letters the report's own texts hardly use: what is left of the two.
    const qsizetype comment = squeezedText.count(QLatin1Char('j'));
    // Of the million letters the limit's worth must remain, no fewer. The 20 on top leave room for
    // the letter in the report's own words.
    QVERIFY2(comment >= ServiceReport::kMaxCommentLength && comment <= ServiceReport::kMaxCommentLength + 20,
             qPrintable(QString::number(comment)));
    // The same sum for the 5000 letters of the name, against the shorter limit of a single field.
    const qsizetype engineer = squeezedText.count(QLatin1Char('q'));
    QVERIFY2(engineer >= ServiceReport::kMaxFieldLength && engineer <= ServiceReport::kMaxFieldLength + 20,
             qPrintable(QString::number(engineer)));
}

QTEST_MAIN(TestServiceReport)
#include "tst_servicereport.moc"
