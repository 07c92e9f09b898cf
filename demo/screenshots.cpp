// SPDX-License-Identifier: MIT
#include "screenshots.h"

#include "aboutwindow.h"
#include "comparewindow.h"
#include "controllermodel.h"
#include "diagnosewindow.h"
#include "eventswindow.h"
#include "frmlanguage.h"
#include "language.h"
#include "linemonitorwindow.h"
#include "livescreen.h"
#include "mainform.h"
#include "networkportdialog.h"
#include "parameterscreen.h"
#include "recordssettingswindow.h"
#include "routedport.h"
#include "servicereportwindow.h"
#include "servicesession.h"
#include "sessionfolderwindow.h"
#include "simulatedport.h"
#include "toolsmenu.h"
#include "trendwindow.h"
#include "userguidewindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace demo {

namespace {
// Nobody is there to answer a message box in this mode. The one box a shot
// waits for (the exit question) is saved and answered by the shot; any other
// is answered at once with its cancelling button (the only one when it has
// one), told on standard error and fails the run: nothing waits on a box.
class BoxWatch : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(QMessageBox *)>;
    // The next box named `identifier` is given to `answer` once it has been
    // painted.
    void expect(const QString &identifier, Answer answer)
    {
        m_expected = identifier;
        m_answer = std::move(answer);
    }
    bool unexpectedSeen() const { return m_unexpected; }
    Q_INVOKABLE void ignoreUrl(const QUrl &) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = event->type() == QEvent::Show ? qobject_cast<QMessageBox *>(watched) : nullptr;
        if (!box)
            return false;
        if (m_answer && box->objectName() == m_expected) {
            QTimer::singleShot(300, box, [box, answer = std::move(m_answer)] { answer(box); });
            m_answer = nullptr;
            m_expected.clear();
            return false;
        }
        m_unexpected = true;
        std::fprintf(stderr, "unexpected message box %s: %s\n", qPrintable(box->objectName()),
                     qPrintable(box->text()));
        QTimer::singleShot(0, box, [box] {
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *b : buttons) {
                if (box->buttonRole(b) == QMessageBox::RejectRole) {
                    b->click();
                    return;
                }
            }
            if (!buttons.isEmpty())
                buttons.first()->click();
        });
        return false;
    }

private:
    QString m_expected;
    Answer m_answer;
    bool m_unexpected = false;
};

BoxWatch *boxWatch = nullptr;

