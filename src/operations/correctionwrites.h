// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "registerseries.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class PollCycle;

// Writing the six phase-voltage correction values (registers 1000..1005),
// one at a time or all six in a row, while the poll is stopped. After a
// successful write the poll reads the values back from the controller. The
// test screen's correction panel (CorrectionPanel) runs them and shows them.
class CorrectionWrites : public QObject
{
    Q_OBJECT
public:
    // `series`: the register writes shared with the parameter write (one
    // write at a time); without it, the writes have their own.
    CorrectionWrites(ControllerLink &link, PollCycle &poll, RegisterSeries &series, QObject *parent = nullptr);
    CorrectionWrites(ControllerLink &link, PollCycle &poll, QObject *parent = nullptr);
    ~CorrectionWrites() override;

    // The rule for a box's text: the value it gives must be a whole number
    // from 0 to 999 (the box takes three characters; a minus sign would give
    // a value the controller cannot hold).
    static bool textAcceptable(const QString &text);

    // One correction write at a time: while one runs or asks to retry, a
    // new one is let go, as if its button were disabled.
    bool writeRunning() const;

    using Done = std::function<void(ControllerLink::Outcome)>;
    using TextOf = std::function<std::optional<QString>(int row)>;
    // Stops the poll and queues the write of `text` into the correction
    // register of `row` (0..5: 1A, 1B, 1C, 2A, 2B, 2C). `retry` is asked after
    // each failed series of attempts (RegisterSeries). `done` is told once,
    // from the event loop, only while `context` lives.
    void writeOne(int row, const QString &text, RegisterSeries::RetryPrompt retry, QObject *context, Done done);
    // Stops the poll and writes the six in order, each text taken from
    // `textOf(row)` when its write begins and queued once the one before it
    // answered; stops at the first write that is not confirmed, or Cancelled
    // where `textOf` gives no text. rowWritten(row) follows each confirmed
    // write.
    void writeAll(TextOf textOf, RegisterSeries::RetryPrompt retry, QObject *context, Done done);

    // The common end of every write (also one the user cancelled): after a
    // success the poll reads the values back, starting again at once when
    // `resumePoll` (the test screen is shown), and the rest of the last
    // confirmed write's echo window is queued; `then` is told once that is
    // over (at once after anything but a success).
    void settle(ControllerLink::Outcome outcome, bool resumePoll, QObject *context, std::function<void()> then);
    // Then, once the screen has shown the end: writeFinished.
    void finish(bool succeeded);

signals:
    void rowWritten(int row);
    void writeFinished(bool succeeded);
    // For the records: each register write with the text it was given.
    void registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);

private:
    struct Writing;
    void writeRow(int row, const QString &text, const std::shared_ptr<Writing> &writing);
    void writeFrom(int row, const std::shared_ptr<Writing> &writing);

    ControllerLink &m_link;
    PollCycle &m_poll;
    std::unique_ptr<RegisterSeries> m_ownSeries;
    RegisterSeries &m_series;
};
