#include "startup.h"
#include "systemserialport.h"

#include <QApplication>
#include "appicon.h"

int main(int argc, char *argv[])
{
    startup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ksw560m"));
    QApplication::setWindowIcon(appIcon());
    startup::Main([] { return std::make_unique<SystemSerialPort>(SystemSerialPort::systemComDevices()); });
    return app.exec();
}
