// SPDX-License-Identifier: MIT
#include "desktopsession.h"
#include "modalanswerer.h"

#include "aboutwindow.h"
#include "comparewindow.h"
#include "eventswindow.h"
#include "frmlanguage.h"
#include "language.h"
#include "livescreen.h"
#include "mainform.h"
#include "parameterscreen.h"
#include "simulatedport.h"
#include "startup.h"
#include "toolsmenu.h"
#include "twips.h"
#include "windowparts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

DesktopSession *session = nullptr;

QMargins frameOf(const QWidget *w)
{
    return w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
}

// Waits until the window manager has framed the window and the window's
// geometry has stopped changing.
bool settle(QWidget *w)
{
    if (!QTest::qWaitFor([w] { return w->isVisible() && !frameOf(w).isNull(); }, 15000)) {
        qWarning("%s: visible %d, exposed %d, geometry %d,%d %dx%d, no frame after 15 s", qPrintable(w->objectName()),
                 w->isVisible(), w->windowHandle() && w->windowHandle()->isExposed(), w->x(), w->y(), w->width(),
                 w->height());
        return false;
    }
    QRect last;
    int same = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = w->frameGeometry();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 10;
        },
        5000);
}

// Sizes and places in device-independent pixels; at a fractional scale the
// frame comes back rounded, so one pixel either way is the same place.
bool near(int a, int b)
{
    return qAbs(a - b) <= 1;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// The tool on a real desktop: a private X server with openbox, the tool's
// own start form and main window. Checks the outer sizes and places the
// window manager ends up with, and the menu bar inside the window.
class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startFormAndMainWindow();
};

void TestDesktop::initTestCase()
{
    if (!session->available())
        QSKIP(qPrintable(session->whyNot()));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(),
             QSize(kScreenWidth, kScreenHeight) / QGuiApplication::primaryScreen()->devicePixelRatio());
}

