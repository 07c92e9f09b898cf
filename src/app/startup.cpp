// SPDX-License-Identifier: MIT
#include "startup.h"

#include "cjkfont.h"
#include "frmlanguage.h"
#include "language.h"
#include "mainform.h"
#include "serialport.h"
#include "servicesession.h"

#include <QApplication>

namespace startup {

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
        // One service session on the port, and the main window made from it.
        auto *window = new MainForm(std::make_unique<ServiceSession>(makePort()), std::move(session));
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
