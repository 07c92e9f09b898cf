// SPDX-License-Identifier: MIT
#include "tcptransport.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>

namespace {
// COM-PORT-OPTION commands of the client; the server answers with 100 more.
constexpr quint8 kSetBaudRate = 1;
constexpr quint8 kSetDataSize = 2;
constexpr quint8 kSetParity = 3;
constexpr quint8 kSetStopSize = 4;
constexpr quint8 kSetControl = 5;
constexpr quint8 kPurgeData = 12;
constexpr quint8 kServerOffset = 100;

constexpr quint8 kPurgeReceived = 1; // what the server got from the line for us
constexpr quint8 kPurgeToSend = 2;   // what the server still has to put on the line
constexpr quint8 kNoFlowControl = 1;

// The codes run none, odd, even, mark, space from 1 to 5. Any other letter counts as no parity.
// confirmSetting compares the server's answer with the same code.
quint8 parityCode(char parity)
{
    switch (parity) {
    case 'o':
        return 2;
    case 'e':
        return 3;
    case 'm':
        return 4;
    case 's':
        return 5;
    default:
        return 1;
    }
}

// The codes do not follow the length: 2 stands for two stop bits and 3 for one and a half, so 4
// half bits give 2 and 3 give 3.
quint8 stopCode(int stopBitsTimesTwo)
{
    return stopBitsTimesTwo == 4 ? 2 : stopBitsTimesTwo == 3 ? 3 : 1;
}

QString parityName(quint8 code)
{
    switch (code) {
    case 1:
        return QStringLiteral("none");
    case 2:
        return QStringLiteral("odd");
    case 3:
        return QStringLiteral("even");
    case 4:
        return QStringLiteral("mark");
    case 5:
        return QStringLiteral("space");
    default:
        // An unknown code is shown as its number, so the refusal text still tells what the server
        // answered.
        return QString::number(code);
    }
}

QString stopName(quint8 code)
{
    return code == 3 ? QStringLiteral("1.5") : QString::number(code);
}

// Most significant byte first: 9600 is 0x2580 and becomes 00 00 25 80.
QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}
} // namespace

TcpTransport::TcpTransport(bool rfc2217, QString host, quint16 port)
    : m_rfc2217(rfc2217)
    , m_host(std::move(host))
    , m_port(port)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer); // the answer is promised within 3 s
    // One run of this timer covers connecting and negotiating together: open starts it and
    // becomeReady stops it.
    connect(&m_deadline, &QTimer::timeout, this, &TcpTransport::onDeadline);
    m_probation.setSingleShot(true);
    connect(&m_probation, &QTimer::timeout, this, [this] {
        if (!m_onProbation || m_failed || m_state != State::Ready)
            return;
        // The connection has lasted through its probation, so the flood is forgotten and the
        // onReady that becomeReady held back is called now.
        m_onProbation = false;
        m_floodedBefore = false;
        if (onReady)
            onReady();
    });
}

TcpTransport::~TcpTransport()
{
    if (m_socket) {
        // Disconnected first, because abort can emit signals whose handlers would call fail on an
        // object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool TcpTransport::open()
{
    // Resets what an earlier connection left behind, including a failure whose dropFailedPort is
    // still queued.
    close();
    if (m_host.isEmpty() || m_port == 0)
        return false;
    m_failure = Failure::None;
    m_refused.clear();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    connect(m_socket, &QTcpSocket::connected, this, &TcpTransport::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::onReadable);
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onSocketError(int(e)); });
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { fail(Failure::Dropped, QStringLiteral("the server closed the connection")); });
    // Set before connectToHost, since onConnected, onSocketError and onDeadline go by the state.
    m_state = State::Connecting;
    m_deadline.start(m_connectTimeoutMs);
    m_socket->connectToHost(m_host, m_port);
    return true;
}

