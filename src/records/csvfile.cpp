// SPDX-License-Identifier: MIT
#include "csvfile.h"

#include "fileerror.h"
#include "safefile.h"

#include <QFileInfo>

#include <csignal>

bool CsvFile::open(const QString &path, const QString &header, QString *error)
{
#ifdef SIGXFSZ
    // A file that reaches the size limit of the process must fail its write,
    // not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    close();
    // Created 0600 and never through a symlink or into a FIFO; unbuffered:
    // each row goes to the system in one write, and nothing of a failed row
    // is left in a buffer to come out later.
    m_path = path;
    if (!safefile::openForAppend(m_file, path, error))
        return false;
    const bool fresh = m_file.size() == 0;
    return !fresh || writeLine(header, error);
}

bool CsvFile::append(const QString &row, QString *error)
{
    if (!m_file.isOpen())
        return false;
    if (!QFileInfo::exists(m_path)) {
        if (error)
            *error = fileerror::removed();
        close();
        return false;
    }
    return writeLine(row, error);
}

bool CsvFile::writeLine(const QString &line, QString *error)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const qint64 before = m_file.size();
    if (m_file.write(bytes) != bytes.size()) {
        if (error)
            *error = fileerror::text(m_file);
        // A row that went in only in part (a full disk, a size limit) is
        // taken out again: the file ends with its last whole row.
        m_file.resize(before);
        m_file.close();
        return false;
    }
    return true;
}

void CsvFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}

QString CsvFile::field(const QString &text)
{
    // A spreadsheet runs a cell that begins with one of these as a formula
    // ("=A1", "+cmd|' /C calc'!A0", "@SUM(...)"): such a field is written as
    // text, with a leading apostrophe inside the quotes.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    const bool formula = !text.isEmpty() && kFormulaStarts.contains(text.front());
    if (!formula && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = formula ? QLatin1Char('\'') + text : text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
