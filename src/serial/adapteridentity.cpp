// SPDX-License-Identifier: MIT
#include "adapteridentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_WIN
// clang-format off
#include <qt_windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on
#endif

namespace {

// The USB device of a tty, from sysfs: /sys/class/tty/ttyUSB0/device leads
// to .../usb1/1-2/1-2.3/1-2.3:1.0/ttyUSB0; the last "bus-port" part (1-2.3)
// is the USB port, and its folder holds idVendor, idProduct and serial.
// Reading these few files is cheap; the system's full port list costs some
// 20 ms of CPU (it looks at every tty), too much to ask once a second.
struct UsbTty
{
    bool found = false;
    QString usbPath;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;
    QString manufacturer;
    QString product;
    QString driver;
};

QString readLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

UsbTty usbTty(const QString &ttyName)
{
    UsbTty u;
    const QString device = QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(ttyName)).canonicalFilePath();
    if (device.isEmpty())
        return u;
    static const QRegularExpression busPort(QStringLiteral("^\\d+-[\\d.]+$"));
    const QStringList parts = device.split(u'/');
    int at = -1;
    for (int i = 0; i < parts.size(); ++i) {
        if (busPort.match(parts.at(i)).hasMatch())
            at = i;
    }
    if (at < 0)
        return u;
    const QString usbDir = parts.mid(0, at + 1).join(u'/');
    bool okV = false, okP = false;
    u.vendorId = quint16(readLine(usbDir + QStringLiteral("/idVendor")).toUInt(&okV, 16));
    u.productId = quint16(readLine(usbDir + QStringLiteral("/idProduct")).toUInt(&okP, 16));
    if (!okV || !okP)
        return u;
    u.found = true;
    u.usbPath = parts.at(at);
    u.serialNumber = readLine(usbDir + QStringLiteral("/serial"));
    u.manufacturer = readLine(usbDir + QStringLiteral("/manufacturer"));
    u.product = readLine(usbDir + QStringLiteral("/product"));
    // The tty's device is bound to its driver: .../drivers/ftdi_sio.
    const QString driver =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device/driver").arg(ttyName)).canonicalFilePath();
    if (!driver.isEmpty())
        u.driver = QFileInfo(driver).fileName();
    return u;
}

// The ttys that may be USB adapters: not the virtual consoles, on-board
// ports or the pty multiplexer.
QStringList candidateTtys()
{
    static const QRegularExpression notAdapter(QStringLiteral("^(tty\\d*|ttyS\\d+|console|ptmx)$"));
    QStringList out;
    const QStringList names =
        QDir(QStringLiteral("/sys/class/tty")).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        if (!notAdapter.match(n).hasMatch())
            out << n;
    }
    return out;
}

#ifdef Q_OS_WIN
// The service (driver) of the device in the Ports class whose PortName is
// `comName` (FTDIBUS, usbser, Silabser), from SetupAPI: the system's port
// list does not tell it.
QString windowsDriver(const QString &comName)
{
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return {};
    QString driver;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; driver.isEmpty() && ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t name[64] = {};
        DWORD size = sizeof name - sizeof(wchar_t); // room for the terminating zero
        DWORD type = 0;
        const bool named = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size)
                               == ERROR_SUCCESS
                           && type == REG_SZ;
        ::RegCloseKey(key);
        if (!named || QString::fromWCharArray(name).compare(comName, Qt::CaseInsensitive) != 0)
            continue;
        wchar_t service[256] = {};
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_SERVICE, nullptr,
                                                reinterpret_cast<BYTE *>(service), sizeof service - sizeof(wchar_t),
                                                nullptr))
            driver = QString::fromWCharArray(service);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return driver;
}

// On Windows a port is a name (COM3), no file: the system's port list
// (SetupAPI) knows what sits behind it.
bool sameIds(const QSerialPortInfo &info, const AdapterIdentity &id)
{
    return info.hasVendorIdentifier() && info.hasProductIdentifier() && info.vendorIdentifier() == id.vendorId
           && info.productIdentifier() == id.productId
           && (id.serialNumber.isEmpty() || info.serialNumber() == id.serialNumber);
}
#endif

