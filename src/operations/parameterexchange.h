// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "datamap.h"
#include "registerseries.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Moving the seven controller parameters between the controller and the
// tool: the read of the parameter block and the write of the seven
// registers. The parameter screen's Read_Command and Write_Command run them
// (ParameterButtons) and show them.
class ParameterExchange : public QObject
{
    Q_OBJECT
public:
    // `series`: the register writes shared with the correction writes (one
    // write at a time); without it, the exchange has its own.
    ParameterExchange(ControllerLink &link, RegisterSeries &series, QObject *parent = nullptr);
    explicit ParameterExchange(ControllerLink &link, QObject *parent = nullptr);
    ~ParameterExchange() override;

    struct Read
    {
        ControllerLink::Outcome outcome = ControllerLink::Outcome::NotOpen;
        // What the reply decoded to (Good only).
        datamap::ParameterBlock parameters;
        // The AC system (byte 13) and the priority code (byte 14) as the
        // reply carries them, also when a voltage limit before them
        // overflowed and decoding stopped there (Good only).
        int acSystem = 0;
        int priorityCode = 0;
    };
    // Queues the read of the parameter block; once it is answered, says
    // parametersRead and then `done` (only while `context` lives).
    void read(QObject *context, std::function<void(const Read &)> done);

    // One register write at a time: while another write runs or asks to
    // retry, a new one is let go.
    bool writeRunning() const;
    // Writes the seven registers in their order (priority, AC system,
    // abnormal 1 and 2 delays, stop delay, over- and under-voltage), each
    // text taken from `textOf(reg)` when its step begins; an empty answer
    // stops the write there (Cancelled). After each confirmed write,
    // stepWritten with the share of the whole written so far; after the last,
    // the 100 % state is held for half a second. The outcome of the first
    // write that was not confirmed, or Good. `retry` is asked after each
    // failed series of attempts (RegisterSeries). Each step is queued once
    // the one before it answered; `done` is told once, from the event loop,
    // only while `context` lives.
    using TextOf = std::function<std::optional<QString>(quint16 reg)>;
    void write(TextOf textOf, RegisterSeries::RetryPrompt retry, QObject *context,
               std::function<void(ControllerLink::Outcome)> done);
    // Once the screen has shown the end: writeFinished.
    void finishWrite(bool succeeded);

signals:
    void stepWritten(quint16 reg, int percent);
    void writeFinished(bool succeeded);
    // For the records: a read's outcome with what it decoded (Good only), and
    // each register write with the text it was given.
    void parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    void registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);

private:
    struct Writing;
    void writeStep(const std::shared_ptr<Writing> &writing, size_t index);

    ControllerLink &m_link;
    std::unique_ptr<RegisterSeries> m_ownSeries;
    RegisterSeries &m_series;
};
