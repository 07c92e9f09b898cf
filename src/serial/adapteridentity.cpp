#include "adapteridentity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {

// The USB port of a tty from sysfs: /sys/class/tty/ttyUSB0/device leads to
// .../usb1/1-2/1-2.3/1-2.3:1.0/ttyUSB0; the last "bus-port" part is it.
QString usbPathOf(const QString &portName)
{
    const QString device =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(portName)).canonicalFilePath();
    static const QRegularExpression busPort(QStringLiteral("^\\d+-[\\d.]+$"));
    QString found;
    for (const QString &part : device.split(u'/', Qt::SkipEmptyParts)) {
        if (busPort.match(part).hasMatch())
            found = part;
    }
    return found;
}

AdapterIdentity fromInfo(const QString &devicePath, const QSerialPortInfo &info)
{
    AdapterIdentity id;
    id.devicePath = devicePath;
    id.serialNumber = info.serialNumber();
    id.manufacturer = info.manufacturer();
    id.description = info.description();
    id.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    id.vendorId = info.vendorIdentifier();
    id.productId = info.productIdentifier();
    if (id.hasIds)
        id.usbPath = usbPathOf(info.portName());
    return id;
}

} // namespace

AdapterIdentity AdapterIdentity::of(const QString &devicePath)
{
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (info.systemLocation() == devicePath || info.systemLocation() == canonical)
            return fromInfo(devicePath, info);
    }
    AdapterIdentity id;
    id.devicePath = devicePath;
    return id;
}

QString AdapterIdentity::locate() const
{
    if (serialNumber.isEmpty() && !(hasIds && !usbPath.isEmpty()))
        return QFileInfo::exists(devicePath) ? devicePath : QString();
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != vendorId
            || info.productIdentifier() != productId)
            continue;
        if (!serialNumber.isEmpty() ? info.serialNumber() == serialNumber
                                    : usbPathOf(info.portName()) == usbPath)
            return info.systemLocation();
    }
    return {};
}

QString AdapterIdentity::toolTip() const
{
    QStringList lines{QDir::toNativeSeparators(devicePath)};
    if (hasIds) {
        const QString maker = manufacturer.isEmpty() ? QStringLiteral("%1").arg(vendorId, 4, 16, QLatin1Char('0'))
                                                     : manufacturer;
        const QString product = description.isEmpty()
                                    ? QStringLiteral("%1").arg(productId, 4, 16, QLatin1Char('0'))
                                    : description;
        lines << maker + u' ' + product;
        if (!serialNumber.isEmpty())
            lines << serialNumber;
    }
    return lines.join(u'\n');
}
