// SPDX-License-Identifier: MIT
#include "startup.h"

#include "cjkfont.h"
#include "frmlanguage.h"
#include "language.h"
#include "mainform.h"
#include "serialport.h"

#include <QApplication>

namespace startup {

void beforeApplication()
{
    // What the tool repaints while it polls is a few small lamps and the
    // clock, a dozen times a second. On X11, Qt hands each repaint to the
    // server through shared memory and then waits for the server to be done
    // with it; for rectangles this small, sending the pixels over the X
    // connection costs less CPU and no round trip. A user's own setting wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void Main(PortFactory makePort, std::function<void(MainForm *)> onMainWindow, std::function<void()> endProgram)
{
    // The program ends through Exit on the start form or the main window's
    // exit confirmation, never because a window happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the first widget, so that every widget starts with the font
    // that has the tool's CJK font behind it.
    cjkfont::install();
    language::installPlatformTexts();
    auto *form = new FrmLanguage([makePort = std::move(makePort), onMainWindow = std::move(onMainWindow),
                                  endProgram = std::move(endProgram)](Session session) {
        session.endProgram = endProgram;
        auto *window = new MainForm(makePort(), std::move(session));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        if (onMainWindow)
            onMainWindow(window);
    });
    QObject::connect(
        form, &FrmLanguage::exitRequested, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    form->show();
}

} // namespace startup
