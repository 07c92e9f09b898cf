// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QObject>
#include <QPointer>

#include <functional>

// The answer an operation owes whoever started it: told with the outcome,
// and only while the object given as its context lives (as with a
// connection's context; without one it is always told).
class OperationAnswer
{
public:
    using Done = std::function<void(ControllerLink::Outcome)>;

    OperationAnswer() = default;
    OperationAnswer(QObject *context, Done done)
        : m_hasContext(context != nullptr)
        , m_context(context)
        , m_done(std::move(done))
    {
    }

    // The context was given and is gone: nothing more is done for it.
    bool callerGone() const { return m_hasContext && !m_context; }
    void tell(ControllerLink::Outcome outcome) const
    {
        if (m_done && !callerGone())
            m_done(outcome);
    }

private:
    bool m_hasContext = false;
    QPointer<QObject> m_context;
    Done m_done;
};