// Ends the connection and resets what belongs to it. The line settings and m_floodedBefore are
// kept: the next connection sends the same settings and, after a flood, starts on probation.
void TcpTransport::close()
{
    m_deadline.stop();
    m_probation.stop();
    m_onProbation = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Not deleted at once, because close can be called from onInput or onReady while the
        // socket is still emitting the signal that led there.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_state = State::Closed;
    m_failed = false;
    m_input.clear();
    m_pending.clear();
    m_decoder.reset();
    m_weBinary = m_theyBinary = m_comPortAgreed = m_settingsSent = false;
    m_unconfirmed = 0;
    m_gathering = false;
    m_gathered.clear();
    std::memset(m_refusedOptions, 0, sizeof m_refusedOptions);
    m_askedAgain = 0;
}

bool TcpTransport::isOpen() const
{
    // True from open on, also while the connection is still being made or negotiated. A failure
    // makes it false at once, before the socket is closed.
    return m_state != State::Closed && !m_failed;
}

// Settings given before the server has agreed to the option are kept, and handle sends them when
// it agrees. A raw connection stores them without sending anything.
void TcpTransport::configure(const LineSettings &settings)
{
    m_settings = settings;
    m_haveSettings = true;
    if (rfc2217() && m_comPortAgreed && isOpen())
        sendComPortSettings();
}

bool TcpTransport::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (m_state != State::Ready) {
        // Kept unescaped: whether our direction is binary may be settled only during negotiation,
        // so becomeReady escapes these bytes when it sends them.
        m_pending += bytes;
        return true;
    }
    sendRaw(rfc2217() ? telnet::escape(bytes, m_weBinary) : bytes);
    return true;
}

qint64 TcpTransport::bytesWaiting()
{
    if (!isOpen())
        return -1;
    pull();
    // Asked again because pull itself may find a failure, such as too much input.
    return isOpen() ? m_input.size() : -1;
}

QByteArray TcpTransport::readAll()
{
    if (!isOpen())
        return {};
    pull();
    QByteArray all;
    all.swap(m_input);
    return all;
}

bool TcpTransport::discardInput()
{
    if (!isOpen())
        return false;
    // Takes in what the socket has buffered, so that it is dropped too instead of turning up in
    // the next read.
    pull();
    m_input.clear();
    if (rfc2217() && m_state == State::Ready)
        sendRaw(
            telnet::subnegotiation(telnet::kComPortOption, QByteArray{} + char(kPurgeData) + char(kPurgeReceived)));
    return true;
}

bool TcpTransport::discardOutput()
{
    if (!isOpen())
        return false;
    // Bytes already handed to the socket are not taken back; those the server still holds for the
    // line are purged by the command below.
    m_pending.clear();
    if (rfc2217() && m_state == State::Ready)
        sendRaw(telnet::subnegotiation(telnet::kComPortOption, QByteArray{} + char(kPurgeData) + char(kPurgeToSend)));
    return true;
}

void TcpTransport::onConnected()
{
    if (m_state != State::Connecting || m_failed)
        return;
    // Requests are eight bytes: they go out at once, not gathered.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Lets the system notice a peer that vanished without closing, even when nothing is being
    // sent.
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    if (!rfc2217()) {
        becomeReady();
        return;
    }
    m_state = State::Negotiating;
    using namespace telnet;
    // Binary mode and suppressed go-ahead are asked for in both directions, as telnet settles each
    // direction separately. Only the COM-PORT-OPTION is required: a refusal of the others does not
    // fail the connection.
    sendRaw(command(WILL, kComPortOption) + command(WILL, kBinary) + command(DO, kBinary)
            + command(WILL, kSuppressGoAhead) + command(DO, kSuppressGoAhead));
}

void TcpTransport::onSocketError(int error)
{
    if (m_state == State::Closed || m_failed)
        return;
    const QString text = m_socket ? m_socket->errorString() : QString();
    // The kinds below tell why no connection came about. Once connected, an error of any kind
    // means the line was lost.
    if (m_state != State::Connecting) {
        fail(Failure::Dropped, text);
        return;
    }
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(Failure::Refused, text);
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(Failure::HostNotFound, text);
        return;
    case QAbstractSocket::NetworkError:
        fail(Failure::NoRoute, text);
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(Failure::TimedOut, text);
        return;
    default:
        fail(Failure::Error, text);
        return;
    }
}

