#include "startup.h"
#include "systemserialport.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ksw560m"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ksw560m.svg")));
    startup::Main([] { return std::make_unique<SystemSerialPort>(SystemSerialPort::systemComDevices()); });
    return app.exec();
}
