// SPDX-License-Identifier: MIT
#include "routedport.h"

// Presents several serial ports as one by translating port numbers and relaying signals. Calls
// that take a port number go through routeFor, which gives the backend and the number that backend
// knows the port by. Calls without a number go to m_active, which openRoute sets after a
// successful open and which Close or a failure clears. Signals of a backend are passed on only
// while it is the active one. Routes hold plain pointers; m_local and m_owned own the ports behind
// them.
RoutedPort::RoutedPort(std::unique_ptr<SerialPort> local, QObject *parent)
    : SerialPort(parent)
    , m_local(std::move(local))
{
    if (m_local)
        watch(m_local.get());
}

RoutedPort::~RoutedPort()
{
    // The backends close themselves; none may report to this port meanwhile.
    for (auto &p : m_owned)
        p->disconnect(this);
    if (m_local)
        m_local->disconnect(this);
}

void RoutedPort::watch(SerialPort *port)
{
    connect(port, &SerialPort::failed, this, [this, port](const QString &reason) {
        if (port == m_active) {
            // Cleared before the signal goes out: a handler that opens a port again sets m_active
            // anew, and clearing it afterwards would lose that port.
            m_active = nullptr;
            emit failed(reason);
        }
    });
    connect(port, &SerialPort::connected, this, [this, port] {
        if (port == m_active)
            emit connected();
    });
    connect(port, &SerialPort::bytesArrived, this, [this, port] {
        if (port == m_active)
            emit bytesArrived();
    });
}

void RoutedPort::setRoute(int number, std::unique_ptr<SerialPort> backend, int backendNumber)
{
    if (!backend)
        return;
    // The open port must not lose its number while in use, so it is closed before its route is
    // replaced.
    if (m_routes.contains(number) && m_routes.value(number).port == m_active)
        Close();
    watch(backend.get());
    m_routes.insert(number, Route{backend.get(), backendNumber});
    // A replaced backend stays in m_owned until this object is destroyed, so plain pointers to it
    // remain valid. Moving the unique_ptr does not move the port itself, so the pointer stored in
    // the route still holds.
    m_owned.push_back(std::move(backend));
}

int RoutedPort::addRoute(std::unique_ptr<SerialPort> backend, int backendNumber)
{
    // The search covers 18 to 255 and takes the lowest number without a route.
    for (int n = kFirstAddedNumber; n <= kLastAddedNumber; ++n) {
        if (!m_routes.contains(n)) {
            setRoute(n, std::move(backend), backendNumber);
            return n;
        }
    }
    // The backend was not handed on, so it is destroyed with the parameter.
    return 0;
}

RoutedPort::Route RoutedPort::routeFor(int n) const
{
    // A route of its own wins over the local port, so a number from 1 to 17 can be taken away from
    // it. The empty Route returned for an unknown number has a null port, which callers test for.
    const auto it = m_routes.constFind(n);
    if (it != m_routes.cend())
        return *it;
    if (m_local && n >= kFirstPort && n <= kLastPort)
        return Route{m_local.get(), n};
    return {};
}

SerialPort *RoutedPort::backend(int number) const
{
    return routeFor(number).port;
}

bool RoutedPort::Open(int n)
{
    return openRoute(n, false);
}

bool RoutedPort::reopen(int n)
{
    return openRoute(n, true);
}

bool RoutedPort::openRoute(int n, bool again)
{
    // Done before the lookup, so a failed open leaves no port active, even when n has no route.
    Close();
    const Route r = routeFor(n);
    // The backend gets its own number: with port 18 routed to backend number 1, Open(18) calls
    // Open(1) there. Since m_active is still null, signals emitted during this call are not passed
    // on.
    if (!r.port || !(again ? r.port->reopen(r.number) : r.port->Open(r.number)))
        return false;
    m_active = r.port;
    return true;
}

void RoutedPort::Close()
{
    if (m_active)
        m_active->Close();
    m_active = nullptr;
}

bool RoutedPort::IsOpen() const
{
    return m_active && m_active->IsOpen();
}

bool RoutedPort::Configure(const QString &settings)
{
    return m_active && m_active->Configure(settings);
}

bool RoutedPort::Write(const QByteArray &bytes)
{
    return m_active && m_active->Write(bytes);
}

qint64 RoutedPort::BytesWaiting()
{
    // Without an active port the answer is -1, which tells a closed port from an open one with
    // nothing waiting.
    return m_active ? m_active->BytesWaiting() : -1;
}

QByteArray RoutedPort::ReadAll()
{
    return m_active ? m_active->ReadAll() : QByteArray();
}

bool RoutedPort::DiscardInput()
{
    return m_active && m_active->DiscardInput();
}

bool RoutedPort::DiscardOutput()
{
    return m_active && m_active->DiscardOutput();
}

QString RoutedPort::deviceName(int n) const
{
    const Route r = routeFor(n);
    return r.port ? r.port->deviceName(r.number) : QString();
}

QString RoutedPort::deviceToolTip(int n) const
{
    const Route r = routeFor(n);
    return r.port ? r.port->deviceToolTip(r.number) : QString();
}

bool RoutedPort::deviceBack(int n)
{
    const Route r = routeFor(n);
    return r.port && r.port->deviceBack(r.number);
}

bool RoutedPort::knownByPathAlone(int n) const
{
    const Route r = routeFor(n);
    return r.port && r.port->knownByPathAlone(r.number);
}

bool RoutedPort::opensInBackground(int n) const
{
    const Route r = routeFor(n);
    return r.port && r.port->opensInBackground(r.number);
}

bool RoutedPort::connecting() const
{
    return m_active && m_active->connecting();
}

qint64 RoutedPort::outputPending()
{
    return m_active ? m_active->outputPending() : 0;
}
