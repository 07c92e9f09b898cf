// SPDX-License-Identifier: MIT
#include "systemserialport.h"

#include "portguard.h"

#include <QCollator>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include "boundedopen.h"

#include <qt_windows.h>

#include <string>

namespace {

// Opening a Bluetooth serial port waits for the far device, for many
// seconds when it is away; QSerialPort's open would hold the window that
// long. So the device is first opened on a thread of its own: a port whose
// open does not return within the bound is skipped as unusable (the thread
// closes what it opened when its open comes back). Windows opens are
// exclusive: a port another program holds fails here too.
bool opensWithin(const QString &device, int ms)
{
    const std::wstring path = (QStringLiteral("\\\\.\\") + device).toStdWString();
    return returnsTrueWithin(
        [path] {
            const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OVERLAPPED, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return false;
            ::CloseHandle(h);
            return true;
        },
        ms);
}

} // namespace
#endif

SystemSerialPort::SystemSerialPort(QStringList devices, QObject *parent)
    : SerialPort(parent)
    , m_devices(std::move(devices))
    , m_port(new QSerialPort(this))
{
    // Qt 6.4 emits NoError on every open() and, once a device has vanished,
    // ResourceError in a tight loop on every write while isOpen() stays true.
    // Mark the port failed at once and close it from the event loop.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(e); });
    // Told while the link is not looking; what takeIn reads comes to the
    // one who asked.
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (!m_takingIn)
            emit bytesArrived();
    });
#ifdef Q_OS_UNIX
    // A reply paced at the line rate would wake the process for each of its
    // bytes if QSerialPort read them as they came: it reads one byte beyond
    // what the link has seen (takeIn), tells of it, and leaves the rest in
    // the driver until the link looks again.
    m_port->setReadBufferSize(1);
#endif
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
        markFailed(m_port->errorString());
        return;
    default:
        return; // parameter and open errors are reported by the failing call itself
    }
}

void SystemSerialPort::markFailed(const QString &reason)
{
    if (m_port->isOpen() && !m_failed) {
        m_failed = true;
        m_failReason = reason;
        QTimer::singleShot(0, this, &SystemSerialPort::dropFailedPort);
    }
}

void SystemSerialPort::dropFailedPort()
{
    if (!m_failed)
        return;
    m_port->close();
    m_port->clearError();
    emit failed(m_failReason);
}

bool SystemSerialPort::takeIn()
{
#ifdef Q_OS_UNIX
    pollfd p{int(m_port->handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    // A device that went away (USB adapter unplugged, pty master closed)
    // reads as hung up; a read of it is no error but returns nothing.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        markFailed(QStringLiteral("the device went away"));
        return false;
    }
    if (p.revents & POLLIN) {
        // Everything the driver holds (at most its own buffer of a few kB,
        // less than one read takes).
        m_takingIn = true;
        m_port->setReadBufferSize(0);
        m_port->waitForReadyRead(0);
        m_takingIn = false;
    }
    // One byte more than is here now is read (and told of) by itself.
    const qint64 ahead = m_port->bytesAvailable() + 1;
    if (m_port->readBufferSize() != ahead)
        m_port->setReadBufferSize(ahead);
#endif
    return true;
}

bool SystemSerialPort::Open(int n)
{
    Close();
    if (n < kFirstPort || n > kLastPort || n > m_devices.size())
        return false;
    const QString device = m_devices.at(n - 1);
    // In use by another program: not ours to open, even where the system
    // would let us (as root, or with a program that took no lock).
    if (!portguard::inUseBy(device).isEmpty())
        return false;
#ifdef Q_OS_WIN
    if (!opensWithin(device, kOpenBoundMs))
        return false;
#endif
    m_port->setPortName(device);
    m_failed = false;
    m_failReason.clear();
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port->clearError();
        return false;
    }
#ifdef Q_OS_UNIX
    if (!portguard::takeExclusive(int(m_port->handle()))) {
        m_port->close();
        m_port->clearError();
        return false;
    }
#endif
    m_opened.insert(n, AdapterIdentity::of(device));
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
    case 'e':
        parity = QSerialPort::EvenParity;
        break;
    case 'o':
        parity = QSerialPort::OddParity;
        break;
    case 'm':
        parity = QSerialPort::MarkParity;
        break;
    case 's':
        parity = QSerialPort::SpaceParity;
        break;
    default:
        break;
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
    const bool queued = m_port->write(bytes) == bytes.size();
    // QSerialPort hands queued bytes to the driver on the next turn of the
    // event loop and finishes on the turn after. The first flush hands them
    // over now, so the request is on the line before the reply window
    // starts; the second finishes the write, so no turn is needed for it.
    // A write error still comes through errorOccurred.
    m_port->flush();
    m_port->flush();
    return queued;
}

qint64 SystemSerialPort::BytesWaiting()
{
    if (!IsOpen() || !takeIn())
        return -1;
    return m_port->bytesAvailable();
}

QByteArray SystemSerialPort::ReadAll()
{
    if (!IsOpen() || !takeIn())
        return {};
    // Exactly what is there: QIODevice::readAll() would hand back an array
    // of the port's whole read chunk (32 kB) that a frame kept in the line
    // monitor's ring would then hold on to.
    const qint64 waiting = m_port->bytesAvailable();
    return waiting > 0 ? m_port->read(waiting) : QByteArray();
}

bool SystemSerialPort::DiscardInput()
{
    if (!IsOpen() || !takeIn())
        return false;
    return m_port->clear(QSerialPort::Input);
}

bool SystemSerialPort::DiscardOutput()
{
    if (!IsOpen())
        return false;
    return m_port->clear(QSerialPort::Output);
}

qint64 SystemSerialPort::outputPending()
{
    if (!IsOpen())
        return 0;
    qint64 pending = m_port->bytesToWrite();
#if defined(Q_OS_LINUX)
    // What the driver still holds for the line.
    int queued = 0;
    if (::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) == 0 && queued > 0)
        pending += queued;
#endif
    return pending;
}

QString SystemSerialPort::deviceName(int n) const
{
    if (n < 1 || n > m_devices.size())
        return {};
    return m_devices.at(n - 1);
}

QString SystemSerialPort::deviceToolTip(int n) const
{
    if (n < 1 || n > m_devices.size())
        return {};
    return AdapterIdentity::of(m_devices.at(n - 1)).toolTip();
}

bool SystemSerialPort::deviceBack(int n)
{
    if (n < 1 || n > m_devices.size())
        return false;
    const auto known = m_opened.constFind(n);
    if (known == m_opened.constEnd())
        return AdapterIdentity::present(m_devices.at(n - 1));
    const QString now = known->locate();
    if (now.isEmpty())
        return false;
    m_devices[n - 1] = now; // the same adapter, perhaps under another name
    return true;
}

bool SystemSerialPort::knownByPathAlone(int n) const
{
    const auto known = m_opened.constFind(n);
    return known != m_opened.constEnd() && known->byPathAlone();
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
