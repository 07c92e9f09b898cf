// SPDX-License-Identifier: MIT
#include "configfile.h"

#include "datamap.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace configfile {

QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        // The pattern list of the old form is parted by ';', Qt's by blanks.
        const QString patterns = parts.at(i + 1).trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            result << description;
        else
            result << description + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

QString buildLine(const Fields &values)
{
    QString line = QString::fromLatin1(kHeader);
    for (qint64 v : values) {
        const qint64 field = std::clamp<qint64>(v, 0, kMaxFieldValue);
        line += QStringLiteral("%1").arg(field, kFieldWidth, 10, QLatin1Char('0'));
    }
    return line;
}

bool hasSignature(QStringView text)
{
    return text.left(kSignatureLength) == QLatin1String(kSignature);
}

std::optional<Fields> parseFields(QStringView text)
{
    Fields fields{};
    for (int i = 0; i < kFieldCount; ++i) {
        const QStringView chars = text.mid(kHeaderLength + kFieldWidth * i, kFieldWidth);
        const qint64 value = datamap::roundHalfEven(datamap::leadingNumber(chars));
        if (value < 0 || value > kMaxLoadValue)
            return std::nullopt;
        fields[size_t(i)] = value;
    }
    return fields;
}

int correctionFieldValue(const QString &text)
{
    const qint64 value = datamap::roundHalfEven(datamap::leadingNumber(text));
    return int(std::clamp<qint64>(value, 0, kMaxFieldValue));
}

namespace {

// Empties the file (or creates it) and writes the bytes into it: the file
// keeps its owner, its permissions and its other names.
bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A replace through a new file would give this one a new owner or cut it
// off from its other names (hard links).
bool mustKeepFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return st.st_nlink > 1 || st.st_uid != ::geteuid();
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

bool writeLine(const QString &path, const QString &line)
{
    const QByteArray bytes = line.toLatin1() + QByteArrayLiteral("\r\n");
    if (mustKeepFile(path))
        return writeInPlace(path, bytes);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // No temporary file next to the target (a folder in which only the
        // file itself may be written): empty the file and write it.
        return writeInPlace(path, bytes);
    }
    // commit() alone does not notice a write that fails while it flushes its
    // buffer (a full disk, a file size limit) and would put the truncated
    // file in place: flush first and give the file up on any failure. The
    // target then stays as it was.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (file.commit())
        return true;
    // Everything was written, but the temporary file could not be put in
    // place of the target (no name for it in that folder): write the target
    // itself.
    return writeInPlace(path, bytes);
}

std::optional<QString> readPrefix(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kReadLimit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // ASCII by design: one character per byte keeps character positions equal
    // to byte positions, whatever else the file holds.
    return QString::fromLatin1(bytes);
}

} // namespace configfile