// A raw connection skips Negotiating, so it can time out only while connecting. In Negotiating,
// m_comPortAgreed tells a server that never took up the option from one that did but left a
// setting unconfirmed.
void TcpTransport::onDeadline()
{
    if (m_state == State::Connecting)
        fail(Failure::TimedOut, QStringLiteral("no connection within %1 ms").arg(m_connectTimeoutMs));
    else if (m_state == State::Negotiating && !m_comPortAgreed)
        fail(Failure::NotRfc2217, QStringLiteral("the server did not agree to the COM-PORT-OPTION"));
    else if (m_state == State::Negotiating) {
        m_refused = QStringLiteral("no confirmation of the line settings");
        fail(Failure::SettingRefused, QStringLiteral("the server did not confirm the line settings"));
    }
}

void TcpTransport::fail(Failure failure, const QString &reason)
{
    // The first failure wins: a socket that reports an error and then its disconnection is
    // reported once, with the error's text.
    if (m_state == State::Closed || m_failed)
        return;
    m_failed = true;
    m_failure = failure;
    m_failReason = reason;
    m_deadline.stop();
    // Closing waits for the event loop, because fail is reached from the socket's signals and from
    // inside pull, whose callers still use the members that close resets.
    QTimer::singleShot(0, this, &TcpTransport::dropFailedPort);
}

void TcpTransport::dropFailedPort()
{
    // A close or a new open since the failure has cleared the flag, and the queued call then has
    // nothing to report.
    if (!m_failed)
        return;
    const Failure failure = m_failure;
    const QString refused = m_refused;
    close();
    m_failure = failure;
    m_refused = refused;
    // Called last, with the state already Closed, so the handler can call open again straight
    // away.
    if (onFailed)
        onFailed(m_failReason);
}

void TcpTransport::onReadable()
{
    const qint64 before = m_input.size();
    pull();
    // Bytes that were all telnet negotiation leave m_input as it was, and nobody is told. Reads
    // made through bytesWaiting or readAll do not call onInput either.
    if (m_input.size() > before && onInput)
        onInput();
}

void TcpTransport::pull()
{
    // A socket with a bounded buffer says readyRead once per fill; what is
    // left in the kernel comes with the next call. Each pass takes at most
    // the buffer's worth, so a flood is seen after a few passes.
    if (!m_socket || m_failed)
        return;
    const QByteArray in = m_socket->read(kSocketBufferBytes);
    if (in.isEmpty())
        return;
    if (!rfc2217()) {
        m_input += in;
    } else {
        QList<telnet::Event> events;
        // Data bytes are appended to m_input, while commands and subnegotiations come back as
        // events to be handled below.
        m_decoder.feed(in, m_input, events);
        // Answers to the events of one pass are collected and leave in a single write, in order.
        m_gathering = true;
        for (const telnet::Event &e : std::as_const(events)) {
            handle(e);
            if (m_failed)
                break;
        }
        m_gathering = false;
        flushGathered();
        if (m_failed)
            return;
        if (m_decoder.subnegotiationRun() > kMaxSubnegotiationRun) {
            // Kept across close, so the next connection has to last through its probation before
            // onReady is called.
            m_floodedBefore = true;
            fail(Failure::Dropped,
                 QStringLiteral("the server sent a subnegotiation of more than %1 bytes").arg(kMaxSubnegotiationRun));
            return;
        }
    }
    if (m_input.size() > kMaxInputBytes) {
        m_input.clear();
        m_input.squeeze();
        m_floodedBefore = true;
        fail(Failure::Dropped, QStringLiteral("the server sent more than %1 bytes unasked").arg(kMaxInputBytes));
    }
}

