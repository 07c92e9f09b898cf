// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class ControllerModel;
class FrameAssembler;
class LineEndpoint;
class PacedLine;

// The controller on one line: cuts what arrives into requests, lets the model
// answer and puts the answers back on the line at the line rate. With a
// trace it prints one line per frame to standard output:
// "<ms since start> RX|TX <hex bytes>".
class LineServer : public QObject
{
    Q_OBJECT
public:
    LineServer(ControllerModel &model, LineEndpoint &endpoint, const QElapsedTimer &clock, QObject *parent = nullptr);

    void setFast(bool fast) { m_fast = fast; }
    void setTrace(bool trace) { m_trace = trace; }
    // Also "<ms> LINE 9600,n,8,2" at the first request and whenever the
    // settings the other side gave the line have changed (pty only).
    void setTraceLine(bool trace) { m_traceLine = trace; }

signals:
    // A request asked for the line to go away, and it has.
    void lineGone();

private:
    void onRequest(const QByteArray &request, qint64 firstNs, qint64 lastNs);
    void trace(qint64 ns, const char *direction, const QByteArray &bytes) const;

    ControllerModel &m_model;
    LineEndpoint &m_endpoint;
    const QElapsedTimer &m_clock;
    FrameAssembler *m_assembler = nullptr;
    PacedLine *m_toTool = nullptr;
    bool m_fast = false;
    bool m_trace = false;
    bool m_traceLine = false;
    QString m_lineSettings; // last traced
};
