#include "pollcycle.h"

#include "controllerlink.h"
#include "datamap.h"
#include "lamp.h"
#include "serialport.h"
#include "testscreen.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {
const QColor kLampOn{0, 255, 0};
const QColor kLampOff{255, 255, 255};
} // namespace

PollCycle::PollCycle(ControllerLink &link, TestScreen &screen, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_screen(screen)
{
    m_timer.setObjectName(QStringLiteral("Graph_Sample_Timer"));
    m_timer.setInterval(1000);
    // A coarse timer may come 5 % early or late; the poll keeps to its second.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollCycle::onTimer);

    m_txd = screen.TXD_Lamp();
    m_rxd = screen.RXD_Lamp();
    for (int i = 0; i < 8; ++i)
        m_voltages[i] = screen.voltageLabel(i);
    m_delays = {screen.Normal1_Delay(), screen.Normal2_Delay(), screen.Start_Delay()};
    for (int i = 0; i < 6; ++i)
        m_corrections[i] = screen.correctionBox(i);
    m_version = screen.Label68();
}

void PollCycle::start()
{
    m_timer.setInterval(1000);
    m_timer.start();
}

void PollCycle::stop()
{
    m_timer.stop();
}

void PollCycle::setLamp(Lamp *lamp, bool green)
{
    lamp->setColor(green ? kLampOn : kLampOff);
}

void PollCycle::onTimer()
{
    // Ticks never overlap. Nor does a tick start while a parameter or
    // correction write is under way, or in the instant before a request is
    // written: it would only spoil that exchange. The next expiry tries again.
    if (m_tickRunning || m_link.inSendPass() || m_link.operationInProgress())
        return;
    tick();
}

void PollCycle::tick()
{
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    // Any failure (no port, a port error, a field that overflows) ends the
    // tick at the point where it happens; what was shown before stays.
    [this] {
        if (!readExchange(datamap::kMeasurementBlock))
            return;
        if (!readExchange(datamap::kDelayBlock))
            return;
        if (CorrectionsLoaded == 0 && !readExchange(datamap::kCorrectionBlock))
            return;
        if (!statusExchange())
            return;
        m_link.pause(std::chrono::milliseconds{200});
        setLamp(m_rxd, false);
    }();
    m_tickRunning = false;
    emit tickFinished();
}

ControllerLink::Reply PollCycle::takeReply(int length, QByteArray &reply)
{
    // A reply of the right length lights the receive lamp, whatever its CRC.
    const ControllerLink::Reply result = m_link.takeReply(length, reply);
    if (result == ControllerLink::Reply::Good || result == ControllerLink::Reply::BadCrc)
        setLamp(m_rxd, true);
    return result;
}

bool PollCycle::readExchange(const datamap::BlockInfo &block)
{
    using namespace datamap;
    SerialPort &port = m_link.port();
    if (block.number == kCorrectionBlock.number && !port.DiscardInput()) {
        setLamp(m_rxd, false);
        setLamp(m_txd, false);
        return false;
    }
    setLamp(m_rxd, false);
    setLamp(m_txd, false);
    m_link.setReadRequest(block.number);
    if (!m_link.stopDiscardAndPass() || !m_link.writeRequest())
        return false;
    setLamp(m_txd, true);
    setLamp(m_rxd, false);
    m_link.startWindow(block.window);
    m_link.waitWindow();
    setLamp(m_txd, false);

    QByteArray reply;
    const ControllerLink::Reply result = takeReply(block.replyLength, reply);
    if (result != ControllerLink::Reply::Good)
        return result != ControllerLink::Reply::PortFailed;

    if (block.number == kMeasurementBlock.number) {
        const MeasurementBlock m = decodeMeasurement(reply);
        for (int i = 0; i < m.decoded; ++i)
            m_voltages[i]->setText(QString::number(m.value[i]));
        return m.decoded == MeasurementBlock::FieldCount;
    }
    if (block.number == kDelayBlock.number) {
        const DelayBlock d = decodeDelay(reply);
        m_delays[0]->setText(QString::number(d.Normal1Delay));
        m_delays[1]->setText(QString::number(d.Normal2Delay));
        m_delays[2]->setText(QString::number(d.StartDelay));
        return true;
    }
    // Correction block: marked loaded first, so a value that overflows
    // leaves the boxes after it alone until the next correction write.
    CorrectionsLoaded = 1;
    const CorrectionBlock c = decodeCorrection(reply);
    for (int i = 0; i < c.decoded; ++i)
        m_corrections[i]->setText(QString::number(c.value[i]));
    return c.decoded == CorrectionBlock::FieldCount;
}

bool PollCycle::statusExchange()
{
    using namespace datamap;
    SerialPort &port = m_link.port();
    if (!port.DiscardInput())
        return false;
    m_link.setReadRequest(kStatusBlock.number);
    if (!m_link.stopDiscardAndPass())
        return false;
    m_link.startWindow(kStatusBlock.window);
    setLamp(m_txd, true);
    if (!m_link.writeRequest())
        return false;
    m_link.waitWindow();
    setLamp(m_rxd, false);
    setLamp(m_txd, false);

    QByteArray reply;
    const ControllerLink::Reply result = takeReply(kStatusBlock.replyLength, reply);
    if (result != ControllerLink::Reply::Good)
        return result != ControllerLink::Reply::PortFailed;
    const StatusBlock s = decodeStatus(reply);
    m_screen.ShowStatusLamps(s);
    // Tenths of a version, in the shortest form: 12 shows 1.2, 10 shows 1.
    m_version->setText(QLocale::system().toString(s.SoftwareVersion / 10.0, 'g', QLocale::FloatingPointShortest));
    return true;
}
