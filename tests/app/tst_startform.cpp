// SPDX-License-Identifier: MIT
#include "filesizelimit.h"
#include "modalanswerer.h"

#include "accesscode.h"
#include "frmlanguage.h"
#include "language.h"
#include "livescreen.h"
#include "mainform.h"
#include "simulatedport.h"
#include "startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The six visible texts of the start form in one language. The field order has to agree with both
// textsOf overloads, since the lists are compared position by position.
struct FormTexts
{
    QString frame1, label1, label2, command1, command2, label3;
};
const FormTexts kChineseTexts{"请选择", "简体中文", "English", "继续", "退出", "口令输入:"};
const FormTexts kEnglishTexts{"Please Select", "Chinese", "English", "Continue", "Exit", "Enter password:"};

// Reads the live widgets in the same order as the FormTexts overload below, so a single list
// comparison covers the whole form and a mismatch is reported by index.
QStringList textsOf(const FrmLanguage &f)
{
    return {f.Frame1->title(),  f.Label1->text(),   f.Label2->text(),
            f.Command1->text(), f.Command2->text(), f.Label3->text()};
}
QStringList textsOf(const FormTexts &t)
{
    return {t.frame1, t.label1, t.label2, t.command1, t.command2, t.label3};
}

// Finds the start form when the test did not create it itself, as after startup::Main. A hidden
// form is passed over, so nullptr means that no start form is on screen, not that none exists.
FrmLanguage *startForm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmLanguage *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// A click where the user would click: the middle of a label, the indicator
// of an option button (they carry no text of their own).
void clickControl(QWidget *w)
{
    QPoint at = w->rect().center();
    if (auto *option = qobject_cast<QRadioButton *>(w)) {
        // The style places the indicator according to the widget's own size and state, so initFrom
        // has to run before the rectangle is asked for.
        QStyleOptionButton opt;
        opt.initFrom(option);
        at = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, option).center();
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

QString withChar(const QString &before, char16_t c, const QString &after = QString())
{
    return before + QChar(c) + after;
}

// The window's port for tests that time nothing: the simulator's fast line.
std::unique_ptr<SerialPort> fastPort()
{
    auto port = std::make_unique<SimulatedPort>();
    port->setFast(true);
    return port;
}

} // namespace

// The start form: the language of the run and the service access code, and
// how it hands over to the main window or ends the program.
class TestStartForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsInChinese();
    void languageChoice_data();
    void languageChoice();
    void accessCodeBox();
    void accessCodes_data();
    void accessCodes();
    void organisationCode();
    void unwritableSettingsAreReported();
    void damagedSettingFailsClosed_data();
    void damagedSettingFailsClosed();
    void keyDerivation_data();
    void keyDerivation();
    void continueOpensMainWindow();
    void exitEndsProgram_data();
    void exitEndsProgram();

private:
    // A start form whose Continue counts the main windows it would make.
    FrmLanguage *makeForm(std::function<void()> onContinue = {});

    QTemporaryDir m_config;
    // Becomes null by itself when the form is deleted, which lets tests wait for its destruction
    // and lets cleanup delete it without knowing whether it is already gone.
    QPointer<FrmLanguage> m_form;
    // Counts calls of the callback passed by makeForm. Tests that go through startup::Main do not
    // touch it.
    int m_mainWindowsMade = 0;
    Session m_session; // handed over by the last Continue
};

void TestStartForm::initTestCase()
{
    // The access-code setting lives in a folder of this run only.
    QVERIFY(m_config.isValid());
    // Both redirections come before the first use of accesscode, because QSettings::setPath has no
    // effect on QSettings objects that already exist.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    // Stops the run if the setting would land outside the temporary folder; otherwise the resets
    // and the deliberate damage below would hit the user's real setting.
    QVERIFY2(accesscode::settingsLocation().startsWith(m_config.path()), qPrintable(accesscode::settingsLocation()));
    accesscode::reset();
}

