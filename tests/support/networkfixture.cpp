// SPDX-License-Identifier: MIT
#include "networkfixture.h"

#include "networkportaddress.h"
#include "networkserialport.h"
#include "routedport.h"
#include "session.h"

#include <QTcpServer>
#include <QTest>

namespace networkfixture {

// The server closes on return and nothing holds the port from then on, so start the real server
// soon.
quint16 freeLoopbackPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// The caller's arguments come after the fixed ones. The prefix makes startSimulator() return an
// empty string for any other kind of address.
QString startTcpSimulator(ChildProgram &sim, quint16 tcpPort, const QStringList &simArgs)
{
    return sim.startSimulator(QStringList{QStringLiteral("--tcp"), QString::number(tcpPort),
                                          QStringLiteral("--frozen"), QStringLiteral("--trace")}
                                  + simArgs,
                              QStringLiteral("tcp://127.0.0.1:"));
}

std::unique_ptr<MainForm> toolOn(const QString &url, quint8 language, bool serviceMode)
{
    auto routed = std::make_unique<RoutedPort>();
    // The address must be one that parse() accepts, since its result is dereferenced without a
    // check.
    routed->setRoute(1, std::make_unique<NetworkSerialPort>(*NetworkPortAddress::parse(url)));
    return std::make_unique<MainForm>(std::move(routed),
                                      Session{language, serviceMode, [] { QFAIL("the program asked to end"); }});
}

} // namespace networkfixture
