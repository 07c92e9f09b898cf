#include "startup.h"

#include "frmlanguage.h"
#include "mainform.h"
#include "serialport.h"

#include <QApplication>

namespace startup {

void Main(PortFactory makePort, std::function<void(MainForm *)> onMainWindow)
{
    // The program ends through Exit on the start form or the main window's
    // exit confirmation, never because a window happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    auto *form = new FrmLanguage([makePort = std::move(makePort), onMainWindow = std::move(onMainWindow)] {
        auto *window = new MainForm(makePort());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        if (onMainWindow)
            onMainWindow(window);
    });
    QObject::connect(form, &FrmLanguage::exitRequested, qApp, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    form->show();
}

} // namespace startup