void TestStartForm::init()
{
    m_mainWindowsMade = 0;
    m_session = Session{};
    language::apply(language::kEnglish); // the start form sets Chinese whatever was there
}

void TestStartForm::cleanup()
{
    // Deleting a null QPointer does nothing, so this also suits tests in which Continue has
    // already destroyed the form.
    delete m_form;
    // Runs after a failed test too, so a stored or damaged code does not leak into the next test
    // or data row.
    accesscode::reset();
    language::apply(language::kChinese);
}

FrmLanguage *TestStartForm::makeForm(std::function<void()> onContinue)
{
    // onContinue is captured by value because the form keeps this callback after makeForm has
    // returned. The session is saved before onContinue runs, so a test's callback can already read
    // m_session.
    m_form = new FrmLanguage([this, onContinue](const Session &session) {
        ++m_mainWindowsMade;
        m_session = session;
        if (onContinue)
            onContinue();
    });
    m_form->show();
    // Just a warning: QVERIFY leaves with a plain return, which does not fit a function that
    // returns a pointer.
    if (!QTest::qWaitForWindowExposed(m_form))
        qWarning("start form not exposed");
    return m_form;
}

void TestStartForm::loadsInChinese()
{
    FrmLanguage *f = makeForm();
    // init() has just applied English, so Chinese here shows that the form sets the language
    // itself and does not inherit it.
    QCOMPARE(f->language(), language::kChinese);
    QCOMPARE(f->windowTitle(), QStringLiteral("V1.2"));
    QVERIFY(f->Option1->isChecked());
    QVERIFY(!f->Option2->isChecked());
    QCOMPARE(textsOf(*f), textsOf(kChineseTexts));
    QVERIFY(f->txtPassword->text().isEmpty());
}

void TestStartForm::languageChoice_data()
{
    // Object names of the widgets to click, in order; languageChoice() looks each one up with
    // findChild. The last click decides the expected language.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("english");
    QTest::newRow("English") << QStringList{"Option2"} << true;
    QTest::newRow("English label") << QStringList{"Label2"} << true;
    QTest::newRow("English, then Chinese") << QStringList{"Option2", "Option1"} << false;
    QTest::newRow("labels: English, then Chinese") << QStringList{"Label2", "Label1"} << false;
    // The form starts in Chinese, so this row and the next click a choice that is already made: it
    // has to stay checked, not toggle off.
    QTest::newRow("Chinese again") << QStringList{"Option1"} << false;
    QTest::newRow("Chinese label again") << QStringList{"Label1"} << false;
    QTest::newRow("English twice") << QStringList{"Option2", "Label2", "Option2"} << true;
    QTest::newRow("back and forth") << QStringList{"Label2", "Option1", "Label2"} << true;
}

void TestStartForm::languageChoice()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, english);
    FrmLanguage *f = makeForm();
    // A half-typed code that must survive each switch of language; it is compared again after the
    // clicks.
    f->txtPassword->setText(QStringLiteral("KOB"));
    for (const QString &name : clicks)
        clickControl(f->findChild<QWidget *>(name));

    QCOMPARE(f->language(), english ? language::kEnglish : language::kChinese);
    QCOMPARE(f->Option1->isChecked(), !english);
    QCOMPARE(f->Option2->isChecked(), english);
    QCOMPARE(textsOf(*f), textsOf(english ? kEnglishTexts : kChineseTexts));
    QCOMPARE(f->windowTitle(), QStringLiteral("V1.2"));
    QCOMPARE(f->txtPassword->text(), QStringLiteral("KOB"));
    QVERIFY(f->isVisible());
    // Choosing a language, by button or by label, must not count as Continue.
    QCOMPARE(m_mainWindowsMade, 0);
}

