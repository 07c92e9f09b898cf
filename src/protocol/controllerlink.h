#pragma once

#include "datamap.h"
#include "requestframe.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class SerialPort;

// The conversation with the controller: one set of request fields and CRC
// register, one reply timer and its flags, one port, shared by every exchange
// of the tool. All of it runs on the user-interface thread; a wait handles
// events (so the window stays live and other handlers may run nested) until
// the reply timer has ticked.
class ControllerLink : public QObject
{
    Q_OBJECT
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds kEchoWindow{500};

    explicit ControllerLink(SerialPort &port, QObject *parent = nullptr);

    SerialPort &port() { return m_port; }

    // Request fields and CRC register of the last request built.
    quint8 Address = 0;
    quint8 Function = 0;
    quint8 NumberHigh = 0;
    quint8 NumberLow = 0;
    quint8 ValueHigh = 0;
    quint8 ValueLow = 0;
    quint8 Vh = 0xFF;
    quint8 Vl = 0xFF;

    // False while a reply window is open; set True only by the tick of Rxd_Timer.
    bool TimeoutElapsed = true;
    // Outcome of the last Send_Sub: True only when the echo equalled the request.
    bool ExchangeConfirmed = false;

    QTimer &Rxd_Timer() { return m_rxdTimer; }

    // --- waits -------------------------------------------------------------
    // Stops Rxd_Timer, starts it with `window` and clears TimeoutElapsed.
    void startWindow(milliseconds window);
    // Handles events until TimeoutElapsed is set. Blocks in the event
    // dispatcher rather than spinning.
    void waitWindow();
    // A timed pause: startWindow then waitWindow.
    void pause(milliseconds window);

    // --- steps of a block read ----------------------------------------------
    // Fields 1, 3, 0, block and the CRC over 1, 3, 0, block, 0, 0.
    void setReadRequest(quint8 block);
    // Stops Rxd_Timer, discards the input and handles pending events once.
    // No exchange can start during that single pass. False when the port
    // failed or is not open.
    bool stopDiscardAndPass();
    // Writes the eight bytes of the current fields with Vh, Vl as they stand.
    // For a block read the value bytes are 0.
    bool writeRequest();
    // setReadRequest + stopDiscardAndPass + writeRequest.
    bool sendBlockRead(quint8 block);

    enum class Reply { None, BadCrc, Good, PortFailed };
    // The end of a read: when exactly `length` bytes are waiting they are read
    // into `bytes` and their CRC is tested. Any other count is no reply.
    Reply takeReply(int length, QByteArray &bytes);

    // A whole block read without lamps: send, wait out the window, take the
    // reply. Returns the good reply or an empty array.
    QByteArray ReadBlock(const datamap::BlockInfo &block);

    // --- writes ---------------------------------------------------------------
    // Sends the request the six fields describe and waits up to 500 ms for
    // its echo. Always returns true; the outcome is in ExchangeConfirmed.
    bool Send_Sub();

    // Writes a register: the value from the text, three attempts, then the
    // retry prompt. True when the controller confirmed the write.
    bool Send_Com_String(const QString &Str1, quint16 Addressed);

    enum class WriteFailure { None, Cancelled, PortNotOpen, ValueOutOfRange, Busy };
    // Why the last Send_Com_String returned false.
    WriteFailure lastWriteFailure() const { return m_lastWriteFailure; }

    // Asked after every three failed attempts of a register write. Returns
    // true for Retry, false for Cancel. Without a prompt a write gives up.
    std::function<bool()> writeFailPrompt;

    // True inside the single event pass before a request is written; no
    // exchange may start then.
    bool inSendPass() const { return m_inSendPass; }

    // A user operation (parameter read or write, correction writes) marks
    // itself while it runs, so that the poll does not interleave with it.
    class Operation
    {
    public:
        explicit Operation(ControllerLink &link) : m_link(link) { ++m_link.m_operations; }
        ~Operation() { --m_link.m_operations; }
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        ControllerLink &m_link;
    };
    bool operationInProgress() const { return m_operations > 0; }

    // The eight bytes last written (for tests and traces).
    QByteArray lastRequest() const { return m_lastRequest; }

signals:
    // A request went out on the port.
    void requestWritten(const QByteArray &bytes);

private:
    RequestFrame fields() const;
    void computeRequestCrc();
    QByteArray assembleRequest() const;
    void onRxdTick();

    SerialPort &m_port;
    QTimer m_rxdTimer;
    bool m_inSendPass = false;
    int m_operations = 0;
    WriteFailure m_lastWriteFailure = WriteFailure::None;
    QByteArray m_lastRequest;
};
