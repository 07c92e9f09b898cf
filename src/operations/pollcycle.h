// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "pollreading.h"

#include <QObject>
#include <QTimer>

namespace datamap {
struct BlockInfo;
}

// The once-a-second poll of the test screen: each tick reads the live blocks
// one after the other and says what each good reply carries, as soon as it
// came (the test screen shows it before the next read goes out). It is
// silent: a missing or bad reply says nothing, and no tick asks anything.
class PollCycle : public QObject
{
    Q_OBJECT
public:
    explicit PollCycle(ControllerLink &link, QObject *parent = nullptr);

    // The poll timer, 1000 ms; started and stopped by the screens and commands.
    QTimer &Graph_Sample_Timer() { return m_timer; }
    // Sets the interval to 1000 ms and starts the timer anew.
    void start();
    // Starts the timer unless it is running already, so a running poll
    // keeps its rhythm.
    void resume();
    void stop();
    // After the line came back: a running poll ticks as soon as the event
    // loop is free, instead of at its next expiry.
    void tickSoon();

    // 0 while the correction values have not been read since start-up or
    // since the last successful correction write: the ticks read them until
    // a correction reply comes good.
    quint8 CorrectionsLoaded() const { return m_correctionsLoaded; }
    // After a successful correction write: the next tick reads them back.
    void rereadCorrections() { m_correctionsLoaded = 0; }
    // Puts the poll in the state "read" (1) or "not read" (0) as if it had
    // come there itself.
    void setCorrectionsLoaded(quint8 loaded) { m_correctionsLoaded = loaded ? 1 : 0; }

    bool tickRunning() const { return m_tickRunning; }
    // Whether the last tick ended because the port failed or was not open.
    bool lineLost() const { return m_lineLost; }
    // Whether the line is taken: a tick runs (also between its exchanges) or
    // any other exchange is under way on the link.
    bool lineBusy() const;

    // Starts one tick, as the timer does (public for tests); tickFinished
    // tells its end.
    void tick();

signals:
    // A good reply of a block, as soon as it came: the fields it decoded
    // (`decoded` of them for the measurement and correction blocks).
    void measurementRead(const datamap::MeasurementBlock &measurement);
    void delaysRead(const datamap::DelayBlock &delays);
    void statusRead(const datamap::StatusBlock &status);
    // The closing pause of a tick is over (the tick ran to its end).
    void tickCompleted();
    void tickFinished();
    // The reads of a tick are over (before its closing pause): what came good.
    // For the records; the screen has already shown it.
    void readingTaken(const PollReading &reading);
    // The correction block came good (at the start, and after each
    // successful correction write): the values it decoded.
    void correctionsRead(const datamap::CorrectionBlock &corrections);

private:
    void onTimer();
    bool readExchange(const datamap::BlockInfo &block, const ControllerLink::Read &read);
    bool statusExchange(const ControllerLink::Read &read);
    enum class Step { Measurement, Delays, Corrections, Status, ClosingPause };
    void step(Step next);
    void endTick(bool completed);

    ControllerLink &m_link;
    QTimer m_timer;
    bool m_tickRunning = false;
    bool m_lineLost = false;
    quint64 m_tickSerial = 0;
    quint8 m_correctionsLoaded = 0;
    PollReading m_reading;
};