void TestDesktop::startFormAndMainWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ModalAnswerer answerer(std::chrono::seconds{60});

    QPointer<MainForm> window;
    startup::Main([] { return std::make_unique<SimulatedPort>(); }, [&](MainForm *w) { window = w; }, [] {});
    FrmLanguage *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmLanguage *>(w))
            form = f;
    QVERIFY(form);

    // The start form: client area 4740 x 3300 twips, the whole frame centred.
    QVERIFY2(settle(form), "the start form was not framed");
    const QMargins formFrame = frameOf(form);
    QVERIFY(formFrame.top() > 0);
    QCOMPARE(form->size(), twips::size(4740, 3300));
    const QRect formOuter = form->frameGeometry();
    QVERIFY2(near(formOuter.left() - screen.left(), screen.right() - formOuter.right())
                 && near(formOuter.top() - screen.top(), screen.bottom() - formOuter.bottom()),
             qPrintable(describe(formOuter)));

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QTRY_VERIFY(window);
    QVERIFY2(settle(window), "the main window was not framed");
    const QMargins frame = frameOf(window);
    QVERIFY(frame.top() > 0);
    qInfo("frame %d,%d,%d,%d; start form at %s; main window at %s", frame.left(), frame.top(), frame.right(),
          frame.bottom(), qPrintable(describe(formOuter)), qPrintable(describe(window->frameGeometry())));

    // Centred from the designed client area (menu bar and frame around it),
    // then the test screen's outer size, left and top kept.
    QMenuBar *bar = window->menuBar();
    const QSize designed = twips::size(14175, 6825) + QSize(0, bar->height());
    const QSize designedOuter = designed.grownBy(frame);
    const QPoint expectedTopLeft(screen.left() + (screen.width() - designedOuter.width()) / 2,
                                 screen.top() + (screen.height() - designedOuter.height()) / 2);
    QRect outer = window->frameGeometry();
    QVERIFY2(near(outer.left(), expectedTopLeft.x()) && near(outer.top(), expectedTopLeft.y()),
             qPrintable(describe(outer) + " expected at " + QString::number(expectedTopLeft.x()) + ","
                        + QString::number(expectedTopLeft.y())));
    QVERIFY2(near(outer.width(), twips::px(13600)) && near(outer.height(), twips::px(7605)),
             qPrintable(describe(outer)));
    const QPoint topLeft = outer.topLeft();

    // The menu bar is the window's own, inside the frame, with its three entries.
    QVERIFY(!bar->isNativeMenuBar());
    QVERIFY(bar->isVisible());
    QVERIFY(window->rect().contains(bar->geometry()));
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    QVERIFY2(outer.contains(barOnScreen), qPrintable(describe(barOnScreen)));
    for (QAction *entry : {menuEntry(window, "Menu_Graph_Test1"), menuEntry(window, "Menu_Set_Para"),
                           menuEntry(window, "Menu_Exit")}) {
        const QRect r = bar->actionGeometry(entry);
        QVERIFY2(!r.isEmpty() && bar->rect().contains(r), qPrintable(entry->objectName()));
    }

    // A real click on the Controller-config entry: 9000 x 6000 outside, same place.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menuEntry(window, "Menu_Set_Para")).center());
    QTRY_VERIFY(window->parameterScreen().isVisible());
    QVERIFY(settle(window));
    outer = window->frameGeometry();
    QVERIFY2(near(outer.width(), twips::px(9000)) && near(outer.height(), twips::px(6000)),
             qPrintable(describe(outer)));
    QVERIFY2(near(outer.left(), topLeft.x()) && near(outer.top(), topLeft.y()), qPrintable(describe(outer)));

    // And back to the test screen.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menuEntry(window, "Menu_Graph_Test1")).center());
    QTRY_VERIFY(window->liveScreen().isVisible());
    QVERIFY(settle(window));
    outer = window->frameGeometry();
    QVERIFY2(near(outer.width(), twips::px(13600)) && near(outer.height(), twips::px(7605)),
             qPrintable(describe(outer)));
    QVERIFY2(near(outer.left(), topLeft.x()) && near(outer.top(), topLeft.y()), qPrintable(describe(outer)));

    // The clock ticks with seconds.
    auto *time = window->findChild<QLabel *>(QStringLiteral("Hint_Label_4"));
    QTRY_VERIFY_WITH_TIMEOUT(time->text().count(QLatin1Char(':')) == 2, 3000);

    // Tools windows as they first open: framed inside the screen, clear of
    // the main window's menu entries (there is no room beside the main
    // window on this screen), each a step from the one before.
    // The menu entries: from the bar's left end to the right of Tools.
    const QRect menus(bar->mapToGlobal(QPoint(0, 0)),
                      QSize(bar->actionGeometry(window->tools().menu()->menuAction()).right() + 1, bar->height()));
    ToolsMenu &tools = window->tools();
    const std::function<QWidget *()> opens[] = {
        [&]() -> QWidget * {
            tools.openEvents();
            return tools.eventsWindow();
        },
        [&]() -> QWidget * {
            tools.openCompare();
            return tools.compareWindow();
        },
        [&]() -> QWidget * {
            tools.openAbout();
            return tools.aboutWindow();
        },
    };
    QList<QPoint> corners;
    for (const auto &open : opens) {
        QWidget *tool = open();
        QVERIFY2(settle(tool), qPrintable(tool->objectName() + QStringLiteral(" was not framed")));
        const QRect toolOuter = tool->frameGeometry();
        // At a fractional scale the window may come out a few pixels taller
        // than it was measured before it was shown.
        QVERIFY2(screen.adjusted(0, 0, 0, 4).contains(toolOuter),
                 qPrintable(tool->objectName() + QLatin1Char(' ') + describe(toolOuter)));
        QVERIFY2(!toolOuter.intersects(menus),
                 qPrintable(tool->objectName() + QLatin1Char(' ') + describe(toolOuter)));
        QVERIFY2(!corners.contains(toolOuter.topLeft()), qPrintable(describe(toolOuter)));
        corners << toolOuter.topLeft();
    }
    tools.closeWindows();

    // Exit from the menu bar, answered Cancel: the window stays.
    answerer.answer(QStringLiteral("MsgConfirmExit"), QMessageBox::Cancel);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menuEntry(window, "Menu_Exit")).center());
    QTRY_COMPARE(answerer.ids(), QStringList{"MsgConfirmExit"});
    QVERIFY(window->isVisible());
    delete window.data();
}

int main(int argc, char *argv[])
{
    // The X server and the window manager come first: the application
    // connects to them as it starts.
    DesktopSession desktop(kScreenWidth, kScreenHeight);
    session = &desktop;
    if (desktop.available())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        TestDesktop test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_desktop.moc"
