// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

// For tests of a button whose operation runs on the link's queue: the button
// is disabled while it runs and enabled again once its answer has been shown.
// Clicks it and lets the event loop run until then (at most `limitMs`).
inline bool clickAndAwait(QAbstractButton *button, int limitMs = 10000)
{
    button->click();
    return QTest::qWaitFor([button] { return button->isEnabled(); }, limitMs);
}

// For a button that stays enabled while its operation runs: clicks it and
// lets the event loop run until `sender` said `signal` (the operation's end).
template <typename Sender, typename Signal>
bool clickAndAwait(QAbstractButton *button, const Sender *sender, Signal signal, int limitMs = 10000)
{
    QSignalSpy said(sender, signal);
    button->click();
    return QTest::qWaitFor([&said] { return said.count() > 0; }, limitMs);
}
