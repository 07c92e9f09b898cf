// SPDX-License-Identifier: MIT
#include "networkserialport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

QString moduleDirBesideProgram()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" KSW560M_MODULE_RELDIR));
}

// The module is loaded once and stays loaded: transports made by it live on.
CreateNetworkTransport createFunction()
{
    // A QLibrary does not unload its library when it goes, so the one that
    // loaded the module can simply live until the program ends.
    static QLibrary library;
    static CreateNetworkTransport create = [] {
        for (const QString &dir : NetworkSerialPort::moduleSearchPaths()) {
            library.setFileName(dir + QStringLiteral("/ksw560m-network"));
            if (library.load()) {
                if (auto f = reinterpret_cast<CreateNetworkTransport>(library.resolve(kCreateNetworkTransportSymbol)))
                    return f;
                library.unload();
            }
        }
        return CreateNetworkTransport(nullptr);
    }();
    return create;
}

} // namespace

QStringList NetworkSerialPort::moduleSearchPaths()
{
    // Installed: beside the programs' library folder. In the build tree
    // (only for a program that runs from that tree): its own module folder.
    QStringList dirs{moduleDirBesideProgram()};
    const QString build = QStringLiteral(KSW560M_BUILD_DIR);
    if (QCoreApplication::applicationDirPath().startsWith(build + u'/'))
        dirs << QStringLiteral(KSW560M_BUILD_MODULE_DIR);
    return dirs;
}

NetworkSerialPort::NetworkSerialPort(NetworkPortAddress address, QObject *parent)
    : SerialPort(parent)
    , m_address(std::move(address))
{
}

NetworkSerialPort::~NetworkSerialPort()
{
    if (m_transport) {
        m_transport->onReady = nullptr;
        m_transport->onFailed = nullptr;
        m_transport->close();
    }
}

bool NetworkSerialPort::reopen(int n)
{
    const bool opened = Open(n);
    m_holdUntilReady = opened;
    return opened;
}

bool NetworkSerialPort::Open(int n)
{
    Close();
    m_holdUntilReady = false;
    if (n != kFirstPort)
        return false;
    if (!m_transport) {
        const CreateNetworkTransport create = createFunction();
        if (!create) {
            m_failure = Failure::Unavailable;
            return false;
        }
        m_transport.reset(
            create(m_address.kind == NetworkPortAddress::Kind::Rfc2217 ? 1 : 0, m_address.host, m_address.port));
        if (!m_transport)
            return false;
        m_transport->setConnectTimeout(kConnectTimeoutMs);
        m_transport->onReady = [this] {
            emit ready();
            emit connected();
        };
        m_transport->onFailed = [this](const QString &reason) { emit failed(reason); };
    }
    return m_transport->open();
}

void NetworkSerialPort::Close()
{
    if (m_transport)
        m_transport->close();
}

bool NetworkSerialPort::IsOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool NetworkSerialPort::Configure(const QString &settings)
{
    LineSettings s;
    if (!IsOpen() || !LineSettings::parse(settings, s))
        return false;
    m_transport->configure(s);
    return true;
}

bool NetworkSerialPort::Write(const QByteArray &bytes)
{
    if (m_holdUntilReady && !isReady())
        return false;
    return IsOpen() && m_transport->write(bytes);
}

qint64 NetworkSerialPort::BytesWaiting()
{
    return IsOpen() ? m_transport->bytesWaiting() : -1;
}

QByteArray NetworkSerialPort::ReadAll()
{
    return IsOpen() ? m_transport->readAll() : QByteArray();
}

bool NetworkSerialPort::DiscardInput()
{
    return IsOpen() && m_transport->discardInput();
}

bool NetworkSerialPort::DiscardOutput()
{
    return IsOpen() && m_transport->discardOutput();
}

QString NetworkSerialPort::deviceName(int n) const
{
    return n == kFirstPort ? m_address.url() : QString();
}
