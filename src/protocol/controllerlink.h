// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"
#include "lineevent.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class SerialPort;

// The conversation with the controller. Callers queue whole exchanges (a
// block read, a coil command, a register write, a timed pause, dropping
// what is still to be sent) and each answers once with its outcome; the
// request bytes, the reply timer and the port's input stay in here.
//
// The exchanges run one at a time, each started from Idle, in the order they
// were queued. One state machine (Idle, Sending, AwaitingReply, AwaitingEcho,
// Pausing) is driven by the port's signals and the reply timer; nothing in
// here waits, so an exchange asked for while another one runs is queued
// after it and spoils nothing.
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
        Busy,       // refused while another exchange runs (the queue never refuses; kept for reports)
        Cancelled,  // the user gave up a write, or the queue was cancelled
        OutOfRange, // the value of a register write lies outside 0..32767
    };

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

    // What an exchange answers.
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
        // The eight bytes this exchange sent last (empty: none went out).
        QByteArray request;
        // A block read's reply event, as the link told it (type Reply), when
        // its window closed.
        LineEvent event{};
    };
    using Answer = std::function<void(const Read &)>;

    // One whole exchange, as queued.
    struct Request
    {
        enum class Kind {
            BlockRead,     // the read request of `block`, its whole reply window
            CoilCommand,   // one attempt of coil `address` (value 0x0001)
            RegisterWrite, // `value` into register `address`: up to `attempts` attempts
            Pause,         // `length` on the reply timer
            EchoRest,      // what is left of the last confirmed echo's window
            DropOutput,    // drops what is unsent once the request going out has left
            DropInput,     // drops what has come in and not been taken
        };
        Kind kind = Kind::Pause;
        datamap::BlockInfo block{};
        ReadOptions options;
        quint16 address = 0;
        quint16 value = 0;
        int attempts = 1;
        milliseconds length{0};
        // A pause counted from the moment it was queued rather than from the
        // moment it starts: it ends at the same time however long the
        // exchange before it took.
        bool fromQueued = false;
        // Who queued it, for withdraw().
        const void *owner = nullptr;
        // When given, the answer is told only while this object lives (as
        // a connection's context).
        QObject *context = nullptr;
        Answer answer;

        static Request blockRead(const datamap::BlockInfo &block, ReadOptions options);
        static Request blockRead(const datamap::BlockInfo &block) { return blockRead(block, ReadOptions()); }
        static Request coilCommand(quint16 coil);
        static Request registerWrite(quint16 reg, quint16 value, int attempts = 3);
        static Request pause(milliseconds length, bool fromQueued = false);
        static Request echoRest();
        static Request dropOutput();
        static Request dropInput();
    };

    explicit ControllerLink(SerialPort &port, QObject *parent = nullptr);
    ~ControllerLink() override;

    // Queues an exchange; its answer comes once, from the event loop (never
    // from inside this call).
    void submit(Request request);
    // Takes the exchanges `owner` queued that have not started off the
    // queue; they answer Cancelled. The one under way runs to its end.
    void withdraw(const void *owner);
    // Empties the queue and ends the exchange under way without sending
    // anything more: every one of them answers Cancelled.
    void cancel();
    // Whether an exchange runs or waits in the queue.
    bool busy() const { return m_current.has_value() || !m_queue.empty() || !m_answersPending.empty(); }
    // Whether a request is still going out on the line (for the end of the
    // program: the milliseconds until its last byte has left, 0 when none).
    int msUntilOutputLeft();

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
    // The state machine's steps: Quiet (the line settling before a request)
    // and Draining (a request still leaving the port) are its sending.
    enum class Step { Idle, Quiet, Draining, AwaitingReply, AwaitingEcho, Pausing };

    struct Running
    {
        Request request;
        QElapsedTimer queued;
        int attempt = 0;
        QByteArray frame; // the request bytes of a read, coil or write
        // Reply window of a block read: when the reply's bytes came, in
        // milliseconds since its request.
        int count = 0;
        qint64 lastMs = -1;
        qint64 completeMs = -1;
        // Echo window: bytes seen, and the echo event being gathered.
        int seen = 0;
        LineEvent echo;
        // Quiet line: when it started, the last byte, what was dropped.
        QElapsedTimer quietSince;
        qint64 lastByteNs = 0;
        QByteArray dropped;
    };

    void scheduleStart();
    void startNext();
    void begin();
    void sendStep();
    void afterQuiet();
    void writeFrame();
    void onReplyTimer();
    void onWake();
    void lookAtReply();
    void lookAtEcho();
    void closeReadWindow();
    void closeEchoWindow();
    void echoFailed(Outcome outcome);
    void quietStep();
    void drainStep();
    void finish(Read result);
    void lost();
    void setStep(Step step);
    void startWindow(milliseconds window);
    // Takes what is waiting off the line as an earlier frame's leftover:
    // reported at once, or gathered for one report.
    void dropLeftover(QByteArray *gathered = nullptr);
    void reportLeftover(const QByteArray &bytes);
    void emitEvent(LineEvent event);

    SerialPort &m_port;
    QTimer m_replyTimer; // Rxd_Timer: one tick per start
    QTimer m_quietTimer; // wakes the machine for a quiet line or a drained output
    QTimer m_lookTimer;  // wakes a reply window when a reply should be in
    QTimer m_startTimer; // starts the next exchange from the event loop
    struct Pending
    {
        Answer answer;
        Read read;
        bool hasContext = false;
        QPointer<QObject> context;
    };
    void tell(Request &request, Read read);
    std::deque<Running> m_queue;
    std::deque<Pending> m_answersPending; // answered, not yet told
    std::optional<Running> m_current;
    Step m_step = Step::Idle;
    bool m_echoWindowOpen = false; // the last confirmed echo's window still runs
    bool m_lineIrregular = false;  // something odd happened: wait for a quiet line before the next request
    QElapsedTimer m_sinceRequest;  // restarted at every request written
};

Q_DECLARE_METATYPE(ControllerLink::Outcome)
