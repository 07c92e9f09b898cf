// SPDX-License-Identifier: MIT
#pragma once

#include "lineevent.h"

#include <QObject>

class Lamp;

// The send and receive lamps of the status strip, lit from what the link
// reports of the line. The poll's reads blink both: the send lamp is green
// while a request waits out its reply window, the receive lamp when a reply
// of the right length came. Any other read (the parameter read) lights only
// the receive lamp for a reply of the right length. Writes leave both alone.
class LineLamps : public QObject
{
    Q_OBJECT
public:
    LineLamps(Lamp *txd, Lamp *rxd, QObject *parent = nullptr);

    void onLineEvent(const LineEvent &event);
    // The closing pause of a poll tick is over.
    void onTickCompleted();

private:
    Lamp *m_txd;
    Lamp *m_rxd;
};
