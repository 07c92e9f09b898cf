// SPDX-License-Identifier: MIT
#include "childprogram.h"

#include <QElapsedTimer>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

bool ChildProgram::start(const QString &program, const QStringList &args)
{
    // One child at a time. The old one is ended before m_out is cleared, so none of its output
    // gets into the new run.
    stop();
    m_out.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The process is also the context object, so the connection ends when m_process is reset.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this] { m_out += m_process->readAllStandardOutput(); });
    m_process->start(program, args);
    return m_process->waitForStarted(5000);
}

// Gives the path after "PORT ", or an empty string if the start failed or the first line is not as
// expected.
QString ChildProgram::startSimulator(const QStringList &args, const QString &prefix)
{
    if (!start(QStringLiteral(KSW560M_SIM_PATH), args))
        return {};
    const QString first = firstLine();
    if (!first.startsWith(QStringLiteral("PORT ") + prefix))
        return {};
    // What a test waits for comes after the PORT line.
    m_out = m_out.mid(m_out.indexOf('\n') + 1);
    return first.mid(5);
}

QString ChildProgram::firstLine(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Stops early when the child has ended, since no line can follow. qWait() keeps events running
    // meanwhile.
    while (!output().contains('\n') && t.elapsed() < timeoutMs && running())
        QTest::qWait(10);
    return QString::fromLatin1(output()).section(u'\n', 0, 0).trimmed();
}

bool ChildProgram::waitFor(const QByteArray &text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!output().contains(text) && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return output().contains(text);
}

QByteArray ChildProgram::output()
{
    if (m_process)
        m_out += m_process->readAllStandardOutput();
    return m_out;
}

QStringList ChildProgram::received()
{
    const QByteArray out = output();
    QStringList rx;
    // Takes finished lines only; a frame cut off in the middle would look like a shorter one. "12
    // RX 01 03 00" gives "010300". Without any newline the loop sees one empty line and skips it.
    for (const QByteArray &line : out.left(out.lastIndexOf('\n') + 1).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 2 && f[1] == "RX")
            rx << QString::fromLatin1(f.mid(2).join(""));
    }
    return rx;
}

void ChildProgram::forget()
{
    const QByteArray out = output();
    // Keeps an unfinished last line, so that its rest still completes it later.
    m_out = out.mid(out.lastIndexOf('\n') + 1);
}

void ChildProgram::signal(int number) const
{
#ifdef Q_OS_UNIX
    if (running())
        ::kill(pid_t(m_process->processId()), number);
#else
    Q_UNUSED(number);
#endif
}

void ChildProgram::stop()
{
    if (running()) {
#ifdef Q_OS_UNIX
        ::kill(pid_t(m_process->processId()), SIGTERM);
#else
        m_process->terminate();
#endif
        // A child that ignores the request for 5 s is killed, so stop() cannot hang for good.
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}
