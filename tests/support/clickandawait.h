// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QTest>

// For tests of a button whose operation runs on the link's queue: the button
// is disabled while it runs and enabled again once its answer has been shown.
// Clicks it and lets the event loop run until then (at most `limitMs`).
inline bool clickAndAwait(QAbstractButton *button, int limitMs = 10000)
{
    button->click();
    return QTest::qWaitFor([button] { return button->isEnabled(); }, limitMs);
}
