#include "systemserialport.h"

#include <QCollator>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

SystemSerialPort::SystemSerialPort(QStringList devices, QObject *parent)
    : SerialPort(parent)
    , m_devices(std::move(devices))
    , m_port(new QSerialPort(this))
{
    // Qt 6.4 emits NoError on every open() and, once a device has vanished,
    // ResourceError in a tight loop on every write while isOpen() stays true.
    // Mark the port failed at once and close it from the event loop.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(e); });
}

SystemSerialPort::~SystemSerialPort() = default;

void SystemSerialPort::onError(int error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::ResourceError:
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError:
        if (m_port->isOpen() && !m_failed) {
            m_failed = true;
            QTimer::singleShot(0, this, &SystemSerialPort::dropFailedPort);
        }
        return;
    default:
        return; // parameter and open errors are reported by the failing call itself
    }
}

void SystemSerialPort::dropFailedPort()
{
    if (!m_failed)
        return;
    const QString reason = m_port->errorString();
    m_port->close();
    m_port->clearError();
    emit failed(reason);
}

bool SystemSerialPort::Open(int n)
{
    Close();
    if (n < kFirstPort || n > kLastPort || n > m_devices.size())
        return false;
    m_port->setPortName(m_devices.at(n - 1));
    m_failed = false;
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port->clearError();
        return false;
    }
    return true;
}

void SystemSerialPort::Close()
{
    m_failed = false;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

bool SystemSerialPort::IsOpen() const
{
    return m_port->isOpen() && !m_failed;
}

bool SystemSerialPort::Configure(const QString &settings)
{
    LineSettings s;
    if (!IsOpen() || !LineSettings::parse(settings, s))
        return false;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'e': parity = QSerialPort::EvenParity; break;
    case 'o': parity = QSerialPort::OddParity; break;
    case 'm': parity = QSerialPort::MarkParity; break;
    case 's': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    const auto stop = s.stopBitsTimesTwo == 4   ? QSerialPort::TwoStop
                      : s.stopBitsTimesTwo == 3 ? QSerialPort::OneAndHalfStop
                                                : QSerialPort::OneStop;
    // Handshaking stays off; DTR and RTS are left as the driver sets them
    // (a pty refuses the modem-control requests, which must not fail the open).
    return m_port->setBaudRate(s.baud) && m_port->setParity(parity)
           && m_port->setDataBits(QSerialPort::DataBits(s.dataBits)) && m_port->setStopBits(stop)
           && m_port->setFlowControl(QSerialPort::NoFlowControl);
}

bool SystemSerialPort::Write(const QByteArray &bytes)
{
    if (!IsOpen())
        return false;
    return m_port->write(bytes) == bytes.size();
}

qint64 SystemSerialPort::BytesWaiting()
{
    if (!IsOpen())
        return -1;
    return m_port->bytesAvailable();
}

QByteArray SystemSerialPort::ReadAll()
{
    if (!IsOpen())
        return {};
    return m_port->readAll();
}

bool SystemSerialPort::DiscardInput()
{
    if (!IsOpen())
        return false;
    return m_port->clear(QSerialPort::Input);
}

bool SystemSerialPort::DiscardOutput()
{
    if (!IsOpen())
        return false;
    return m_port->clear(QSerialPort::Output);
}

QString SystemSerialPort::deviceName(int n) const
{
    if (n < 1 || n > m_devices.size())
        return {};
    return m_devices.at(n - 1);
}

QStringList SystemSerialPort::systemComDevices()
{
    const auto infos = QSerialPortInfo::availablePorts();
#ifdef Q_OS_WIN
    QStringList devices;
    for (int n = kFirstPort; n <= kLastPort; ++n)
        devices << QStringLiteral("COM%1").arg(n);
    return devices;
#else
    QStringList onboard;
    QStringList others;
    for (const QSerialPortInfo &info : infos) {
        if (info.portName().startsWith(u"ttyS"))
            onboard << info.systemLocation();
        else
            others << info.systemLocation();
    }
    QCollator natural;
    natural.setNumericMode(true);
    const auto byName = [&natural](const QString &a, const QString &b) { return natural.compare(a, b) < 0; };
    std::sort(onboard.begin(), onboard.end(), byName);
    std::sort(others.begin(), others.end(), byName);
    QStringList devices = onboard + others;
    while (devices.size() > kLastPort)
        devices.removeLast();
    return devices;
#endif
}
