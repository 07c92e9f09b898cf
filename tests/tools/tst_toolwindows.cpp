// SPDX-License-Identifier: MIT
#include "toolrig.h"

#include "aboutwindow.h"
#include "eventswindow.h"
#include "language.h"
#include "records.h"
#include "sessionfolderwindow.h"
#include "sessionrecords.h"
#include "toolplacement.h"
#include "toolsettings.h"
#include "toolsmenu.h"
#include "userguidewindow.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QtTest>

// The Tools menu's own habits, whichever window: where a window opens, the
// access keys of the entries, the user guide, About and the session folder.
class TestToolWindows : public QObject
{
    Q_OBJECT
public slots:
    // The file URLs the tool asked the desktop to open.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void besideTheMainWindow_data();
    void besideTheMainWindow();
    void rememberedPlaceOffEveryScreenIsDropped_data();
    void rememberedPlaceOffEveryScreenIsDropped();
    void entriesHaveAccessKeys_data();
    void entriesHaveAccessKeys();
    void guideAndAboutAreOrdinaryWindows();
    void sessionFolderIsShownAndCopied();

private:
    // Filled by openUrl(), which the desktop services call by its name, and emptied after each
    // test so that one test's requests are not counted in another.
    QList<QUrl> m_opened;
};

void TestToolWindows::initTestCase()
{
    // No file manager starts from a test: the tool's request comes here.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

// The handler points at this object, so it is taken back before the object goes.
void TestToolWindows::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestToolWindows::cleanup()
{
    // Windows store their frames under this group; a place left over from one test would decide
    // where a window opens in the next.
    toolSettings().remove(QStringLiteral("tools"));
    m_opened.clear();
}

void TestToolWindows::besideTheMainWindow_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<int>("cascade");
    QTest::addColumn<QRect>("expected");
    // A 1920x1040 work area; the main window 907x541 in the middle, its menu
    // entries 400 wide at its top left, ending at y 300 (main.top + 50).
    const QRect middle(500, 250, 907, 541);
    // 1407 plus the gap, the first free column beside the main window in the rows that use
    // "middle".
    const int right = 500 + 907 + toolplacement::kGap;
    const int step = toolplacement::kCascadeStep;
    const int belowMenus = 300 + toolplacement::kGap;
    QTest::newRow("right of it") << middle << QSize(480, 300) << 0 << QRect(right, 250, 480, 300);
    QTest::newRow("cascaded") << middle << QSize(300, 300) << 2 << QRect(right + 2 * step, 250 + 2 * step, 300, 300);
    // With three steps the window would run past 1920, so its left edge is held at 1920 - 500 =
    // 1420. Downwards there is room, and the three steps are kept.
    QTest::newRow("cascade held at the screen's edge")
        << middle << QSize(500, 300) << 3 << QRect(1920 - 500, 250 + 3 * step, 500, 300);
    // The main window ends at 1907, which leaves 13 pixels on the right, while 1000 are free on
    // the left.
    QTest::newRow("left where the right has no room") << QRect(1000, 250, 907, 541) << QSize(480, 300) << 0
                                                      << QRect(1000 - toolplacement::kGap - 480, 250, 480, 300);
    // 513 pixels are free on the right and 500 on the left, both under 900. The right is wider, so
    // the window starts at 1020, past the menus' end at 900, and need not move down.
    QTest::newRow("room on neither side: against the wider side's edge, clear of the menus")
        << middle << QSize(900, 560) << 0 << QRect(1920 - 900, 250, 900, 560);
    // Both sides have 100 pixels. At 220 the window would cover the menus, which reach from 100 to
    // 500, so it moves below them.
    QTest::newRow("over the menus otherwise: below them")
        << QRect(100, 250, 1720, 541) << QSize(1700, 560) << 0 << QRect(220, belowMenus, 1700, 560);
    // The menus end at 550, and with a gap of 8 the window starts at 558. That leaves 482 of the
    // wanted 560 in height, still above the minimum of 400.
    QTest::newRow("below the menus, shorter where the screen ends")
        << QRect(100, 500, 1720, 400) << QSize(1700, 560) << 0 << QRect(220, 558, 1700, 1040 - 558);
    // Below the menus, which end at 850, fewer than 200 pixels are left. The minimum of 400 wins,
    // so the window starts at 640 and covers them.
    QTest::newRow("never shorter than it can be: up over the menus")
        << QRect(100, 800, 1720, 200) << QSize(1700, 560) << 0 << QRect(220, 1040 - 400, 1700, 400);
    // Level with the main window it would end at 700 + 500 = 1200, so it is moved up to 540.
    QTest::newRow("kept above the screen's bottom")
        << QRect(500, 700, 907, 330) << QSize(480, 500) << 0 << QRect(right, 1040 - 500, 480, 500);
    // The width is not cut, so it runs off the right edge; only the height is fitted to the space
    // under the menus.
    QTest::newRow("larger than the screen: at its left edge, below the menus")
        << middle << QSize(2400, 1200) << 0 << QRect(0, belowMenus, 2400, 1040 - belowMenus);
}