void TestStartForm::accessCodeBox()
{
    FrmLanguage *f = makeForm();
    QLineEdit *box = f->txtPassword;
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), int('*'));
    QCOMPARE(box->maxLength(), 16);
    // Typed as key events, so the length limit applies as it would for a user: of the 20 letters A
    // to T the first 16, A to P, stay and the last four are dropped.
    QTest::keyClicks(box, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(box->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    QCOMPARE(box->displayText(), QString(16, u'*'));
}

void TestStartForm::accessCodes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    // clang-format off
    QTest::newRow("KOBAL") << "KOBAL" << true;
    QTest::newRow("lower case") << "kobal" << false;
    QTest::newRow("mixed case") << "Kobal" << false;
    QTest::newRow("blank before") << " KOBAL" << false;
    QTest::newRow("blank after") << "KOBAL " << false;
    QTest::newRow("one more character") << "KOBALX" << false;
    QTest::newRow("one character less") << "KOBA" << false;
    QTest::newRow("twice") << "KOBALKOBAL" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("non-ASCII letter") << QStringLiteral("KÖBAL") << false;
    QTest::newRow("full-width letters") << QStringLiteral("ＫＯＢＡＬ") << false;
    QTest::newRow("Chinese") << QStringLiteral("口令") << false;
    // Characters whose code raised by 10 is no character.
    QTest::newRow("U+FFFF") << withChar(QString(), 0xFFFF) << false;
    QTest::newRow("KOBAL and U+FFFF") << withChar(QStringLiteral("KOBAL"), 0xFFFF) << false;
    // The sum leaves the 16-bit range: 0xFFF6 + 10 = 0x10000, which would wrap to 0 in a single
    // UTF-16 unit.
    QTest::newRow("U+FFF6") << withChar(QStringLiteral("KOB"), 0xFFF6, QStringLiteral("AL")) << false;
    // 0xD7F8 + 10 = 0xD802, so an ordinary character would turn into a high surrogate with no
    // partner.
    QTest::newRow("raised into the surrogates") << withChar(QStringLiteral("KO"), 0xD7F8, QStringLiteral("BAL"))
                                                << false;
    QTest::newRow("lone high surrogate") << withChar(QStringLiteral("KOBAL"), 0xD800) << false;
    QTest::newRow("lone low surrogate") << withChar(QString(), 0xDC00, QStringLiteral("KOBAL")) << false;
    QTest::newRow("surrogate pair") << QStringLiteral("KOBAL\U0001F600") << false;
    // QString may hold a null character in the middle or at the end, so this is a six-character
    // text and must not be taken for the five letters before the null.
    QTest::newRow("control character") << withChar(QStringLiteral("KOBAL"), 0x0000) << false;
    // clang-format on
}

void TestStartForm::accessCodes()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    bool formGoneWhenCalled = false;
    // Starts with the wrong answer, so the comparison after the click passes only if the callback
    // really ran and set it.
    bool serviceModeWhenCalled = !opens;
    FrmLanguage *f = makeForm([&] {
        // Checked inside the callback: the start form has to be off screen before the main window
        // would be made, not merely some time later.
        formGoneWhenCalled = !startForm();
        serviceModeWhenCalled = m_session.serviceMode;
    });
    m_session.serviceMode = !opens; // Continue decides it afresh
    f->txtPassword->setText(typed);
    // Makes sure the line edit kept the odd characters unchanged; otherwise the row would test
    // some other text than the one it names.
    QCOMPARE(f->txtPassword->text(), typed);

    // No answers are registered, and the list of ids must stay empty: a wrong code opens the
    // program without service mode and without any message.
    ModalAnswerer answerer;
    clickControl(f->Command1);

    QCOMPARE(m_session.serviceMode, opens);
    QCOMPARE(m_mainWindowsMade, 1);
    QVERIFY(formGoneWhenCalled);
    QCOMPARE(serviceModeWhenCalled, opens);
    QCOMPARE(answerer.ids(), QStringList());
    // The form need not be gone as soon as the click returns, so this runs the event loop until
    // the QPointer is null.
    QTRY_VERIFY(m_form.isNull()); // destroyed, never shown again
    // The same text given directly to accesscode must lead to the same decision as it did through
    // the form.
    QCOMPARE(accesscode::matches(typed), opens);
}

