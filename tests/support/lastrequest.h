// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"

#include <QByteArray>
#include <QObject>

// The eight bytes the link last wrote, as its requestWritten signal told them.
class LastRequest
{
public:
    explicit LastRequest(ControllerLink &link)
    {
        QObject::connect(&link, &ControllerLink::requestWritten, &m_context,
                         [this](const QByteArray &bytes) { m_bytes = bytes; });
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QObject m_context;
    QByteArray m_bytes;
};