void TcpTransport::refuseOnce(quint8 verb, quint8 option)
{
    // RFC 1143: an option we do not do stays off; the refusal is said once,
    // and a peer that asks again (or a storm of asking) gets no answer.
    const int which = verb == telnet::WONT ? 0 : 1;
    // One bit for each option, in separate sets for WONT and DONT: option 31 is bit 7 of byte 3.
    // The record lasts for one connection, as close clears it.
    quint8 &bits = m_refusedOptions[which][option / 8];
    const quint8 bit = quint8(1u << (option % 8));
    if (bits & bit) {
        // Asked again after the refusal: a server in a loop, or a storm.
        if (++m_askedAgain > kMaxAskedAgain) {
            m_floodedBefore = true;
            fail(Failure::Dropped,
                 QStringLiteral("the server asked for refused options more than %1 times").arg(kMaxAskedAgain));
        }
        return;
    }
    bits |= bit;
    sendRaw(telnet::command(verb, option));
}

void TcpTransport::handle(const telnet::Event &e)
{
    using namespace telnet;
    using T = Event::Type;
    switch (e.type) {
    case T::Do:
        if (e.option == kComPortOption) {
            // A repeated DO is ignored, so a server that keeps sending it does not make us send
            // the settings again and again.
            if (!m_comPortAgreed) {
                m_comPortAgreed = true;
                // With settings the connection becomes ready once they are confirmed. Without any
                // there is nothing to wait for, and a later configure sends them.
                if (m_haveSettings)
                    sendComPortSettings();
                else if (m_state == State::Negotiating)
                    becomeReady();
            }
        } else if (e.option == kBinary) {
            // Answers the WILL sent in onConnected, so no reply is due; replying to an answer
            // could start a loop.
            m_weBinary = true;
        } else if (e.option != kSuppressGoAhead) {
            refuseOnce(WONT, e.option);
        }
        return;
    case T::Dont:
        if (e.option == kComPortOption) {
            // Without the option the line settings cannot be set on the server, so this ends the
            // connection whether it comes during negotiation or later.
            m_comPortAgreed = false;
            fail(Failure::NotRfc2217, QStringLiteral("the server refused the COM-PORT-OPTION"));
        } else if (e.option == kBinary) {
            m_weBinary = false;
        }
        return;
    case T::Will:
        if (e.option == kBinary) {
            m_theyBinary = true;
            m_decoder.setBinary(true);
        } else if (e.option != kSuppressGoAhead) {
            // Echo above all: an echo of our own requests would read as a reply.
            refuseOnce(DONT, e.option);
        }
        return;
    case T::Wont:
        if (e.option == kBinary) {
            m_theyBinary = false;
            m_decoder.setBinary(false);
        }
        return;
    case T::Sub:
        if (e.option == kComPortOption && !e.payload.isEmpty()) {
            const quint8 cmd = quint8(e.payload.at(0));
            // Lets through answers 101 to 104, which confirm baud rate, data size, parity and stop
            // size: 101 less 100 is kSetBaudRate. The rest of the payload is the value the server
            // set.
            if (cmd > kServerOffset && cmd <= kServerOffset + kSetStopSize)
                confirmSetting(quint8(cmd - kServerOffset), e.payload.mid(1));
            // Line and modem state notices, flow control and purge
            // confirmations change nothing here.
        }
        return;
    }
}

void TcpTransport::sendComPortSettings()
{
    using namespace telnet;
    const auto sub = [](quint8 cmd, const QByteArray &value) {
        return subnegotiation(kComPortOption, QByteArray{} + char(cmd) + value);
    };
    QByteArray out;
    out += sub(kSetBaudRate, bigEndian32(quint32(m_settings.baud)));
    out += sub(kSetDataSize, QByteArray(1, char(m_settings.dataBits)));
    out += sub(kSetParity, QByteArray(1, char(parityCode(m_settings.parity))));
    out += sub(kSetStopSize, QByteArray(1, char(stopCode(m_settings.stopBitsTimesTwo))));
    out += sub(kSetControl, QByteArray(1, char(kNoFlowControl)));
    // Bits 1 to 4, together 30. Flow control is left out, so a server that does not confirm it
    // cannot hold up the connection.
    m_unconfirmed = (1 << kSetBaudRate) | (1 << kSetDataSize) | (1 << kSetParity) | (1 << kSetStopSize);
    m_settingsSent = true;
    sendRaw(out);
}