void TestStartForm::organisationCode()
{
    const QString code = QStringLiteral("Sesam9");
    accesscode::store(code);
    QVERIFY(accesscode::matches(code));
    // Storing a code replaces the factory code instead of adding a second valid one.
    QVERIFY(!accesscode::matches(QStringLiteral("KOBAL")));
    QVERIFY(!accesscode::matches(QStringLiteral("sesam9")));

    // Through the start form as well.
    FrmLanguage *f = makeForm();
    f->txtPassword->setText(code);
    clickControl(f->Command1);
    QVERIFY(m_session.serviceMode);
    QCOMPARE(m_mainWindowsMade, 1);

    // The setting holds a hash of the code, never the code.
    QFile file(accesscode::settingsLocation());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray stored = file.readAll();
    // Closed again before the reset writes the file: on Windows a file held
    // open cannot be replaced, and the settings would stay as they were.
    file.close();
    QVERIFY(!stored.isEmpty());
    const QByteArray utf8 = code.toUtf8();
    // The spellings in which the code could be read back from the file: plain, hex in both cases,
    // Base64, its UTF-16 bytes in memory (6 characters, 12 bytes) and lower case.
    for (const QByteArray &form :
         {utf8, utf8.toHex(), utf8.toHex().toUpper(), utf8.toBase64(),
          QByteArray(reinterpret_cast<const char *>(code.utf16()), code.size() * 2), code.toLower().toUtf8()})
        QVERIFY2(!stored.contains(form), form.constData());
    QVERIFY(!stored.contains("KOBAL"));

    accesscode::reset();
    QVERIFY(accesscode::matches(QStringLiteral("KOBAL")));
    QVERIFY(!accesscode::matches(code));
}

// A settings file that cannot be written (on Windows: another program holds
// it open; elsewhere: the disk is full) is reported, not taken for stored,
// and the file keeps the code stored before.
void TestStartForm::unwritableSettingsAreReported()
{
    QVERIFY(accesscode::store(QStringLiteral("Sesam9")));
    const QString path = accesscode::settingsLocation();
    // Opens the file anew on each call, so it sees the bytes on disk and not values cached by
    // QSettings. A file that cannot be opened gives an empty array.
    const auto onDisk = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = onDisk();
    // Rules out an empty snapshot: two failed reads would also compare equal below and prove
    // nothing.
    QVERIFY(before.contains("hash="));
    {
#ifdef Q_OS_WIN
        // The destructor closes the file, so it is held open just until the end of this block and
        // the reset after the block finds it free.
        QFile holder(path);
        QVERIFY(holder.open(QIODevice::ReadOnly));
#else
        FileSizeLimit full(16);
        QVERIFY(full.active());
#endif
        // Failure has to show in the return value, and the bytes on disk must match the snapshot
        // after the failed store and again after the failed reset.
        QVERIFY(!accesscode::store(QStringLiteral("Neu7")));
        QCOMPARE(onDisk(), before);
        QVERIFY(!accesscode::reset());
        QCOMPARE(onDisk(), before);
    }
    // Once the file can be written again, a reset works.
    QVERIFY(accesscode::reset());
    QVERIFY(accesscode::matches(QStringLiteral("KOBAL")));
}