#if !defined(Q_OS_LINUX)
// What the system's port list says of the adapter behind a port.
void takeFromPortList(AdapterIdentity &id, const QSerialPortInfo &info)
{
    id.manufacturer = info.manufacturer();
    id.description = info.description();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
        id.hasIds = true;
        id.vendorId = info.vendorIdentifier();
        id.productId = info.productIdentifier();
        id.serialNumber = info.serialNumber();
    }
}
#endif

} // namespace

bool AdapterIdentity::present(const QString &devicePath)
{
#ifdef Q_OS_WIN
    const auto infos = QSerialPortInfo::availablePorts();
    return std::any_of(infos.begin(), infos.end(), [&devicePath](const QSerialPortInfo &info) {
        return info.portName().compare(devicePath, Qt::CaseInsensitive) == 0;
    });
#else
    return QFileInfo::exists(devicePath);
#endif
}

AdapterIdentity AdapterIdentity::of(const QString &devicePath)
{
    AdapterIdentity id;
    id.devicePath = devicePath;
#ifdef Q_OS_WIN
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (info.portName().compare(devicePath, Qt::CaseInsensitive) != 0)
            continue;
        takeFromPortList(id, info);
    }
    if (id.hasIds)
        id.driver = windowsDriver(devicePath);
    return id;
#endif
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (canonical.isEmpty())
        return id;
    if (canonical.startsWith(u"/dev/pts/") && !QFileInfo(devicePath).isSymLink())
        id.ptyByNumber = true;
    const UsbTty usb = usbTty(QFileInfo(canonical).fileName());
    if (usb.found) {
        id.hasIds = true;
        id.vendorId = usb.vendorId;
        id.productId = usb.productId;
        id.usbPath = usb.usbPath;
        id.serialNumber = usb.serialNumber;
        id.manufacturer = usb.manufacturer;
        id.description = usb.product;
        id.driver = usb.driver;
        return id;
    }
#if !defined(Q_OS_LINUX) && !defined(Q_OS_WIN)
    // Without sysfs: the system's port list (slow, but asked only on open).
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (info.systemLocation() != canonical && info.systemLocation() != devicePath)
            continue;
        takeFromPortList(id, info);
    }
#endif
    return id;
}

QString AdapterIdentity::locate() const
{
    // The node at a lost pseudo-terminal's path is another program's.
    if (ptyByNumber)
        return {};
#ifdef Q_OS_WIN
    // An adapter plugged in again often comes back under another COM number:
    // found by its USB serial number, else by its vendor and product ids
    // (where it was first, then the first port that matches).
    if (!hasIds)
        return present(devicePath) ? devicePath : QString();
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (info.portName().compare(devicePath, Qt::CaseInsensitive) == 0 && sameIds(info, *this))
            return devicePath;
    }
    for (const QSerialPortInfo &info : infos) {
        if (sameIds(info, *this))
            return info.portName();
    }
    return {};
#endif
    if (byPathAlone())
        return QFileInfo::exists(devicePath) ? devicePath : QString();
    const auto same = [this](const UsbTty &u) {
        return u.found && u.vendorId == vendorId && u.productId == productId
               && (!serialNumber.isEmpty() ? u.serialNumber == serialNumber : u.usbPath == usbPath);
    };
    // Where it was, first; then wherever it came back.
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (!canonical.isEmpty() && same(usbTty(QFileInfo(canonical).fileName())))
        return devicePath;
    for (const QString &name : candidateTtys()) {
        if (same(usbTty(name)))
            return QStringLiteral("/dev/") + name;
    }
    return {};
}

QString AdapterIdentity::toolTip() const
{
    QStringList lines{QDir::toNativeSeparators(devicePath)};
    if (hasIds) {
        const QString maker =
            manufacturer.isEmpty() ? QStringLiteral("%1").arg(vendorId, 4, 16, QLatin1Char('0')) : manufacturer;
        const QString product =
            description.isEmpty() ? QStringLiteral("%1").arg(productId, 4, 16, QLatin1Char('0')) : description;
        lines << maker + u' ' + product;
        if (!serialNumber.isEmpty())
            lines << serialNumber;
        if (!driver.isEmpty())
            lines << driver;
    }
    return lines.join(u'\n');
}
