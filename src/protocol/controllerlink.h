// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"
#include "lineevent.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class SerialPort;

// The conversation with the controller. Callers ask for whole exchanges (a
// block read, a coil command, a register write, a timed pause) and get an
// outcome back; the request bytes, the reply timer and its flag, and the
// port's input stay in here.
//
// Everything runs on the user-interface thread. A wait handles events, so the
// window stays live and other handlers may run nested inside it; which
// exchange may start while another one is under way is decided by one table
// (admission()).
class ControllerLink : public QObject
{
    Q_OBJECT
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds kEchoWindow{500};

    enum class Outcome {
        Good,       // good reply, confirmed echo, pause waited out
        NoReply,    // no reply (or echo) of the expected length in the window
        BadCrc,     // a reply of the right length whose CRC does not hold
        WrongEcho,  // an echo of eight bytes that differs from the request
        PortFailed, // the port failed during the exchange
        NotOpen,    // no port is open
        Busy,       // refused: another exchange may not be joined now
        Cancelled,  // the user gave up a write, or the link was aborted
        OutOfRange, // the value of a register write lies outside 0..32767
    };

    // What the link is doing, seen from the innermost exchange under way.
    enum class State { Closed, Idle, SendPass, AwaitingReply, AwaitingEcho, Pausing, Prompting };
    enum class Exchange { BlockRead, CoilCommand, RegisterWrite, Pause, EchoRest, DiscardOutput };
    enum class Admission { Start, Nest, Refuse };

    // Which exchange may start while others are under way: `running` lists
    // the exchanges under way with their states, outermost first (empty when
    // the link is idle). The one table of the link's rules.
    struct Running
    {
        Exchange exchange;
        State state;
        int expecting = 0; // bytes of the answer its request asks for (reply or echo)
    };
    static Admission admission(const std::vector<Running> &running, bool portOpen, Exchange next);

    // The two ways the poll's reads differ from a plain block read.
    struct ReadOptions
    {
        // The correction and status reads of a tick discard the input once
        // more before anything else, since they follow a read whose reply may
        // still be coming in.
        bool discardFirst = false;
        // The status read arms its 200 ms window before its request goes
        // out, so the window counts from just before the write.
        bool windowBeforeWrite = false;
        // A diagnosis of the line looks closer: whatever came in the window
        // when it was no reply of the block's length is taken off the line
        // and reported with the reply event (and in `received`). The window
        // is the same.
        bool observe = false;
    };
    struct Read
    {
        Outcome outcome = Outcome::NoReply;
        QByteArray reply; // the whole reply when outcome is Good
        // With `observe`: every byte that came in the window (the reply, or
        // what came instead). The milliseconds from the request to the
        // moment the block's length was in (-1: it never was), as the reply
        // event's sinceRequestMs gives them for a reply of that length.
        QByteArray received;
        qint64 completeMs = -1;
    };

    explicit ControllerLink(SerialPort &port, QObject *parent = nullptr);

    // Sends the read request of the block and waits out its whole reply
    // window; only a reply of exactly the block's length with a good CRC is
    // a reply.
    Read readBlock(const datamap::BlockInfo &block, ReadOptions options);
    Read readBlock(const datamap::BlockInfo &block) { return readBlock(block, ReadOptions()); }
    // One attempt of a coil command (value 0x0001), after one event pass:
    // Good when the echo equalled the request.
    Outcome sendCoil(quint16 coil);
    // Writes a register: the value from the text (the leading number, a half
    // rounded to the even neighbour), series of three attempts, and after
    // each failed series the retry prompt. Good when the controller confirmed.
    Outcome writeRegister(const QString &text, quint16 reg);
    // A timed pause on the reply timer.
    Outcome pause(milliseconds length);
    // Waits out what is left of the last echo window (a confirmed write ends
    // its attempt early while its window goes on).
    Outcome finishEchoWindow();
    // Drops what the port still holds unsent, once the request that is going
    // out has left: a request is never cut.
    Outcome discardOutput();
    // Returns once the last request has left the port, for a close.
    void waitForOutput();
    // Makes every wait return at once and refuses every exchange from then
    // on. For the end of the program.
    void abort();

    State state() const;
    // Whether an exchange of this kind would start (or nest) now.
    bool admits(Exchange next) const;
    // A register write would be refused now although a port is open: one
    // runs or asks to retry. A click that would start one is let go.
    bool registerWriteRefused() const { return state() != State::Closed && !admits(Exchange::RegisterWrite); }

    // Asked after every three failed attempts of a register write: true for
    // Retry, false for Cancel. Without a prompt a write gives up.
    void setWriteFailPrompt(std::function<bool()> prompt) { m_writeFailPrompt = std::move(prompt); }

    // The eight bytes last written (for tests and traces).
    QByteArray lastRequest() const { return m_lastRequest; }

    // The end of a block read: when exactly `length` bytes are waiting they
    // are taken into `bytes` and their CRC is tested. Any other count is no
    // reply, and leaves the bytes waiting.
    // `waiting`, when given, receives the count of bytes that were waiting.
    static Outcome takeReply(SerialPort &port, int length, QByteArray &bytes, qint64 *waiting = nullptr);

signals:
    void lineEvent(const LineEvent &event);
    // A request went out on the port.
    void requestWritten(const QByteArray &bytes);

private:
    class Scope;
    friend class Scope;

    void onReplyTimer();
    void startWindow(milliseconds window);
    bool waitWindow();
    // When the bytes of a reply came, in milliseconds since its request.
    struct Arrival
    {
        int count = 0;          // bytes in at the last look
        qint64 lastMs = -1;     // when the last of them was seen
        qint64 completeMs = -1; // when the reply's length was in
    };
    bool waitWindowTimed(int length, Arrival &arrival);
    bool onePass();
    bool prepareSend();
    bool waitForQuietLine(QByteArray &dropped);
    bool writeRequest(const QByteArray &bytes);
    Outcome echoAttempt(const QByteArray &request);
    // Takes what is waiting off the line as an earlier frame's leftover:
    // reported at once, or gathered for one report.
    void dropLeftover(QByteArray *gathered = nullptr);
    void reportLeftover(const QByteArray &bytes);
    void setState(State s);
    void emitEvent(LineEvent event);

    SerialPort &m_port;
    QTimer m_replyTimer; // Rxd_Timer: one tick per start
    QTimer m_quietTimer; // wakes the wait for a quiet line
    QTimer m_lookTimer;  // wakes a reply window's wait when a reply should be in
    bool m_timeoutElapsed = true;
    std::vector<Running> m_running;
    bool m_aborted = false;
    bool m_lineIrregular = false; // something odd happened: wait for a quiet line before the next request
    std::function<bool()> m_writeFailPrompt;
    QByteArray m_lastRequest;
    QElapsedTimer m_sinceRequest; // restarted at every request written
    int m_seenSinceRequest = 0;   // bytes taken off the line since then
    quint64 m_requestsWritten = 0;
};

Q_DECLARE_METATYPE(ControllerLink::Outcome)
