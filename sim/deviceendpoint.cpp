// SPDX-License-Identifier: MIT
#include "deviceendpoint.h"

#include <QSerialPort>

// Passes bytes between a QSerialPort and the LineEndpoint interface. write() does nothing until
// open() has succeeded; what arrives leaves through received() in whatever pieces the port
// delivers, so a piece need not be a whole request. A resource, read or write error closes the
// port and then emits failed().
DeviceEndpoint::DeviceEndpoint(QObject *parent)
    : LineEndpoint(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { emit received(m_port->readAll()); });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError) {
            // Copied before close(), which clears the port's error text.
            const QString reason = m_port->errorString();
            m_port->close();
            emit failed(reason);
        }
    });
}

DeviceEndpoint::~DeviceEndpoint() = default;

bool DeviceEndpoint::open(const QString &device, QString *error)
{
    m_device = device;
    m_port->setPortName(device);
    // The chain stops at the first step that fails, so errorString() below describes that one.
    const bool ok = m_port->open(QIODevice::ReadWrite) && m_port->setBaudRate(QSerialPort::Baud9600)
                    && m_port->setDataBits(QSerialPort::Data8) && m_port->setParity(QSerialPort::NoParity)
                    && m_port->setStopBits(QSerialPort::TwoStop)
                    && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(device, m_port->errorString());
        m_port->close();
        return false;
    }
    // Discards bytes buffered so far, so they can't become the start of the first request.
    m_port->clear();
    return true;
}

QString DeviceEndpoint::path() const
{
    return m_device;
}

void DeviceEndpoint::write(const QByteArray &bytes)
{
    if (m_port->isOpen())
        m_port->write(bytes);
}

void DeviceEndpoint::shutdown()
{
    if (m_port->isOpen())
        m_port->close();
}
