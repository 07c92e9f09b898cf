// SPDX-License-Identifier: MIT
// The files the tool writes in a session folder, against what someone may
// have planted under their names: a symlink to a file of ours or of another
// user, a FIFO. Nothing is written through, nothing waits, the target is
// left as it was; a file made anew and the folder are the user's alone.
#include "configfile.h"
#include "csvfile.h"
#include "fileerror.h"
#include "safefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// What stands under the file's name before the writer runs. LinkToNothing matters because an open
// that creates files would follow the link and make its target.
enum class Planted { Nothing, LinkToOurs, LinkToOthers, LinkToNothing, Fifo };
enum class Writer { Csv, ConfigFile };

// Uses lstat, so a symlink reports its own type and not its target's. The result holds type and
// permission bits together; a path that can't be examined gives 0, which fails each S_IS check
// below.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}
} // namespace

// QTest columns carry their values in a QVariant, which needs these declarations. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(Writer)

class TestSessionFiles : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a slot with its _data slot by name and runs it once per row; renaming one
    // without the other breaks the pair.
    void plantedNames_data();
    void plantedNames();
    void privateFolder();
    void csvFields_data();
    void csvFields();
};

// Crosses both writers with the five planted states, giving ten rows with names such as "CSV,
// FIFO".
void TestSessionFiles::plantedNames_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Planted>("planted");
    for (const auto &[writer, name] : {std::pair{Writer::Csv, "CSV"}, std::pair{Writer::ConfigFile, "as-found"}}) {
        QTest::addRow("%s, nothing there", name) << writer << Planted::Nothing;
        QTest::addRow("%s, symlink to a file of ours", name) << writer << Planted::LinkToOurs;
        QTest::addRow("%s, symlink to another user's 0600 file", name) << writer << Planted::LinkToOthers;
        QTest::addRow("%s, symlink to nothing", name) << writer << Planted::LinkToNothing;
        QTest::addRow("%s, FIFO", name) << writer << Planted::Fifo;
    }
}

void TestSessionFiles::plantedNames()
{
    QFETCH(Writer, writer);
    QFETCH(Planted, planted);
    // Giving a file away with chown needs root, so this row is skipped for an ordinary user before
    // anything is made.
    if (planted == Planted::LinkToOthers && ::geteuid() != 0)
        QSKIP("another user's file can only be made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("session"));
    QVERIFY(safefile::makePrivateFolder(folder));
    const QString name = QDir(folder).filePath(writer == Writer::Csv ? "session.csv" : "as-found.Qcf");
    // Only a path so far, outside the session folder. For LinkToNothing it stays absent, so its
    // appearance later would show a write through the link.
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QByteArray victimBytes = "not to be touched\n";
    if (planted == Planted::LinkToOurs || planted == Planted::LinkToOthers) {
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write(victimBytes);
        v.close();
        // Ownership and mode change only after the bytes are written. This row runs as root, whom
        // mode 0600 does not hold back, so the writer has to refuse the link itself.
        if (planted == Planted::LinkToOthers) {
            QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
            QVERIFY(::chown(QFile::encodeName(victim).constData(), 65534, 65534) == 0); // nobody
        }
    }
    if (planted == Planted::LinkToOurs || planted == Planted::LinkToOthers || planted == Planted::LinkToNothing)
        QVERIFY(QFile::link(victim, name));
    // No reader ever opens this FIFO, so a plain blocking open for writing would wait here for
    // one.
    if (planted == Planted::Fifo)
        QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0666) == 0);

    QElapsedTimer took;
    took.start();
    bool written = false;
    if (writer == Writer::Csv) {
        CsvFile csv;
        QString error;
        // append runs only if open succeeded, so error keeps the reason of the first step that
        // failed.
        written = csv.open(name, QStringLiteral("a,b"), &error) && csv.append(QStringLiteral("1,2"), &error);
        QVERIFY(written || !error.isEmpty());
        // Why, in the tool's own words (the system's would be English).
        if (planted == Planted::Fifo)
            QCOMPARE(error, fileerror::notAFile());
        else if (planted != Planted::Nothing)
            QCOMPARE(error, fileerror::link());
    } else {
        // This writer reports only success or failure, so no reason is compared.
        written = configfile::writeLine(name, configfile::buildLine({}), configfile::Place::Private);
    }
    QVERIFY2(took.elapsed() < 2000, "the write waited");

    // Checks both directions: a clear name must be written and a planted one must be refused.
    QCOMPARE(written, planted == Planted::Nothing);
    if (planted == Planted::Nothing) {
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so 0100600
        // compares as 0600 and any extra bit fails.
        QCOMPARE(modeOf(name) & 07777, mode_t(0600));
        QVERIFY(S_ISREG(modeOf(name)));
        return;
    }
    // What was planted is still there as it was, and so is its target.
    if (planted == Planted::Fifo) {
        QVERIFY(S_ISFIFO(modeOf(name)));
    } else {
        // A writer that removed the link and put a new file in its place would fail here, even
        // with the target unharmed.
        QVERIFY(S_ISLNK(modeOf(name)));
        if (planted == Planted::LinkToNothing) {
            QVERIFY(!QFileInfo::exists(victim));
        } else {
            QFile v(victim);
            QVERIFY(v.open(QIODevice::ReadOnly));
            QCOMPARE(v.readAll(), victimBytes);
        }
    }
}

void TestSessionFiles::privateFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "base" does not exist yet, so the call has to make the parent as well; the second half of
    // the test relies on it.
    const QString folder = dir.filePath(QStringLiteral("base/session-1"));
    QVERIFY(safefile::makePrivateFolder(folder));
    QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
    // A symlink in the folder's place is not taken for it.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    // mkdir is subject to the umask, so the mode is set outright to a known value that differs
    // from 0700.
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0);
    const QString planted = dir.filePath(QStringLiteral("base/session-2"));
    QVERIFY(QFile::link(elsewhere, planted));
    QVERIFY(!safefile::makePrivateFolder(planted));
    QCOMPARE(modeOf(elsewhere) & 07777, mode_t(0755)); // not made private through the link
}

// What a spreadsheet would run as a formula is written as text; the rest
// keeps RFC 4180 quoting.
void TestSessionFiles::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "ok"
                           << "ok";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("=") << "=A1"
                       << "\"'=A1\"";
    QTest::newRow("+") << "+1+1"
                       << "\"'+1+1\"";
    // A negative number gets the apostrophe too, since the first character alone decides.
    QTest::newRow("-") << "-5"
                       << "\"'-5\"";
    QTest::newRow("@") << "@SUM(A1:A9)"
                       << "\"'@SUM(A1:A9)\"";
    QTest::newRow("tab") << "\t=1"
                         << "\"'\t=1\"";
    QTest::newRow("CR") << "\r=1"
                        << "\"'\r=1\"";
    // The apostrophe goes in front, each inner quote is doubled, then the whole is quoted: "x"
    // becomes ""x"" inside the field.
    QTest::newRow("formula with a quote and a comma") << "=HYPERLINK(\"x\",1)"
                                                      << "\"'=HYPERLINK(\"\"x\"\",1)\"";
    QTest::newRow("= not first") << "a=b"
                                 << "a=b";
    // An empty text stays an empty field, without quotes.
    QTest::newRow("empty") << ""
                           << "";
}

void TestSessionFiles::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(CsvFile::field(text), field);
}

QTEST_GUILESS_MAIN(TestSessionFiles)
#include "tst_sessionfiles.moc"
