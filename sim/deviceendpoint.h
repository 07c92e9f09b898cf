// SPDX-License-Identifier: MIT
#pragma once

#include "lineendpoint.h"

class QSerialPort;

// A real serial port at the controller's 9600 8N2, for a bench of two ports
// and a null-modem cable.
class DeviceEndpoint : public LineEndpoint
{
    Q_OBJECT
public:
    explicit DeviceEndpoint(QObject *parent = nullptr);
    ~DeviceEndpoint() override;

    bool open(const QString &device, QString *error);

    QString path() const override;
    void write(const QByteArray &bytes) override;
    void shutdown() override;

private:
    QSerialPort *m_port = nullptr;
    QString m_device;
};
