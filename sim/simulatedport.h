// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSet>

class ControllerModel;
class FrameAssembler;
class PacedLine;

// A serial port with a simulated KSW560M on the other end of its line, in
// the same process. What the tool writes goes out at the line rate, the
// controller cuts it into requests as the real one does, and its answers come
// back paced into the port's input buffer from timers, so they wake a wait
// that blocks in the event dispatcher. Every frame on the line is logged with
// its time for tests.
class SimulatedPort : public SerialPort
{
    Q_OBJECT
public:
    // A frame on the line: when its first byte and its last byte were
    // through, in milliseconds on clockMs().
    struct Frame
    {
        QByteArray bytes;
        qint64 startMs = 0;
        qint64 ms = 0;
    };

    // With a controller of its own.
    explicit SimulatedPort(QObject *parent = nullptr);
    // On the given controller, which must outlive the port.
    explicit SimulatedPort(ControllerModel *model, QObject *parent = nullptr);
    ~SimulatedPort() override;

    ControllerModel &model() { return *m_model; }

    // SerialPort. Open fails for a port number that is not present, in use
    // by another program, or unplugged. A port configured with other line
    // settings than 9600 baud, no parity, 8 data bits gets no answers: the
    // controller hears only noise.
    bool Open(int n) override;
    void Close() override;
    bool IsOpen() const override;
    bool Configure(const QString &settings) override;
    bool Write(const QByteArray &bytes) override;
    qint64 BytesWaiting() override;
    QByteArray ReadAll() override;
    bool DiscardInput() override;
    bool DiscardOutput() override;
    qint64 outputPending() override;
    QString deviceName(int n) const override;

    // Port numbers that exist (default {1}) and those another program holds.
    void setPresentPorts(const QList<int> &ports);
    void setPortsInUse(const QList<int> &ports);
    // Number of the open port, 0 when none is.
    int openPort() const { return m_open; }
    // The last settings text Configure accepted since Open.
    QString settings() const { return m_settings; }

    // Without pacing: the request is in and the answer back at once (still
    // from the event loop). Fault timings stay.
    void setFast(bool fast) { m_fast = fast; }

    // The device goes away: the open port fails (failed() once, IsOpen
    // false), and no port opens until replug().
    void unplug();
    void replug();
    bool isUnplugged() const { return m_unplugged; }

    // --- the line log --------------------------------------------------------
    // Milliseconds since the port was made; the clock of every log entry.
    qint64 clockMs() const { return m_clock.elapsed(); }
    // Eight-byte frames the controller took as requests, valid or not.
    QList<Frame> requests() const { return m_requests; }
    // Shorter pieces it dropped after a pause.
    QList<Frame> fragments() const { return m_fragments; }
    // Answers it sent, as they went on the line (also when nobody listened).
    QList<Frame> replies() const { return m_replies; }

signals:
    // The controller has the whole request; `ms` on clockMs().
    void requestReceived(const QByteArray &bytes, qint64 ms);
    // The last byte of an answer is through; `ms` on clockMs().
    void replySent(const QByteArray &bytes, qint64 ms);

private:
    void init();
    void onRequest(const QByteArray &request, qint64 firstNs, qint64 lastNs);
    void onReplyBytes(const QByteArray &bytes);

    ControllerModel *m_model = nullptr;
    QElapsedTimer m_clock;
    PacedLine *m_toController = nullptr;
    PacedLine *m_toTool = nullptr;
    FrameAssembler *m_assembler = nullptr;

    QSet<int> m_present{1};
    QSet<int> m_inUse;
    int m_open = 0;
    bool m_unplugged = false;
    bool m_fast = false;
    bool m_lineMatches = true;
    QString m_settings;
    QByteArray m_input;

    QList<Frame> m_requests;
    QList<Frame> m_fragments;
    QList<Frame> m_replies;
};