void TestToolWindows::besideTheMainWindow()
{
    QFETCH(QRect, main);
    QFETCH(QSize, outer);
    QFETCH(int, cascade);
    QFETCH(QRect, expected);
    const QRect area(0, 0, 1920, 1040);
    const QRect menus(main.topLeft(), QSize(400, 50));
    // A window may shrink to 400 in height, but one that is lower to begin with, such as 300, not
    // at all.
    const QSize minimum(outer.width(), std::min(outer.height(), 400));
    const QRect placed = toolplacement::beside(main, menus, outer, minimum, area, cascade);
    QCOMPARE(placed, expected);
    // The row larger than the screen is left out, as it cannot lie within it. The check for free
    // menus also needs a window above its minimum height, since one at the minimum may have had to
    // cover them.
    if (outer.width() <= area.width() && outer.height() <= area.height()) {
        QVERIFY(area.contains(placed));
        // Its menus stay free where the screen has the room.
        if (placed.height() > minimum.height())
            QVERIFY(!placed.intersects(menus));
    }
}

void TestToolWindows::rememberedPlaceOffEveryScreenIsDropped_data()
{
    QTest::addColumn<QPoint>("remembered");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << QPoint(40, 60) << true;
    // The window is 400 wide, so 100 pixels of its title bar remain to drag it by.
    QTest::newRow("its title bar partly on it") << QPoint(-300, 40) << true;
    QTest::newRow("left of every screen") << QPoint(-5000, 100) << false;
    QTest::newRow("below every screen") << QPoint(100, 9000) << false;
    // At 250 high its lowest 50 pixels would show, but the title bar would be out of reach, so the
    // place counts as lost.
    QTest::newRow("only its lower part on a screen") << QPoint(50, -200) << false;
}

void TestToolWindows::rememberedPlaceOffEveryScreenIsDropped()
{
    QFETCH(QPoint, remembered);
    QFETCH(bool, kept);
    ToolRig rig;
    ToolsMenu &tools = rig.form().tools();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first row needs this point on the screen; on a display without it the row would test
    // something else.
    QVERIFY(screen.contains(QPoint(40, 60)));

    // A first run puts the window where a second screen once was.
    tools.openEvents();
    EventsWindow *first = tools.eventsWindow();
    first->resize(400, 250);
    first->move(remembered);
    // The window system may carry out a move later, so the position is polled.
    QTRY_COMPARE(first->pos(), remembered);
    first->close();
    // Written directly, so the next start finds exactly this frame, whatever closing the window
    // has stored.
    toolSettings().setValue(QStringLiteral("tools/Events_Window/frame"), QRect(remembered, QSize(400, 250)));

    // The next run opens the window where it was, or beside the main window.
    ToolRig next;
    ToolsMenu &again = next.form().tools();
    again.openEvents();
    EventsWindow *window = again.eventsWindow();
    QCOMPARE(window->size(), QSize(400, 250)); // its size is kept either way
    if (kept) {
        QCOMPARE(window->pos(), remembered);
    } else {
        QVERIFY2(toolplacement::onSomeScreen(window->frameGeometry()),
                 qPrintable(QStringLiteral("at %1,%2").arg(window->x()).arg(window->y())));
        // Stricter than the check above: a dropped place must bring the whole frame onto the main
        // screen, not just a part of it.
        QVERIFY(screen.contains(window->frameGeometry()));
    }
}

void TestToolWindows::entriesHaveAccessKeys_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << int(language::kChinese) << QStringLiteral("工具");
    QTest::newRow("English") << int(language::kEnglish) << QStringLiteral("Tools(&O)");
}

