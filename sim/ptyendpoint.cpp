// SPDX-License-Identifier: MIT
#include "ptyendpoint.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#if defined(Q_OS_MACOS)
#include <util.h>
#else
#include <pty.h>
#endif

// Serves a pseudo-terminal: open() creates the pair and sets up the slave, a read notifier on the
// master drives onReadable(), which passes on incoming bytes through received(), and write() sends
// straight to the master. Both descriptors are held until shutdown(). The slave stays open so that
// the tool closing its end does not hang up the master, and so that lineSettings() can read what
// the tool has set. After shutdown(), open() can serve a new pair on the same object.
PtyEndpoint::PtyEndpoint(QObject *parent)
    : LineEndpoint(parent)
{
}

PtyEndpoint::~PtyEndpoint()
{
    shutdown();
}

bool PtyEndpoint::open(QString *error)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // ttyname() returns static storage that a later call may overwrite, so the name is copied into
    // m_path below.
    const char *name = ::ttyname(slave);
    if (!name) {
        if (error)
            *error = QStringLiteral("ttyname: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(master);
        ::close(slave);
        return false;
    }
    m_path = QString::fromLocal8Bit(name);

    // Raw 9600 8N2. Above all no echo: the tool would read its own request
    // back in front of the answer.
    termios t{};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        // cfmakeraw() has already chosen eight data bits; CSTOPB adds the second stop bit. CLOCAL
        // makes the line ignore modem control signals, and CREAD enables receiving.
        t.c_cflag |= CLOCAL | CREAD | CSTOPB;
        t.c_cflag &= ~PARENB;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    // Reached only after the steps that can fail, so a failed open() leaves the members as they
    // were.
    m_master = master;
    m_slave = slave;
    m_notifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyEndpoint::onReadable);
    return true;
}

void PtyEndpoint::onReadable()
{
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        // Reads until the master is empty, which relies on O_NONBLOCK: a blocking read would stop
        // the event loop here. 700 waiting bytes are read as 512 and 188 but go out as one
        // received().
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // EIO or end of file: no slave is open any more. Cannot happen while
        // our own slave descriptor is held, so it means the pty is broken.
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (!bytes.isEmpty())
            emit received(bytes);
        emit failed(QStringLiteral("pty master: %1")
                        .arg(n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("end of file")));
        return;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

void PtyEndpoint::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A write may take only part of the bytes; p and left carry the rest into the next round.
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The slave's input queue is full (nobody reads it): the bytes
            // are lost, as on a line with nobody listening.
            break;
        }
    }
}

void PtyEndpoint::shutdown()
{
    // The notifier goes before its descriptor is closed, so it never watches a number that is
    // closed or reused. The -1 values make a second call harmless, as when the destructor follows
    // an explicit shutdown().
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

QString PtyEndpoint::lineSettings() const
{
    termios t{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &t) != 0)
        return {};
    struct Speed
    {
        speed_t code;
        int baud;
    };
    // clang-format off
    static const Speed speeds[] = {{B300, 300},     {B600, 600},     {B1200, 1200},   {B2400, 2400},
                                   {B4800, 4800},   {B9600, 9600},   {B19200, 19200}, {B38400, 38400},
                                   {B57600, 57600}, {B115200, 115200}};
    // clang-format on
    int baud = 0;
    // A speed_t code need not equal the baud rate, hence the table. A speed missing from it leaves
    // 0, giving for example "0,n,8,2".
    for (const Speed &s : speeds) {
        if (::cfgetospeed(&t) == s.code)
            baud = s.baud;
    }
    const char parity = !(t.c_cflag & PARENB) ? 'n' : (t.c_cflag & PARODD) ? 'o' : 'e';
    int data = 8;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        data = 5;
        break;
    case CS6:
        data = 6;
        break;
    case CS7:
        data = 7;
        break;
    default:
        break;
    }
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baud)
        .arg(QLatin1Char(parity))
        .arg(data)
        .arg((t.c_cflag & CSTOPB) ? 2 : 1);
}
