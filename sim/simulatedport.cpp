// SPDX-License-Identifier: MIT
#include "simulatedport.h"

#include "controllermodel.h"
#include "frameassembler.h"
#include "linetiming.h"
#include "pacedline.h"

namespace {

// Joins two paced lines, a frame assembler and a controller model into a serial port that lives in
// one process. Written bytes travel over m_toController to the assembler, whose complete requests
// reach onRequest; the model's reply then travels over m_toTool into m_input, where ReadAll picks
// it up. One clock times the lines and the log: nanoseconds on the way, milliseconds in the log
// entries and signals. m_open is 0 for a closed port, and m_unplugged makes Open fail until
// replug.
qint64 toMs(qint64 ns)
{
    // Integer division drops the remainder: 1999999 ns becomes 1 ms.
    return ns / 1000000;
}

} // namespace

SimulatedPort::SimulatedPort(QObject *parent)
    : SerialPort(parent)
    , m_model(new ControllerModel(this))
{
    init();
}

SimulatedPort::SimulatedPort(ControllerModel *model, QObject *parent)
    : SerialPort(parent)
    , m_model(model)
{
    // A null model is replaced by one that the port owns and deletes as its child; a model passed
    // in keeps its owner.
    if (!m_model)
        m_model = new ControllerModel(this);
    init();
}

SimulatedPort::~SimulatedPort() = default;

void SimulatedPort::init()
{
    // Must come before any use of the clock: the elapsed time of a QElapsedTimer that was not
    // started is undefined.
    m_clock.start();
    m_toController = new PacedLine(m_clock, this);
    m_toTool = new PacedLine(m_clock, this);
    m_assembler = new FrameAssembler(m_clock, this);

    connect(m_toController, &PacedLine::delivered, m_assembler, &FrameAssembler::feed);
    connect(m_assembler, &FrameAssembler::requestAssembled, this, &SimulatedPort::onRequest);
    connect(m_assembler, &FrameAssembler::fragmentDropped, this,
            [this](const QByteArray &bytes, qint64 first, qint64 last) {
                m_fragments.append({bytes, toMs(first), toMs(last)});
            });
    connect(m_toTool, &PacedLine::delivered, this, [this](const QByteArray &bytes) { onReplyBytes(bytes); });
    connect(m_toTool, &PacedLine::frameSent, this, [this](const QByteArray &frame, qint64 first, qint64 last) {
        // Logged before the signal goes out, so a slot on replySent already finds the frame in
        // replies(). onRequest keeps the same order.
        m_replies.append({frame, toMs(first), toMs(last)});
        emit replySent(frame, toMs(last));
    });
}

void SimulatedPort::onRequest(const QByteArray &request, qint64 firstNs, qint64 lastNs)
{
    m_requests.append({request, toMs(firstNs), toMs(lastNs)});
    emit requestReceived(request, toMs(lastNs));
    const ControllerModel::Reply reply = m_model->handleRequest(request);
    // The model can answer by taking the line away. The request stays in the log, but no reply is
    // sent.
    if (reply.lineGone) {
        unplug();
        return;
    }
    // The bytes of the request came at the line rate already; the answer
    // follows the last of them.
    m_toTool->sendReply(reply, lastNs, m_fast);
}

void SimulatedPort::onReplyBytes(const QByteArray &bytes)
{
    // Nobody listens on a closed port.
    if (m_open == 0)
        return;
    m_input.append(bytes);
    emit bytesArrived();
}

bool SimulatedPort::Open(int n)
{
    // Runs before the checks, so a refused Open also leaves the port closed: with port 1 open and
    // only port 1 present, Open(5) returns false and port 1 is no longer open.
    Close();
    if (n < kFirstPort || n > kLastPort || !m_present.contains(n) || m_inUse.contains(n) || m_unplugged)
        return false;
    m_open = n;
    m_input.clear();
    // A freshly opened port runs 9600 8N1 until configured; the controller
    // reads that well enough.
    m_settings.clear();
    m_lineMatches = true;
    return true;
}

void SimulatedPort::Close()
{
    if (m_open == 0)
        return;
    m_open = 0;
    m_input.clear();
    // Only the way to the controller is cleared. A reply under way runs on and is logged, while
    // onReplyBytes drops its bytes as long as m_open is 0.
    m_toController->clear();
}

bool SimulatedPort::IsOpen() const
{
    return m_open != 0;
}

bool SimulatedPort::Configure(const QString &settings)
{
    LineSettings s;
    // Parsed into a local first: a refused text leaves the settings and m_lineMatches as they
    // were.
    if (!IsOpen() || !LineSettings::parse(settings, s))
        return false;
    m_settings = settings;
    m_lineMatches = s.baud == 9600 && s.parity == 'n' && s.dataBits == 8;
    return true;
}

// True means that the port took the bytes, not that the controller heard them.
bool SimulatedPort::Write(const QByteArray &bytes)
{
    if (!IsOpen())
        return false;
    // At another baud rate or frame format the controller makes nothing of
    // what it hears.
    if (!m_lineMatches)
        return true;
    const auto interval = m_fast ? std::chrono::nanoseconds{0} : linetiming::kByteTime;
    m_toController->send(bytes, m_clock.nsecsElapsed(), interval);
    return true;
}

qint64 SimulatedPort::BytesWaiting()
{
    // -1 tells a closed port from an open one with nothing to read, which gives 0.
    return IsOpen() ? m_input.size() : -1;
}

QByteArray SimulatedPort::ReadAll()
{
    if (!IsOpen())
        return {};
    QByteArray bytes;
    bytes.swap(m_input);
    return bytes;
}

bool SimulatedPort::DiscardInput()
{
    if (!IsOpen())
        return false;
    m_input.clear();
    return true;
}

bool SimulatedPort::DiscardOutput()
{
    if (!IsOpen())
        return false;
    // Bytes that the assembler has already been fed stay there; only unplug resets it.
    m_toController->clear();
    return true;
}

QString SimulatedPort::deviceName(int n) const
{
    return m_present.contains(n) ? m_deviceName + QString::number(n) : QString();
}

void SimulatedPort::setPresentPorts(const QList<int> &ports)
{
    // Open looks at this set, so taking the open port out of it does not close that port.
    m_present = QSet<int>(ports.begin(), ports.end());
}

void SimulatedPort::setPortsInUse(const QList<int> &ports)
{
    m_inUse = QSet<int>(ports.begin(), ports.end());
}

void SimulatedPort::unplug()
{
    if (m_unplugged)
        return;
    // Set even when no port is open, so that a later Open fails too. The early return above keeps
    // a second call from emitting failed again.
    m_unplugged = true;
    if (m_open == 0)
        return;
    // The port is closed before failed is emitted, so a slot sees IsOpen false and may call Close
    // without effect.
    m_open = 0;
    m_input.clear();
    m_toController->clear();
    // What was on its way to the controller is lost with the cable.
    m_assembler->reset();
    emit failed(QStringLiteral("The device was removed"));
}

void SimulatedPort::replug()
{
    m_unplugged = false;
}

qint64 SimulatedPort::outputPending()
{
    return m_open ? m_toController->pending() : 0;
}
