// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"

#include <QMap>
#include <QPointer>

#include <memory>
#include <vector>

// The tool's one port, put together from several: each port number is routed
// to a port number of another SerialPort (a local serial port, a port across
// the network). Numbers without a route of their own go to the local port
// under the same number. Only the port of the last Open is used; its failure
// is passed on as this port's failure.
class RoutedPort : public SerialPort
{
    Q_OBJECT
public:
    // Numbers beyond the COM range are for ports added while the tool runs.
    static constexpr int kFirstAddedNumber = kLastPort + 1;
    static constexpr int kLastAddedNumber = 255;

    explicit RoutedPort(std::unique_ptr<SerialPort> local = nullptr, QObject *parent = nullptr);
    ~RoutedPort() override;

    // Routes `number` to port `backendNumber` of `backend`, which it then owns.
    void setRoute(int number, std::unique_ptr<SerialPort> backend, int backendNumber = kFirstPort);
    // Routes the next free number from kFirstAddedNumber up; 0 when none is left.
    int addRoute(std::unique_ptr<SerialPort> backend, int backendNumber = kFirstPort);
    // The port behind `number` (the local one when it has no route of its own).
    SerialPort *backend(int number) const;
    // The port of the last successful Open, while it is open.
    SerialPort *active() const { return m_active; }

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
    bool connecting() const override;
    bool opensInBackground(int n) const override;
    bool reopen(int n) override;

private:
    struct Route
    {
        SerialPort *port = nullptr;
        int number = 0;
    };
    Route routeFor(int n) const;
    bool openRoute(int n, bool again);
    void watch(SerialPort *port);

    std::unique_ptr<SerialPort> m_local;
    std::vector<std::unique_ptr<SerialPort>> m_owned;
    QMap<int, Route> m_routes;
    QPointer<SerialPort> m_active;
};
