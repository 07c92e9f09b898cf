// SPDX-License-Identifier: MIT
#include "linelamps.h"

#include "datamap.h"
#include "lamp.h"

#include <QColor>

namespace {
const QColor kGreen{0, 255, 0};
const QColor kWhite{255, 255, 255};

bool pollRead(const LineEvent &e)
{
    return e.block >= 0 && e.block != datamap::kParameterBlock.number;
}
} // namespace

LineLamps::LineLamps(Lamp *txd, Lamp *rxd, QObject *parent)
    : QObject(parent)
    , m_txd(txd)
    , m_rxd(rxd)
{
}

void LineLamps::onLineEvent(const LineEvent &e)
{
    using Type = LineEvent::Type;
    switch (e.type) {
    case Type::ReadStarting:
        // The status read keeps what the lamps show until its request goes out.
        if (pollRead(e) && !e.statusOrder) {
            m_rxd->setColor(kWhite);
            m_txd->setColor(kWhite);
        }
        return;
    case Type::RequestGoingOut:
        if (pollRead(e)) {
            m_txd->setColor(kGreen);
            if (!e.statusOrder)
                m_rxd->setColor(kWhite);
        }
        return;
    case Type::WindowClosed:
        if (pollRead(e)) {
            if (e.statusOrder)
                m_rxd->setColor(kWhite);
            m_txd->setColor(kWhite);
        }
        return;
    case Type::Reply:
        // A reply of the right length lights the lamp, whatever its CRC.
        if (e.received == e.expected)
            m_rxd->setColor(kGreen);
        return;
    case Type::Echo:
    case Type::LeftoverDropped:
        return;
    }
}

void LineLamps::onTickCompleted()
{
    m_rxd->setColor(kWhite);
}
