// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "pollreading.h"

#include <QObject>
#include <QTimer>

#include <array>

class QLabel;
class QLineEdit;
class QWidget;
class LiveScreen;
namespace datamap {
struct BlockInfo;
}

// The once-a-second poll of the test screen: each tick reads the live blocks
// one after the other and shows what good replies carry. It is silent: a
// missing or bad reply changes nothing and no tick shows a message.
class PollCycle : public QObject
{
    Q_OBJECT
public:
    PollCycle(ControllerLink &link, LiveScreen &screen, QObject *parent = nullptr);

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
    // since the last successful correction write.
    quint8 CorrectionsLoaded = 0;

    bool tickRunning() const { return m_tickRunning; }

    // One tick, as the timer runs it (public for tests).
    void tick();

signals:
    // The closing pause of a tick is over (the tick ran to its end).
    void tickCompleted();
    void tickFinished();
    // The reads of a tick are over (before its closing pause): what came good.
    // For the records; the screen has already shown it.
    void readingTaken(const PollReading &reading);
    // The correction block came good (at the start, and after each
    // successful correction write): the values it decoded. For the records.
    void correctionsRead(const datamap::CorrectionBlock &corrections);

private:
    void onTimer();
    bool readExchange(const datamap::BlockInfo &block, ControllerLink::ReadOptions options);
    bool statusExchange();

    ControllerLink &m_link;
    LiveScreen &m_screen;
    QTimer m_timer;
    bool m_tickRunning = false;
    PollReading m_reading;

    std::array<QLabel *, 8> m_voltages{};
    std::array<QLineEdit *, 3> m_delays{};
    std::array<QLineEdit *, 6> m_corrections{};
    QLabel *m_version = nullptr;
};
