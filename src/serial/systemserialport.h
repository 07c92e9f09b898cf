// SPDX-License-Identifier: MIT
#pragma once

#include "adapteridentity.h"
#include "serialport.h"

#include <QHash>

#include <QByteArray>
#include <QStringList>

class QSerialPort;

// SerialPort on a real device through QSerialPort. Port n is entry n-1 of
// the device list given at construction (the COM directory). QSerialPort
// reads what arrives from the event loop; BytesWaiting and ReadAll give what
// it has read and tells of it (bytesArrived). On Unix it reads one byte
// beyond what was there when the port was last asked: BytesWaiting, ReadAll
// and DiscardInput take in what the driver holds, and the next byte to come
// is told of once; bytes nobody looks for meanwhile wait in the driver.
//
// On Linux a device that another process holds (its lock file, or /proc
// showing it open) does not open, and what is opened is taken exclusively
// (portguard). On Windows the system's opens are exclusive by themselves,
// and a port whose open does not return within kOpenBoundMs (a Bluetooth
// port whose far device is away) is skipped as unusable.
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
    qint64 outputPending() override;
    QString deviceName(int n) const override;
    QString deviceToolTip(int n) const override;
    bool deviceBack(int n) override;
    bool knownByPathAlone(int n) const override;

    // The platform's COM directory: on Windows COMn is the system's COMn;
    // elsewhere the ports the system lists, on-board ttyS first, then the
    // rest by name in natural order, numbered from COM1 up to COM17.
    static QStringList systemComDevices();

    // How long an open may take on Windows before the port counts as unusable.
    static constexpr int kOpenBoundMs = 2000;

private:
    void onError(int error);
    void markFailed(const QString &reason);
    void dropFailedPort();
    // Takes what the driver holds into QSerialPort's buffer. False when the
    // device has gone away (the port is then marked failed).
    bool takeIn();

    QStringList m_devices;
    QSerialPort *m_port = nullptr;
    QString m_failReason;
    bool m_failed = false;                // set at the first hard error, before the queued close runs
    bool m_takingIn = false;              // takeIn reads: no bytesArrived for it
    QHash<int, AdapterIdentity> m_opened; // what each port stood for when it was last opened
};
