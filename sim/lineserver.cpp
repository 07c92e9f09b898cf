// SPDX-License-Identifier: MIT
#include "lineserver.h"

#include "controllermodel.h"
#include "frameassembler.h"
#include "lineendpoint.h"
#include "linetiming.h"
#include "pacedline.h"

#include <algorithm>
#include <cstdio>

// Connects an endpoint to the model: incoming bytes go to the assembler, each assembled request
// goes to onRequest(), and the model's reply is queued on m_toTool, which writes it back through
// the endpoint when each byte is due. Both helpers are children of this object and share the
// caller's clock, so the model, the endpoint and the clock must outlive it.
LineServer::LineServer(ControllerModel &model, LineEndpoint &endpoint, const QElapsedTimer &clock, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_endpoint(endpoint)
    , m_clock(clock)
    , m_assembler(new FrameAssembler(clock, this))
    , m_toTool(new PacedLine(clock, this))
{
    connect(&m_endpoint, &LineEndpoint::received, this, [this](const QByteArray &bytes) {
        const qint64 now = m_clock.nsecsElapsed();
        m_assembler->feed(bytes, now, now);
    });
    connect(m_assembler, &FrameAssembler::requestAssembled, this, &LineServer::onRequest);
    connect(m_assembler, &FrameAssembler::fragmentDropped, this,
            [this](const QByteArray &bytes, qint64, qint64 last) { trace(last, "RX", bytes); });
    connect(m_toTool, &PacedLine::delivered, this, [this](const QByteArray &bytes) { m_endpoint.write(bytes); });
    connect(m_toTool, &PacedLine::frameSent, this,
            [this](const QByteArray &frame, qint64, qint64 last) { trace(last, "TX", frame); });
}

void LineServer::onRequest(const QByteArray &request, qint64 firstNs, qint64 lastNs)
{
    trace(lastNs, "RX", request);
    if (m_traceLine) {
        const QString settings = m_endpoint.lineSettings();
        if (settings != m_lineSettings) {
            m_lineSettings = settings;
            std::printf("%lld LINE %s\n", static_cast<long long>(lastNs / 1000000), qPrintable(settings));
            std::fflush(stdout);
        }
    }
    const ControllerModel::Reply reply = m_model.handleRequest(request);
    if (reply.lineGone) {
        // Answers still queued for earlier requests are dropped before the endpoint closes, so
        // none of their bytes are written to it afterwards.
        m_toTool->clear();
        m_endpoint.shutdown();
        emit lineGone();
        return;
    }
    // A pty hands the request over at once; on the real line it takes its
    // eight byte times. A real port has taken them already.
    const qint64 received = m_fast ? lastNs : std::max(firstNs + linetiming::lineTime(8).count(), lastNs);
    // For a request that came in one piece, firstNs equals lastNs and `received` lies 8 * 1145833
    // ns, about 9.17 ms, later. With the 1 ms turnaround and its own line time, the first byte of
    // a normal answer is out about 11.3 ms after arrival.
    m_toTool->sendReply(reply, received, m_fast);
}

void LineServer::trace(qint64 ns, const char *direction, const QByteArray &bytes) const
{
    if (!m_trace)
        return;
    const QByteArray hex = bytes.toHex(' ').toUpper();
    std::printf("%lld %s %s\n", static_cast<long long>(ns / 1000000), direction, hex.constData());
    std::fflush(stdout);
}