// Ends one pass: the window stops polling, closes its port and goes, so the
// next pass can open the same device.
void putAway(MainForm *window)
{
    window->hide();
    delete window;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the diagnosis window says its run has ended (at most 20 s),
// then a moment more so that its last lines are drawn.
bool waitForRun(DiagnoseWindow *diagnosis)
{
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection done = QObject::connect(diagnosis, &DiagnoseWindow::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    if (!ended)
        qWarning("ksw560m-demo: the diagnosis did not end within 20 s");
    waitMs(300);
    return ended;
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// The widget as it shows at a display scaling of `scale` (1.5 for 150 %):
// the same layout in device-independent pixels, drawn with that many
// device pixels to each.
bool saveScaled(QWidget *w, const QDir &dir, const QString &name, qreal scale)
{
    QImage image(w->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    w->render(&image);
    const QString path = dir.filePath(name);
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// A dark desktop palette, as dark themes set it.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, disabled);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// The test screen of one main window after a few poll ticks; with
// `withExitQuestion` also the exit question as it comes up.
bool testScreenShot(const QDir &dir, const startup::PortFactory &makePort, const Session &session,
                    const QString &name, qreal scale, const QString &exitQuestionName = QString(),
                    const QString &parametersName = QString())
{
    auto *window = new MainForm(makePort(), session);
    window->show();
    waitMs(4200);
    bool ok = scale == 1 ? save(window, dir, name) : saveScaled(window, dir, name, scale);
    if (!exitQuestionName.isEmpty()) {
        boxWatch->expect(QStringLiteral("MsgConfirmExit"), [&](QMessageBox *box) {
            ok &= save(box, dir, exitQuestionName);
            if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
                cancel->click();
        });
        window->findChild<QAction *>(QStringLiteral("Menu_Exit"))->trigger();
    }
    window->findChild<QAction *>(QStringLiteral("Menu_Set_Para"))->trigger();
    if (!parametersName.isEmpty()) {
        waitMs(300);
        ok &= save(window, dir, parametersName);
    }
    putAway(window);
    return ok;
}

// The record windows after a stretch of polling with a few things going on:
// source I over-voltage and back, source II lost and back, a handful of
// spoilt replies and a switch command. A minute in the Chinese run, a
// quarter of that in the English one.
bool recordShots(MainForm *window, const QDir &dir, const QString &suffix)
{
    auto *routed = qobject_cast<RoutedPort *>(&window->service().port());
    auto *sim = routed ? qobject_cast<SimulatedPort *>(routed->backend(1)) : nullptr;
    if (!sim)
        return true; // a real device: nothing to stage
    sim->setFast(true);
    ControllerModel &model = sim->model();
    const int total = suffix == QLatin1String("zh") ? 60000 : 15000;
    using Fault = ControllerModel::Fault;
    using Kind = ControllerModel::RequestKind;
    const struct
    {
        double at;
        std::function<void()> what;
    } script[] = {
        {0.10, [&] { model.addFault(Fault::SwappedCrc, Kind::Block2, 1); }},
        {0.15, [&] { model.setSourceLevel(1, 280); }},
        {0.25, [&] { model.addFault(Fault::Short, Kind::Block0, 1); }},
        {0.35, [&] { model.addFault(Fault::BadCrc, Kind::Block1, 1); }},
        {0.45, [&] { model.setSourceLevel(1, 231); }},
        {0.55, [&] { model.setSourceLevel(2, 0); }},
        {0.60, [&] { model.addFault(Fault::Silent, Kind::Block0, 1); }},
        {0.75, [&] { model.setSourceLevel(2, 229); }},
        {0.85, [&] { window->liveScreen().auto_manu(1)->click(); }},
        {0.92, [&] { window->liveScreen().auto_manu(0)->click(); }},
    };
    int elapsed = 0;
    for (const auto &step : script) {
        const int at = int(step.at * total);
        waitMs(at - elapsed);
        elapsed = at;
        step.what();
    }
    waitMs(total - elapsed);

    bool ok = true;
    ToolsMenu &tools = window->tools();
    tools.openLineMonitor();
    tools.lineMonitorWindow()->resize(980, 520);
    if (suffix != QLatin1String("zh")) {
        // The English picture shows the problems only, with their verdicts.
        if (auto *filter = tools.lineMonitorWindow()->findChild<QComboBox *>(QStringLiteral("Monitor_Filter"))) {
            filter->setCurrentIndex(LineMonitorWindow::Problems);
            emit filter->activated(LineMonitorWindow::Problems);
        }
    }
    waitMs(300);
    ok &= save(tools.lineMonitorWindow(), dir, QStringLiteral("line-monitor-%1.png").arg(suffix));
    tools.lineMonitorWindow()->close();
    tools.openEvents();
    tools.eventsWindow()->resize(720, 440);
    waitMs(300);
    ok &= save(tools.eventsWindow(), dir, QStringLiteral("events-%1.png").arg(suffix));
    tools.eventsWindow()->close();
    tools.openTrend();
    tools.trendWindow()->resize(860, 580);
    tools.trendWindow()->showSpan(suffix == QLatin1String("zh") ? 120 : 60);
    waitMs(300);
    ok &= save(tools.trendWindow(), dir, QStringLiteral("trend-%1.png").arg(suffix));
    tools.trendWindow()->close();
    return ok;
}

// Tools -> Diagnose line on the in-process controller imitating each cause
// the window tells apart (in the Chinese run the controller found and the
// silent line only), and Find the controller on the English run.
bool diagnosisShots(MainForm *window, const QDir &dir, const QString &suffix)
{
    auto *routed = qobject_cast<RoutedPort *>(&window->service().port());
    auto *sim = routed ? qobject_cast<SimulatedPort *>(routed->backend(1)) : nullptr;
    if (!sim)
        return true;     // a real device: it shows what it shows
    sim->setFast(false); // the round trip of the real line
    ControllerModel &model = sim->model();
    using Fault = ControllerModel::Fault;
    using Kind = ControllerModel::RequestKind;
    const bool english = suffix != QLatin1String("zh");
    const struct
    {
        const char *name;
        Fault fault;
        Kind on;
    } causes[] = {
        {"found", Fault::None, Kind::Any},
        {"silent", Fault::Silent, Kind::Any},
        {"echo", Fault::Echo, Kind::Any},
        {"modbus", Fault::SwappedCrc, Kind::Any},
        {"wrong-speed", Fault::WrongSpeed, Kind::Any},
        {"noise", Fault::Noise, Kind::Block4},
    };
    bool ok = true;
    ToolsMenu &tools = window->tools();
    tools.openDiagnosis();
    DiagnoseWindow *diagnosis = tools.diagnoseWindow();
    diagnosis->resize(900, 520);
    for (const auto &cause : causes) {
        if (!english && cause.fault != Fault::None && cause.fault != Fault::Silent)
            continue;
        model.clearFaults();
        model.addFault(cause.fault, cause.on);
        diagnosis->diagnose();
        ok &= waitForRun(diagnosis);
        ok &= save(diagnosis, dir, QStringLiteral("diagnose-%1-%2.png").arg(QLatin1String(cause.name), suffix));
    }
    model.clearFaults();
    if (english) {
        diagnosis->findController();
        ok &= waitForRun(diagnosis);
        ok &= save(diagnosis, dir, QStringLiteral("diagnose-scan-%1.png").arg(suffix));
    }
    diagnosis->close();
    return ok;
}

// The other Tools windows at their default size as they first open: compare
// (after the parameter read), the service report with its PDF, the records'
// settings, the session folder, the user guide and About.
bool toolShots(MainForm *window, const QDir &dir, const QString &suffix)
{
    bool ok = true;
    ToolsMenu &tools = window->tools();
    const auto shoot = [&](QWidget *w, const char *name) {
        waitMs(300);
        ok &= save(w, dir, QStringLiteral("%1-%2.png").arg(QLatin1String(name), suffix));
        w->close();
    };
    tools.openCompare();
    shoot(tools.compareWindow(), "compare");
    tools.openReport();
    ServiceReportWindow *report = tools.reportWindow();
    report->site()->setText(suffix == QLatin1String("zh") ? QStringLiteral("一号配电室")
                                                          : QStringLiteral("Substation 1"));
    report->tag()->setText(QStringLiteral("ATS-07"));
    report->engineer()->setText(QStringLiteral("L. Chen"));
    waitMs(300);
    ok &= save(report, dir, QStringLiteral("service-report-window-%1.png").arg(suffix));
    const QString pdf = dir.filePath(QStringLiteral("service-report-%1.pdf").arg(suffix));
    ok &= report->writeTo(pdf);
    std::printf("%s %s\n", QFileInfo(pdf).size() > 0 ? "saved" : "FAILED", qPrintable(pdf));
    report->close();
    tools.openSettings();
    shoot(tools.settingsWindow(), "settings");
    tools.openSessionFolder();
    shoot(tools.sessionFolderWindow(), "session-folder");
    tools.openGuide();
    shoot(tools.guideWindow(), "user-guide");
    tools.openAbout();
    shoot(tools.aboutWindow(), "about");
    return ok;
}

// One run of the main window in the given language and mode.
bool mainWindowShots(const QDir &dir, const startup::PortFactory &makePort, const Session &session,
                     const QString &suffix)
{
    auto *window = new MainForm(makePort(), session);
    window->show();
    bool ok = true;
    waitMs(4200); // a few poll ticks
    ok &= save(window, dir, QStringLiteral("test-screen-%1.png").arg(suffix));
    window->findChild<QAction *>(QStringLiteral("Menu_Set_Para"))->trigger();
    waitMs(300);
    ok &= save(window, dir, QStringLiteral("parameters-%1.png").arg(suffix));
    window->parameterScreen().readCommand()->click();
    waitMs(700);
    ok &= save(window, dir, QStringLiteral("parameters-read-%1.png").arg(suffix));
    window->findChild<QAction *>(QStringLiteral("Menu_Graph_Test1"))->trigger();
    waitMs(300);
    // Tools -> Network port..., filled in as for a device server on the
    // plant network (not connected: the demo reaches no such address).
    if (window->tools().networkPortAction()->isEnabled()) {
        window->tools().networkPortAction()->trigger();
        if (auto *dialog = window->findChild<NetworkPortDialog *>()) {
            dialog->hostEdit()->setText(QStringLiteral("10.0.0.5"));
            dialog->portSpin()->setValue(4001);
            dialog->rfc2217Option()->setChecked(true);
            waitMs(200);
            ok &= save(dialog, dir, QStringLiteral("network-port-%1.png").arg(suffix));
            dialog->close();
        }
    }
    ok &= recordShots(window, dir, suffix);
    ok &= diagnosisShots(window, dir, suffix);
    ok &= toolShots(window, dir, suffix);
    putAway(window);
    return ok;
}
} // namespace

int takeScreenshots(const QString &dirPath, const startup::PortFactory &makePort)
{
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dirPath));
        return 1;
    }
    // The pictures show the windows as they first open, whatever this user's
    // settings remember (window places, spans, network ports), and the run
    // leaves those settings as they were.
    static QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "no temporary folder for the settings\n");
        return 1;
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    boxWatch = new BoxWatch;
    qApp->installEventFilter(boxWatch);
    // Nobody is there to look at a file manager either: Open session folder
    // asks this one, which does nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), boxWatch, "ignoreUrl");

    bool ok = true;
    QTimer::singleShot(0, qApp, [&] {
        FrmLanguage *form = nullptr;
        startup::Main(makePort, [](MainForm *) {});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmLanguage *>(w))
                form = f;
        if (!form) {
            ok = false;
            QCoreApplication::exit(1);
            return;
        }
        waitMs(200);
        ok &= save(form, dir, QStringLiteral("start-form-zh.png"));
        form->Option2->click();
        form->txtPassword->setText(QStringLiteral("KOBAL"));
        waitMs(100);
        ok &= save(form, dir, QStringLiteral("start-form-en.png"));
        form->Option1->click();
        form->txtPassword->clear();
        // Put away without the close that would end the program.
        form->hide();
        form->deleteLater();

        // Chinese without service mode, then English with it. The language
        // is fixed for a run of the real tool; here each window is a run.
        // Ending the program from a window (exit confirmation) would end
        // this run too.
        const auto goOn = [] {};
        const Session chinese{language::kChinese, false, goOn};
        const Session english{language::kEnglish, true, goOn};
        ok &= mainWindowShots(dir, makePort, chinese, QStringLiteral("zh"));
        ok &= mainWindowShots(dir, makePort, english, QStringLiteral("en"));

        // The same tool on other desktops: 150 % scaling and a dark theme
        // with the Chinese texts of the tool, and Chinese regional settings
        // (the clock's format, Qt's own button texts) with its English texts.
        ok &= testScreenShot(dir, makePort, chinese, QStringLiteral("test-screen-150.png"), 1.5);
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(darkPalette());
        ok &= testScreenShot(dir, makePort, chinese, QStringLiteral("test-screen-dark.png"), 1, QString(),
                             QStringLiteral("parameters-dark.png"));
        QApplication::setPalette(saved);
        const QLocale savedLocale;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        language::installPlatformTexts();
        ok &= testScreenShot(dir, makePort, {language::kEnglish, false, goOn},
                             QStringLiteral("test-screen-en-zh_CN.png"), 1,
                             QStringLiteral("exit-question-en-zh_CN.png"));
        QLocale::setDefault(savedLocale);
        language::installPlatformTexts();

        ok &= !boxWatch->unexpectedSeen();
        std::fflush(nullptr);
        // Leave without unwinding the windows' waits.
        settings.remove();
        std::_Exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}

} // namespace demo

#include "screenshots.moc"
