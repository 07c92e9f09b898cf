#include "controllerlink.h"

#include "crc.h"
#include "serialport.h"

#include <QCoreApplication>

ControllerLink::ControllerLink(SerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    // A coarse timer may fire 5% off; the reply windows must hold to the millisecond.
    m_rxdTimer.setTimerType(Qt::PreciseTimer);
    m_rxdTimer.setSingleShot(true);
    m_rxdTimer.setInterval(kEchoWindow);
    m_rxdTimer.setObjectName(QStringLiteral("Rxd_Timer"));
    connect(&m_rxdTimer, &QTimer::timeout, this, &ControllerLink::onRxdTick);
}

void ControllerLink::onRxdTick()
{
    m_rxdTimer.stop();
    TimeoutElapsed = true;
}

void ControllerLink::startWindow(milliseconds window)
{
    m_rxdTimer.stop();
    m_rxdTimer.setInterval(window);
    m_rxdTimer.start();
    TimeoutElapsed = false;
}

void ControllerLink::waitWindow()
{
    while (!TimeoutElapsed) {
        // Every wait needs its deadline armed, or the dispatcher would block
        // for ever. A nested exchange always leaves the timer running or the
        // flag set; this only guards against a window nobody will close.
        if (!m_rxdTimer.isActive()) {
            TimeoutElapsed = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void ControllerLink::pause(milliseconds window)
{
    startWindow(window);
    waitWindow();
}

RequestFrame ControllerLink::fields() const
{
    RequestFrame f;
    f.Address = Address;
    f.Function = Function;
    f.NumberHigh = NumberHigh;
    f.NumberLow = NumberLow;
    f.ValueHigh = ValueHigh;
    f.ValueLow = ValueLow;
    return f;
}

void ControllerLink::computeRequestCrc()
{
    // For a block read the value bytes count as 0 whatever the fields hold.
    const QByteArray bytes = fields().crcBytes();
    Vh = 0xFF;
    Vl = 0xFF;
    for (char b : bytes)
        crc::Calc_CRC(Vh, Vl, quint8(b));
}

QByteArray ControllerLink::assembleRequest() const
{
    // The fields as they stand now, with Vh and Vl as they stand now.
    QByteArray b = fields().crcBytes();
    b.append(char(Vh));
    b.append(char(Vl));
    return b;
}

void ControllerLink::setReadRequest(quint8 block)
{
    Address = 1;
    Function = RequestFrame::kReadBlock;
    NumberHigh = 0;
    NumberLow = block;
    computeRequestCrc();
}

bool ControllerLink::stopDiscardAndPass()
{
    m_rxdTimer.stop();
    if (!m_port.DiscardInput()) {
        TimeoutElapsed = true;
        return false;
    }
    // The single pass between building a request and writing it. A handler
    // run here could overwrite the shared fields, so user input waits for the
    // next turn of a wait and the exchanges refuse to start meanwhile.
    // A handler that does not ask the link first may still write the fields;
    // the request goes out as it was built.
    const RequestFrame built = fields();
    const quint8 vh = Vh;
    const quint8 vl = Vl;
    m_inSendPass = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_inSendPass = false;
    Address = built.Address;
    Function = built.Function;
    NumberHigh = built.NumberHigh;
    NumberLow = built.NumberLow;
    ValueHigh = built.ValueHigh;
    ValueLow = built.ValueLow;
    Vh = vh;
    Vl = vl;
    return true;
}

bool ControllerLink::writeRequest()
{
    const QByteArray bytes = assembleRequest();
    if (!m_port.Write(bytes)) {
        TimeoutElapsed = true;
        return false;
    }
    m_lastRequest = bytes;
    emit requestWritten(bytes);
    return true;
}

bool ControllerLink::sendBlockRead(quint8 block)
{
    if (m_inSendPass || !m_port.IsOpen())
        return false;
    setReadRequest(block);
    return stopDiscardAndPass() && writeRequest();
}

ControllerLink::Reply ControllerLink::takeReply(int length, QByteArray &bytes)
{
    bytes.clear();
    const qint64 waiting = m_port.BytesWaiting();
    if (waiting < 0)
        return Reply::PortFailed;
    if (waiting != length)
        return Reply::None;
    bytes = m_port.ReadAll();
    if (bytes.size() != length) {
        bytes.clear();
        return Reply::None;
    }
    return crc::replyGood(bytes) ? Reply::Good : Reply::BadCrc;
}

QByteArray ControllerLink::ReadBlock(const datamap::BlockInfo &block)
{
    if (!sendBlockRead(block.number))
        return {};
    startWindow(block.window);
    waitWindow();
    QByteArray reply;
    return takeReply(block.replyLength, reply) == Reply::Good ? reply : QByteArray();
}

bool ControllerLink::Send_Sub()
{
    if (m_inSendPass || !m_port.IsOpen())
        return true; // ExchangeConfirmed keeps the False the caller set

    // The outcome of this exchange alone: an exchange run nested in the wait
    // below sets the shared flag for its own echo, which says nothing of ours.
    bool confirmed = false;
    const auto done = [&] {
        ExchangeConfirmed = confirmed;
        return true;
    };
    computeRequestCrc();
    if (!stopDiscardAndPass())
        return done();
    const QByteArray sent = assembleRequest();
    if (!m_port.Write(sent)) {
        TimeoutElapsed = true;
        return done();
    }
    m_lastRequest = sent;
    emit requestWritten(sent);

    startWindow(kEchoWindow);
    while (!TimeoutElapsed) {
        const qint64 waiting = m_port.BytesWaiting();
        if (waiting < 0)
            return done(); // the port failed during the wait
        if (waiting == RequestFrame::kSize) {
            const QByteArray echo = m_port.ReadAll();
            for (int i = 0; i < RequestFrame::kSize; ++i) {
                if (i >= echo.size() || echo[i] != sent[i])
                    return done(); // fails at once; Rxd_Timer keeps running
            }
            confirmed = true;
            break;
        }
        if (!m_rxdTimer.isActive()) {
            TimeoutElapsed = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_port.ReadAll();
    return done();
}

bool ControllerLink::Send_Com_String(const QString &Str1, quint16 Addressed)
{
    m_lastWriteFailure = WriteFailure::None;
    if (m_inSendPass) {
        m_lastWriteFailure = WriteFailure::Busy;
        return false;
    }
    const auto value = datamap::registerValueFromText(Str1);
    if (!value) {
        m_lastWriteFailure = WriteFailure::ValueOutOfRange;
        return false;
    }
    Address = 0;
    Function = RequestFrame::kWriteRegister;
    NumberHigh = quint8(Addressed / 256);
    NumberLow = quint8(Addressed % 256);
    ValueHigh = quint8(*value / 256);
    ValueLow = quint8(*value % 256);

    // The fields are set once; every attempt recomputes the CRC from them.
    const quint8 fields[6] = {Address, Function, NumberHigh, NumberLow, ValueHigh, ValueLow};
    for (;;) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!m_port.IsOpen()) {
                m_lastWriteFailure = WriteFailure::PortNotOpen;
                return false;
            }
            // A nested exchange run during the previous wait may have changed
            // the shared fields; this write's own request goes out again.
            Address = fields[0];
            Function = fields[1];
            NumberHigh = fields[2];
            NumberLow = fields[3];
            ValueHigh = fields[4];
            ValueLow = fields[5];
            m_port.DiscardInput();
            ExchangeConfirmed = false;
            if (Send_Sub() && ExchangeConfirmed)
                return true;
        }
        if (!m_port.IsOpen()) {
            m_lastWriteFailure = WriteFailure::PortNotOpen;
            return false;
        }
        if (!writeFailPrompt || !writeFailPrompt()) {
            m_port.DiscardInput();
            m_lastWriteFailure = WriteFailure::Cancelled;
            return false;
        }
    }
}
