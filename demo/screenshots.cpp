#include "screenshots.h"

#include "frmlanguage.h"
#include "language.h"
#include "mainform.h"
#include "networkportdialog.h"
#include "toolsmenu.h"
#include "parameterscreen.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace demo {

namespace {
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// One run of the main window in the given language and mode.
bool mainWindowShots(const QDir &dir, const startup::PortFactory &makePort, const QString &suffix)
{
    auto *window = new MainForm(makePort());
    window->show();
    bool ok = true;
    waitMs(4200); // a few poll ticks
    ok &= save(window, dir, QStringLiteral("test-screen-%1.png").arg(suffix));
    window->Menu_Set_Para->trigger();
    waitMs(300);
    ok &= save(window, dir, QStringLiteral("parameters-%1.png").arg(suffix));
    window->parameterScreen().readCommand()->click();
    waitMs(700);
    ok &= save(window, dir, QStringLiteral("parameters-read-%1.png").arg(suffix));
    window->Menu_Graph_Test1->trigger();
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
    window->hide();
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
    // Ending the program from the window (exit confirmation) would end this run too.
    MainForm::setEndProgram([] {});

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
        Language = language::kChinese;
        ServiceMode = false;
        language::apply();
        ok &= mainWindowShots(dir, makePort, QStringLiteral("zh"));
        Language = language::kEnglish;
        ServiceMode = true;
        language::apply();
        ok &= mainWindowShots(dir, makePort, QStringLiteral("en"));

        std::fflush(nullptr);
        // Leave without unwinding the windows' waits.
        std::_Exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}

} // namespace demo
