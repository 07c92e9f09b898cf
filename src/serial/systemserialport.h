#pragma once

#include "serialport.h"

#include <QStringList>

class QSerialPort;

// SerialPort on a real device through QSerialPort. Port n is entry n-1 of
// the device list given at construction (the COM directory).
class SystemSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit SystemSerialPort(QStringList devices, QObject *parent = nullptr);
    ~SystemSerialPort() override;

    bool Open(int n) override;
    void Close() override;
    bool IsOpen() const override;
    bool Configure(const QString &settings) override;
    bool Write(const QByteArray &bytes) override;
    qint64 BytesWaiting() override;
    QByteArray ReadAll() override;
    bool DiscardInput() override;
    bool DiscardOutput() override;
    QString deviceName(int n) const override;

    // The platform's COM directory: on Windows COMn is the system's COMn;
    // elsewhere the ports the system lists, on-board ttyS first, then the
    // rest by name in natural order, numbered from COM1 up to COM17.
    static QStringList systemComDevices();

private:
    void onError(int error);
    void dropFailedPort();

    QStringList m_devices;
    QSerialPort *m_port = nullptr;
    bool m_failed = false; // set at the first hard error, before the queued close runs
};