void TestToolWindows::entriesHaveAccessKeys()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    ToolRig::Options options;
    options.language = quint8(language);
    ToolRig rig(options);
    QMenu *menu = rig.form().tools().menu();
    QCOMPARE(menu->title(), title);
    // One letter each, none twice (a key used twice only cycles between its
    // entries), and the entries the user guide and About end the menu.
    QStringList names;
    QSet<QChar> keys;
    // Takes a Latin letter right after the ampersand, in Chinese texts too, where it stands in
    // brackets after the words.
    static const QRegularExpression accessKey(QStringLiteral("&([A-Za-z])"));
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        names << action->objectName();
        const QRegularExpressionMatch m = accessKey.match(action->text());
        QVERIFY2(m.hasMatch(), qPrintable(action->objectName() + QStringLiteral(": ") + action->text()));
        // The keyboard makes no difference between &n and &N, so both count as the same key.
        const QChar key = m.captured(1).at(0).toUpper();
        QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1 used twice (%2)").arg(key).arg(action->text())));
        keys.insert(key);
        // A second ampersand would mean another marked letter or a literal "&", and the match
        // above would have looked at the first alone.
        QCOMPARE(action->text().count(QLatin1Char('&')), 1);
    }
    // The order is part of the check, and object names keep it the same in both languages.
    QCOMPARE(names, (QStringList{"Menu_Network_Port", "Menu_Line_Monitor", "Menu_Events", "Menu_Trend",
                                 "Menu_Open_Session_Folder", "Menu_Records_Settings", "Menu_Compare_Parameters",
                                 "Menu_Service_Report", "Menu_Diagnose_Line", "Menu_User_Guide", "Menu_About"}));
}

void TestToolWindows::guideAndAboutAreOrdinaryWindows()
{
    ToolRig rig;
    ToolsMenu &tools = rig.form().tools();
    tools.guideAction()->trigger();
    UserGuideWindow *guide = tools.guideWindow();
    QVERIFY(guide);
    QCOMPARE(guide->objectName(), QStringLiteral("User_Guide_Window"));
    QVERIFY(guide->isWindow() && guide->isVisible() && !guide->isModal());
    // The build tree's program reads the guide of its source tree, pictures
    // included; the window says where it is.
    QVERIFY(!guide->shownGuide().isEmpty());
    auto *where = guide->findChild<QLabel *>(QStringLiteral("Guide_Where"));
    QVERIFY(where->text().contains(QDir::toNativeSeparators(guide->shownGuide())));
    auto *browser = guide->findChild<QTextBrowser *>(QStringLiteral("Guide_Browser"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("user guide")));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Line monitor")));
    // Asks the document the way it does when it draws the page, so a picture's relative path is
    // resolved against the guide's place.
    const QVariant picture =
        browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/start-form-zh.png")));
    QVERIFY2(picture.isValid() && !picture.value<QImage>().isNull(), "the guide's pictures are not found");
    guide->close();
    QVERIFY(browser->toPlainText().isEmpty()); // the pictures are let go while it is closed
    // Opening again must fill the same browser: the pointer from before the closing is still used,
    // so the window is kept and only its content is loaded anew.
    tools.openGuide();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Line monitor")));

    tools.aboutAction()->trigger();
    AboutWindow *about = tools.aboutWindow();
    QVERIFY(about && about->isVisible() && about->isWindow() && !about->isModal());
    QCOMPARE(about->objectName(), QStringLiteral("About_Window"));
    QVERIFY(about->findChild<QLabel *>(QStringLiteral("About_Version"))->text().contains(QStringLiteral("1.2.0")));
    QVERIFY(!AboutWindow::build().isEmpty());
    const QString licences = about->findChild<QPlainTextEdit *>(QStringLiteral("About_Licence_Texts"))->toPlainText();
    QVERIFY(licences.contains(QStringLiteral("MIT License")));
    QVERIFY(licences.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
}

void TestToolWindows::sessionFolderIsShownAndCopied()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    ToolRig rig;
    ToolsMenu &tools = rig.form().tools();
    // Set before the menu entry is used, so that the session's folder is made under the temporary
    // one.
    rig.form().service().records().session().setBaseFolder(base.path());
    rig.form().findChild<QAction *>(QStringLiteral("Menu_Open_Session_Folder"))->trigger();
    SessionFolderWindow *window = tools.sessionFolderWindow();
    QVERIFY(window && window->isVisible());
    // This session's folder, there on the disk, and the file manager asked.
    const QString folder = window->folder();
    // The slash is added so that a neighbour whose name merely begins like the base folder does
    // not pass. The folder must also exist already, not only be named.
    QVERIFY2(folder.startsWith(base.path() + QLatin1Char('/')) && QFileInfo(folder).isDir(), qPrintable(folder));
    // One request, no more, and for this very folder as a file URL; openUrl() has caught it in
    // place of a file manager.
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    auto *path = window->findChild<QLineEdit *>(QStringLiteral("Session_Folder_Path"));
    QVERIFY(path->isReadOnly());
    QCOMPARE(path->text(), QDir::toNativeSeparators(folder));
    window->findChild<QPushButton *>(QStringLiteral("Session_Folder_Copy"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(folder));
    // Copying also marks the path in the field, so the user sees what was taken.
    QCOMPARE(path->selectedText(), path->text());
}

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
