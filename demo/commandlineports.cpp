// SPDX-License-Identifier: MIT
#include "commandlineports.h"

#include "networkportaddress.h"
#include "networkserialport.h"
#include "routedport.h"
#include "serialport.h"
#include "simulatedport.h"
#include "systemserialport.h"

namespace commandlineports {

// Turns the --port values into the port the tool runs on. The caller registers option(), passes
// the collected values through check(), then hands the same list to factory(). That order matters
// because factory() reports no errors: a value that does not parse as a network address is taken
// as a device path.
QCommandLineOption option()
{
    return QCommandLineOption(
        QStringLiteral("port"),
        QStringLiteral("Port for the next COM number (COM1, COM2, ...): a device path, or a serial device server "
                       "as tcp://HOST:PORT (raw TCP) or rfc2217://HOST:PORT (Telnet COM-PORT-OPTION)."),
        QStringLiteral("path"));
}

QString check(const QStringList &devices)
{
    for (const QString &d : devices) {
        // Only values with "://" are tested; a device path passes without being opened.
        if (d.contains(QStringLiteral("://")) && !NetworkPortAddress::parse(d))
            return QStringLiteral("not a network port: %1 (tcp://HOST:PORT or rfc2217://HOST:PORT)").arg(d);
    }
    return {};
}

startup::PortFactory factory(const QStringList &devices)
{
    // The list is captured by value, so the factory can outlive the caller's copy.
    return [devices]() -> std::unique_ptr<SerialPort> {
        if (devices.isEmpty()) // COM1 simulated; network ports can join from the Tools menu
            return std::make_unique<RoutedPort>(std::make_unique<SimulatedPort>());
        // COMn is the n-th --port: a device or a network port.
        auto port = std::make_unique<RoutedPort>();
        // Index 0 is COM1, so the second --port (i = 1) is routed as COM2; values beyond kLastPort
        // get no route.
        for (int i = 0; i < devices.size() && i < SerialPort::kLastPort; ++i) {
            if (const auto address = NetworkPortAddress::parse(devices.at(i)))
                port->setRoute(i + 1, std::make_unique<NetworkSerialPort>(*address));
            else
                port->setRoute(i + 1, std::make_unique<SystemSerialPort>(QStringList{devices.at(i)}));
        }
        return port;
    };
}

} // namespace commandlineports