// A damaged access-code setting opens service mode with no code at all, and
// says so once when the start form shows.
void TestStartForm::damagedSettingFailsClosed_data()
{
    QTest::addColumn<QString>("key"); // the setting changed ("" for the whole file)
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("typed");

    // One way to spoil the setting. With a key, value replaces that entry; with an empty key,
    // value names what is done to the whole file.
    struct Damage
    {
        const char *name;
        const char *key;
        QByteArray value;
    };
    const Damage damages[] = {
        {"hash cut short", "hash", "9d10ba3d5b82a6daf3da08616be55b1a"},
        {"hash empty", "hash", ""},
        {"hash not hex", "hash", QByteArray("zz").repeated(32)},
        {"salt empty", "salt", ""},
        {"iterations 0", "iterations", "0"},
        {"iterations abc", "iterations", "abc"},
        {"iterations 10000000", "iterations", "10000000"},
        {"file cut in the hash", "", "cut"},
        {"file of random bytes", "", "random"},
    };
    // Each kind of damage is paired with both codes, 9 x 2 = 18 rows: neither the code that was
    // stored nor a fallback to the factory code may open service mode.
    for (const Damage &d : damages) {
        for (const char *typed : {"KOBAL", "Sesam9"}) // the factory code, the organisation's
            QTest::addRow("%s, %s", d.name, typed)
                << QString::fromLatin1(d.key) << d.value << QString::fromLatin1(typed);
    }
}

void TestStartForm::damagedSettingFailsClosed()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, typed);
    accesscode::store(QStringLiteral("Sesam9"));
    const QString path = accesscode::settingsLocation();
    if (!key.isEmpty()) {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("ServiceAccess/") + key, value);
        // Writes the change to disk now, before accesscode::state() reads the setting.
        s.sync();
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (value == "cut") {
            // "hash=" takes 5 of the 20 bytes, so 15 characters of the value remain; whatever
            // follows in the file is lost as well.
            bytes.truncate(bytes.indexOf("hash=") + 20);
        } else {
            // The fixed seed gives the same bytes on each run, so a failure can be repeated.
            QRandomGenerator random(32);
            for (char &c : bytes)
                c = char(random.bounded(256));
            bytes += bytes;
        }
        // readAll() left the position at the end of the file; shrinking the file to nothing also
        // moves the position back to 0, so the write starts at the beginning.
        file.resize(0);
        file.write(bytes);
    }
    // Confirms that the damage is recognised as such before the form is involved. A setting taken
    // for Factory would let KOBAL in.
    QCOMPARE(accesscode::state(), accesscode::State::Damaged);

    ModalAnswerer answerer;
    // Registered before the form is shown, because the message comes up on showing and would
    // otherwise wait for a user.
    answerer.answer(QStringLiteral("AccessCodeDamaged"), QMessageBox::Ok);
    FrmLanguage *f = makeForm();
    QTRY_COMPARE(answerer.ids(), QStringList{"AccessCodeDamaged"});
    const QString text = answerer.seen().first().text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ksw560m-access-code --reset")), qPrintable(text));
    QElapsedTimer took;
    // Measures typing and Continue together. The row with 10000000 iterations must not keep the
    // user waiting while a key is derived with that count.
    took.start();
    f->txtPassword->setText(typed);
    clickControl(f->Command1);
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(m_mainWindowsMade, 1);
    QVERIFY(!m_session.serviceMode);
    // The list still has a single entry after Continue, so a code typed against a damaged setting
    // does not bring the message up a second time.
    QCOMPARE(answerer.ids(), QStringList{"AccessCodeDamaged"}); // once

    // The reset puts the factory code back.
    accesscode::reset();
    QCOMPARE(accesscode::state(), accesscode::State::Factory);
    QVERIFY(accesscode::matches(QStringLiteral("KOBAL")));
}

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914), first 32 bytes: a stored
// hash made by any other PBKDF2 implementation must keep matching.
void TestStartForm::keyDerivation_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("hex");
    // clang-format off
    QTest::newRow("passwd, 1") << QStringLiteral("passwd") << QByteArray("salt") << 1
                               << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    QTest::newRow("Password, 80000") << QStringLiteral("Password") << QByteArray("NaCl") << 80000
                                     << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
    // clang-format on
}

