// SPDX-License-Identifier: MIT
#include "appicon.h"
#include "routedport.h"
#include "startup.h"
#include "systemserialport.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ksw560m"));
    QApplication::setWindowIcon(appIcon());
    // COM1..COM17 are the system's ports; network ports join as numbers beyond.
    startup::Main([] {
        return std::make_unique<RoutedPort>(std::make_unique<SystemSerialPort>(SystemSerialPort::systemComDevices()));
    });
    return app.exec();
}
