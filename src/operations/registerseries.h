// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QString>

#include <functional>

// A register write as the user meets it: the text of a box becomes the
// register's value, the value goes out in a series of up to three attempts,
// and after each series that found no confirming echo the caller's question
// decides whether another series follows. Given up, whatever came in is
// dropped. One write at a time: while one runs or asks to retry, the parameter
// write and the correction writes let a new one go.
class RegisterSeries
{
public:
    static constexpr int kAttempts = 3;
    // Asked after a failed series while the port is still open: true to run
    // another series. None: the write is given up at once.
    using RetryPrompt = std::function<bool()>;

    explicit RegisterSeries(ControllerLink &link);

    bool running() const { return m_running > 0; }
    // Writes the value `text` stands for into `reg`: Good once an echo
    // confirmed it; OutOfRange when the text gives no value from 0 to 32767;
    // Cancelled when the user gave up or the link was stopped.
    ControllerLink::Outcome write(const QString &text, quint16 reg, const RetryPrompt &retry);

private:
    ControllerLink &m_link;
    int m_running = 0;
};
