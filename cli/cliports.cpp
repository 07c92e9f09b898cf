// SPDX-License-Identifier: MIT
#include "cliports.h"

#include "networkportaddress.h"
#include "networkserialport.h"
#include "portguard.h"
#include "portselection.h"
#include "routedport.h"
#include "systemserialport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// "COM3" (any case): 3; 0 for anything else.
int comNumber(const QString &value)
{
    // One or two digits without a leading zero, and nothing around them: COM0, COM03 and COM100 do
    // not match and give 0. Static, so the pattern is built only once.
    static const QRegularExpression com(QStringLiteral("^[Cc][Oo][Mm]([1-9][0-9]?)$"));
    const QRegularExpressionMatch m = com.match(value);
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(1).toInt();
    return n <= SerialPort::kLastPort ? n : 0;
}

} // namespace

// Returns the text for the first value that is wrong, or an empty string when all pass. The
// constructor does not repeat these checks.
QString CliPorts::check(const QStringList &values)
{
    // Each value takes its position as its port number, so there can be no more values than port
    // numbers.
    if (values.size() > SerialPort::kLastPort)
        return QCoreApplication::translate("CliPorts", "最多可以给出 %1 个 --port").arg(SerialPort::kLastPort);
    for (const QString &v : values) {
        if (v.isEmpty())
            return QCoreApplication::translate("CliPorts", "--port 的值为空");
        if (v.contains(QStringLiteral("://")) && !NetworkPortAddress::parse(v))
            return QCoreApplication::translate("CliPorts",
                                               "不是网络端口：%1（应为 tcp://主机:端口 或 rfc2217://主机:端口）")
                .arg(v);
        // A value with a slash is left to count as a device path, even if it begins with "com".
        if (v.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) && !v.contains(u'/') && comNumber(v) == 0)
            return QCoreApplication::translate("CliPorts", "没有这个 COM 号：%1（COM1 到 COM%2）")
                .arg(v)
                .arg(SerialPort::kLastPort);
    }
    return {};
}

CliPorts::CliPorts(const QStringList &values)
    : m_given(!values.isEmpty())
{
    // The system's list only when it is needed: asking for it sorts the names
    // with a collator, which maps the ICU libraries (some 1.7 MB resident).
    const bool needsSystem = values.isEmpty() || std::any_of(values.begin(), values.end(), [](const QString &v) {
                                 return comNumber(v) != 0;
                             });
    const QStringList system = needsSystem ? SystemSerialPort::systemComDevices() : QStringList();
    if (values.isEmpty()) {
        m_port = std::make_unique<RoutedPort>(std::make_unique<SystemSerialPort>(system));
        // Here the number is the place in the system's list, counted from 1.
        for (int n = 1; n <= system.size(); ++n)
            m_entries.append({n, portselection::entryFor(n), system.at(n - 1), false});
        return;
    }
    m_port = std::make_unique<RoutedPort>();
    for (int i = 0; i < values.size(); ++i) {
        const QString &v = values.at(i);
        const int n = i + 1;
        // The number is the position among the values, not the COM number: a lone COM3 becomes
        // entry 1, with the name of COM 3 and the third system device. A value that is neither a
        // network address nor a COM number is used as the device path itself.
        Entry e{n, v, v, false};
        if (const auto address = NetworkPortAddress::parse(v)) {
            e.network = true;
            e.device = address->url();
            m_port->setRoute(n, std::make_unique<NetworkSerialPort>(*address));
        } else {
            if (const int com = comNumber(v)) {
                e.name = portselection::entryFor(com);
                // value() gives an empty string when the system has fewer devices, where at()
                // would be out of range. The empty device is what open() and openProblem() test
                // for.
                e.device = system.value(com - 1);
            }
            m_port->setRoute(n, std::make_unique<SystemSerialPort>(QStringList{e.device}));
        }
        m_entries.append(e);
    }
}

CliPorts::~CliPorts() = default;

SerialPort &CliPorts::port()
{
    return *m_port;
}

bool CliPorts::open(const Entry &entry)
{
    if (entry.device.isEmpty())
        return false;
    return portselection::openWithLineSettings(*m_port, entry.number);
}

// Tries the entries in order and leaves the first that opens open. The pointer leads into
// m_entries, so it must not outlive this object.
const CliPorts::Entry *CliPorts::openFirst()
{
    for (const Entry &e : m_entries) {
        if (open(e))
            return &e;
    }
    return nullptr;
}

void CliPorts::close()
{
    m_port->Close();
}

// Finds out why an entry does not open; empty means that no reason was found. Network entries are
// not tried at all. The last check opens and closes the shared port, so do not call this while the
// port is in use.
QString CliPorts::openProblem(const Entry &entry)
{
    if (entry.network)
        return {};
    if (entry.device.isEmpty())
        return QCoreApplication::translate("CliPorts", "没有设备");
    // Asked before the trial opening, so that the message can name the program that holds the
    // device.
    if (const QString holder = portguard::inUseBy(entry.device); !holder.isEmpty())
        return QCoreApplication::translate("CliPorts", "被其他程序占用（%1）").arg(holder);
    if (!m_port->Open(entry.number))
        return QCoreApplication::translate("CliPorts", "无法打开");
    m_port->Close();
    return {};
}
