// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

// A CSV file written row by row: each row goes to the disk before the next
// one is taken, so a crash loses at most the row being written. Any failure
// (a full disk, a file grown past the allowed size, the file removed while
// open) is reported once and the file is closed.
class CsvFile
{
public:
    // Creates the file (or appends to one that exists) and writes the header
    // into a new one.
    bool open(const QString &path, const QString &header, QString *error);
    bool append(const QString &row, QString *error);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

    // One field: quoted when it holds a comma, a quote or a line break; one
    // that begins with =, +, -, @, a tab or CR is quoted and gets a leading
    // apostrophe, so that a spreadsheet takes it as text, not as a formula.
    static QString field(const QString &text);

private:
    bool writeLine(const QString &line, QString *error);
    QFile m_file;
    QString m_path;
};
