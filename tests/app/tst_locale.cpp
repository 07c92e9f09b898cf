// SPDX-License-Identifier: MIT
#include "modalanswerer.h"
#include "toolrig.h"

#include "language.h"
#include "messages.h"
#include "parameterscreen.h"
#include "windowparts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <QtTest>

// The tool under the regional settings of the process it runs in (CTest
// starts this test once under zh_CN.UTF-8 and once under en_US.UTF-8): the
// clock in the system's formats with seconds, and Qt's own texts (standard
// buttons) in the desktop's language, whichever language the tool speaks.
class TestLocale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clockShowsSeconds();
    void standardButtonsSpeakTheDesktopLanguage_data();
    void standardButtonsSpeakTheDesktopLanguage();
    void fileDialogSpeaksTheDesktopLanguage();

private:
    // Set once in initTestCase(); the tests choose their expected texts by it.
    QString m_locale;
};

// A skip here skips every test of the class, so the tests below can take the locale to be one of
// the two. Qt's own texts are installed once, before any window or box is made.
void TestLocale::initTestCase()
{
    m_locale = QLocale::system().name();
    qInfo("system locale %s", qPrintable(m_locale));
    if (m_locale != QLatin1String("zh_CN") && m_locale != QLatin1String("en_US"))
        QSKIP("run under LANG=zh_CN.UTF-8 or LANG=en_US.UTF-8");
    language::installPlatformTexts();
}

void TestLocale::clockShowsSeconds()
{
    ToolRig rig;
    auto *time = rig.find<QLabel>("Hint_Label_4");
    auto *date = rig.find<QLabel>("Hint_Label_3");
    // "09:15" is the text the label holds until the clock first ticks, so a change means that a
    // real time is shown.
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != QLatin1String("09:15"), 3000);
    // Chinese time has two-digit hours on the 24-hour clock; US English has one or two digits and
    // AM or PM.
    const QRegularExpression shape(m_locale == QLatin1String("zh_CN")
                                       ? QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$")
                                       : QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}\\s(AM|PM)$"));
    QVERIFY2(shape.match(time->text()).hasMatch(), qPrintable(time->text()));
    // The seconds are today's, not a fixed text.
    const QTime shown = QLocale::system().toTime(
        time->text(), QLocale::system().timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
    // A text that cannot be parsed back skips this check; the shape was tested above. The second
    // bound covers midnight: 23:59:59 shown and 00:00:01 now are 86398 seconds apart, though just
    // two have passed.
    if (shown.isValid())
        QVERIFY2(qAbs(shown.secsTo(QTime::currentTime())) <= 2 || qAbs(shown.secsTo(QTime::currentTime())) >= 86398,
                 qPrintable(time->text()));
    // The date stays in the short format.
    QCOMPARE(date->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // A time with seconds is longer than the placeholder and must still fit the label uncut.
    QVERIFY(time->fontMetrics().horizontalAdvance(time->text()) <= time->width());
    // The time field stays inside its box of the status strip.
    QVERIFY(rig.find("Hint_Label_8")->geometry().contains(time->geometry()));
}

void TestLocale::standardButtonsSpeakTheDesktopLanguage_data()
{
    QTest::addColumn<quint8>("language");
    QTest::newRow("tool in Chinese") << language::kChinese;
    QTest::newRow("tool in English") << language::kEnglish;
}

// Opens three message boxes with each tool language and compares their button texts with the
// desktop's language, which must not follow the tool's.
void TestLocale::standardButtonsSpeakTheDesktopLanguage()
{
    QFETCH(quint8, language);
    const bool chinese = m_locale == QLatin1String("zh_CN");
    if (chinese
        && !QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's Chinese texts are not installed (qt6-translations-l10n)");
    language::apply(language);
    // A failed comparison returns from the test early; the guard still puts Chinese back for the
    // next one.
    const auto restore = qScopeGuard([] { language::apply(language::kChinese); });

    QHash<QString, QStringList> buttons;
    ModalAnswerer answerer(std::chrono::seconds{20});
    // The texts are read while the box is open. Mnemonic marks are dropped and the texts sorted,
    // because the order of the buttons depends on the platform's style.
    answerer.onShown = [&](QMessageBox *box) {
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << QString(b->text()).remove(QLatin1Char('&'));
        texts.sort();
        buttons.insert(box->objectName(), texts);
    };
    // Each call blocks in its box until the answerer presses a button, so all three entries are in
    // the hash afterwards.
    Messages::MsgConfirmExit(nullptr);
    Messages::MsgWriteFail(nullptr);
    Messages::MsgNoPort(nullptr);

    QStringList okCancel = chinese ? QStringList{"取消", "确定"} : QStringList{"Cancel", "OK"};
    QStringList retryCancel = chinese ? QStringList{"取消", "重试"} : QStringList{"Cancel", "Retry"};
    // Both sides pass through the same sort, so the order written above does not matter.
    okCancel.sort();
    retryCancel.sort();
    QCOMPARE(buttons.value("MsgConfirmExit"), okCancel);
    QCOMPARE(buttons.value("MsgWriteFail"), retryCancel);
    QCOMPARE(buttons.value("MsgNoPort"), QStringList{chinese ? "确定" : "OK"});
    // The prompt itself stays in the tool's language.
    QCOMPARE(answerer.seen().first().title,
             language == language::kChinese ? QStringLiteral("退出") : QStringLiteral("exit"));
}

// The configuration file dialog (Qt's own) in the desktop's language, with
// the tool's texts in English.
void TestLocale::fileDialogSpeaksTheDesktopLanguage()
{
    const bool chinese = m_locale == QLatin1String("zh_CN");
    if (chinese
        && !QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's Chinese texts are not installed (qt6-translations-l10n)");
    ToolRig::Options options;
    options.language = language::kEnglish;
    ToolRig rig(options);
    const auto restore = qScopeGuard([] { language::apply(language::kChinese); });
    QStringList texts;
    QTimer look;
    look.setInterval(10);
    // The click below blocks while the dialog is open, so this timer does its work from inside the
    // dialog's own event loop.
    connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        look.stop();
        // Without a button box inside the dialog the list stays empty and the comparison at the
        // end fails.
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *b : buttons->buttons())
                texts << QString(b->text()).remove(QLatin1Char('&'));
        }
        // Closing the dialog lets the blocked click() return.
        dialog->reject();
    });
    look.start();
    menuEntry(rig.form(), "Menu_Set_Para")->trigger();
    rig.form().parameterScreen().saveProtectCommand()->click();
    texts.sort();
    // Written in sorted order already, to match the sorted texts.
    const QStringList expected = chinese ? QStringList{"保存", "取消"} : QStringList{"Cancel", "Save"};
    QCOMPARE(texts, expected);
}

QTEST_MAIN(TestLocale)
#include "tst_locale.moc"