void TcpTransport::confirmSetting(quint8 command, const QByteArray &value)
{
    // An answer to a setting not asked for, or one already confirmed, is ignored.
    if (!m_settingsSent || !(m_unconfirmed & (1 << command)))
        return;
    QString asked;
    QString set;
    switch (command) {
    case kSetBaudRate: {
        // An answer of the wrong length confirms nothing: its bit stays set, and during
        // negotiation the deadline then ends the wait.
        if (value.size() != 4)
            return;
        // The casts to quint8 matter where char is signed: the last byte of 9600 is 0x80, which
        // would otherwise widen to 0xFFFFFF80 and spoil the upper bytes.
        const quint32 got = (quint32(quint8(value[0])) << 24) | (quint32(quint8(value[1])) << 16)
                            | (quint32(quint8(value[2])) << 8) | quint32(quint8(value[3]));
        if (got != quint32(m_settings.baud)) {
            asked = QStringLiteral("baud rate %1").arg(m_settings.baud);
            set = QString::number(got);
        }
        break;
    }
    case kSetDataSize:
        if (value.size() != 1)
            return;
        if (quint8(value[0]) != m_settings.dataBits) {
            asked = QStringLiteral("data bits %1").arg(m_settings.dataBits);
            set = QString::number(quint8(value[0]));
        }
        break;
    case kSetParity:
        if (value.size() != 1)
            return;
        if (quint8(value[0]) != parityCode(m_settings.parity)) {
            asked = QStringLiteral("parity %1").arg(parityName(parityCode(m_settings.parity)));
            set = parityName(quint8(value[0]));
        }
        break;
    case kSetStopSize:
        if (value.size() != 1)
            return;
        if (quint8(value[0]) != stopCode(m_settings.stopBitsTimesTwo)) {
            asked = QStringLiteral("stop bits %1").arg(stopName(stopCode(m_settings.stopBitsTimesTwo)));
            set = stopName(quint8(value[0]));
        }
        break;
    default:
        return;
    }
    // The server answers with the value in force, so a different one means ours was not taken.
    // Asked for 9600 and answered 19200, the text is "baud rate 9600 (the server set 19200)".
    if (!asked.isEmpty()) {
        m_refused = QStringLiteral("%1 (the server set %2)").arg(asked, set);
        fail(Failure::SettingRefused, QStringLiteral("the server refused %1").arg(m_refused));
        return;
    }
    m_unconfirmed &= ~(1 << command);
    // The state test keeps settings confirmed after a later configure from running becomeReady a
    // second time.
    if (m_unconfirmed == 0 && m_state == State::Negotiating)
        becomeReady();
}

void TcpTransport::becomeReady()
{
    // The state changes and the waiting bytes go out before onReady is called, so what a handler
    // writes follows them on the line.
    m_state = State::Ready;
    m_deadline.stop();
    if (!m_pending.isEmpty()) {
        const QByteArray pending = std::exchange(m_pending, {});
        sendRaw(rfc2217() ? telnet::escape(pending, m_weBinary) : pending);
    }
    if (m_floodedBefore) {
        // The connection already carries data in both directions; only the onReady call waits
        // until m_probation runs out.
        m_onProbation = true;
        m_probation.start(kProbationMs);
        return;
    }
    if (onReady)
        onReady();
}

void TcpTransport::sendRaw(const QByteArray &bytes)
{
    if (!m_socket)
        return;
    if (m_gathering) {
        m_gathered += bytes;
        return;
    }
    m_socket->write(bytes);
    // Hands the bytes to the system now instead of on a later turn of the event loop.
    m_socket->flush();
}

void TcpTransport::flushGathered()
{
    if (m_gathered.isEmpty())
        return;
    const QByteArray out = std::exchange(m_gathered, {});
    // m_gathering must be false by now, or sendRaw would put the bytes back into m_gathered.
    sendRaw(out);
}
