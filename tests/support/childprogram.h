// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A program a test starts of its own (ksw560m-sim, ser2net): its standard
// output gathered as it comes, its errors passed through, and stopped by its
// own process id, never by name.
class ChildProgram
{
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;
    ~ChildProgram() { stop(); }

    bool start(const QString &program, const QStringList &args);
    // ksw560m-sim with args: the port its first line names after "PORT " when
    // that begins with prefix ("/" for a pty, "tcp://127.0.0.1:" for TCP),
    // else empty (it did not start, or said something else).
    QString startSimulator(const QStringList &args, const QString &prefix = QStringLiteral("/"));

    // The first line it printed, waiting up to timeoutMs for it; the tool's
    // events are handled meanwhile.
    QString firstLine(int timeoutMs = 10000);
    // Waits up to timeoutMs, handling events, until text has been printed
    // since the last forget(); true when it was.
    bool waitFor(const QByteArray &text, int timeoutMs);
    // What it printed since it started or since forget().
    QByteArray output();
    QStringList lines() { return QString::fromLatin1(output()).split(u'\n', Qt::SkipEmptyParts); }
    // The requests the simulator traced (its " RX " lines) as hex, whole
    // lines only: the last one may still be coming.
    QStringList received();
    // Forgets what it printed so far; a line still coming stays.
    void forget();

    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    QProcess *process() const { return m_process.get(); }
    void signal(int number) const;
    // SIGTERM to this process, waiting for its end (killed after 5 s).
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_out;
};