void TestStartForm::keyDerivation()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, hex);
    // toHex() writes lower-case digits, so the expected values must be lower case too. Their 64
    // digits also fix the length of the derived key at 32 bytes.
    QCOMPARE(accesscode::derive(code, salt, iterations).toHex(), hex);
}

void TestStartForm::continueOpensMainWindow()
{
    int portsMade = 0;
    QList<MainForm *> windows;
    // Runs the real start-up path with three hooks: one makes the port, one receives the main
    // window, and one is called when the program should end. The last aborts the test run, since
    // nothing here may end the program.
    startup::Main(
        [&] {
            ++portsMade;
            return fastPort();
        },
        [&](MainForm *w) { windows << w; }, [] { qFatal("the main window ended the program"); });
    QPointer<FrmLanguage> f = startForm();
    QVERIFY(f);
    QCOMPARE(f->language(), language::kChinese);

    clickControl(f->Label2);
    QTest::keyClicks(f->txtPassword, QStringLiteral("KOBAL"));
    // The port is made on Continue and not earlier, so choosing a language and typing a code leave
    // it untouched.
    QCOMPARE(portsMade, 0);
    ModalAnswerer answerer;
    clickControl(f->Command1);

    QCOMPARE(portsMade, 1);
    QCOMPARE(windows.size(), 1);
    // The test owns the window from here on, so it is deleted even when a later check returns
    // early. The size check above guarantees that first() has an element.
    std::unique_ptr<MainForm> window(windows.first());
    QVERIFY(window->isVisible());
    QCOMPARE(window->session().language, language::kEnglish);
    // Language and service mode were chosen in the start form; reading them from the main window's
    // session shows that both were handed over.
    QVERIFY(window->session().serviceMode);
    QCOMPARE(window->windowTitle(), QStringLiteral("KSW560M test v1.2"));
    QVERIFY(window->liveScreen().write_correct()->isEnabled());
    QCOMPARE(answerer.ids(), QStringList());
    QTRY_VERIFY(f.isNull());
}

void TestStartForm::exitEndsProgram_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
}

void TestStartForm::exitEndsProgram()
{
    QFETCH(bool, closeBox);
    bool portMade = false;
    bool windowMade = false;
    // The third hook is left out here, so the default way of ending the program is what gets
    // tested.
    startup::Main(
        [&] {
            portMade = true;
            return fastPort();
        },
        [&](MainForm *) { windowMade = true; });
    QPointer<FrmLanguage> f = startForm();
    QVERIFY(f);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // Created before anything can close the form, so it catches the request, and it can still be
    // read after the form is gone.
    QSignalSpy exitRequested(f.data(), &FrmLanguage::exitRequested);
    // A valid code is in the box, yet leaving must not act on it: no port and no main window may
    // be made.
    f->txtPassword->setText(QStringLiteral("KOBAL"));

    // The program's own event loop runs until something ends it; a
    // watchdog ends it with another code if nothing does.
    QTimer leave;
    leave.setSingleShot(true);
    // Runs from inside exec(), because a request to quit made before the event loop has started
    // would be lost and exec() would go on running.
    connect(&leave, &QTimer::timeout, this, [&] {
        if (closeBox)
            f->close();
        else
            clickControl(f->Command2);
    });
    leave.start(50);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Exit code 99 differs from the 0 expected below, so a program that does not end fails the
    // test after 5 seconds instead of hanging.
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    ModalAnswerer answerer;
    const int code = QCoreApplication::exec();

    QCOMPARE(code, 0);
    // Exactly one request: closing the form as part of leaving must not send a second one.
    QCOMPARE(exitRequested.size(), 1);
    QVERIFY(!portMade);
    QVERIFY(!windowMade);
    QCOMPARE(answerer.ids(), QStringList());
    QTRY_VERIFY(f.isNull());
    // Looks through the real widgets as well, in case a main window was made without being passed
    // to the hook.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<MainForm *>(w), "a main window was made");
}

QTEST_MAIN(TestStartForm)
#include "tst_startform.moc"
