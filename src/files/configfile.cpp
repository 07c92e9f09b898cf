// SPDX-License-Identifier: MIT
#include "configfile.h"

#include "datamap.h"
#include "safefile.h"
#include "textnumber.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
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
        const qint64 value = textnumber::roundHalfEven(textnumber::leadingNumber(chars));
        if (value < 0 || value > kMaxLoadValue)
            return std::nullopt;
        fields[size_t(i)] = value;
    }
    return fields;
}

int correctionFieldValue(const QString &text)
{
    const qint64 value = textnumber::roundHalfEven(textnumber::leadingNumber(text));
    return int(std::clamp<qint64>(value, 0, kMaxFieldValue));
}

namespace {

// Empties the file (or creates it) and writes the bytes into it: the file
// keeps its owner, its permissions and its other names. Never through a
// symlink, never into a FIFO or device.
bool writeInPlace(const QString &path, const QByteArray &bytes, Place place)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          place == Place::Private ? 0600 : 0666);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // A private file is written in place only when it is the tool's own
    // and has no other name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || (place == Place::Private && (st.st_nlink != 1 || st.st_uid != ::geteuid())) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#else
    Q_UNUSED(place);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
#endif
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A replace through a new file would give this one a new owner or cut it
// off from its other names (hard links). A symlink is not written in place:
// a save to a name the user chose goes where it points (QSaveFile follows it).
bool mustKeepFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return st.st_nlink > 1 || st.st_uid != ::geteuid();
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

bool writeLine(const QString &path, const QString &line, Place place)
{
    const QByteArray bytes = line.toLatin1() + QByteArrayLiteral("\r\n");
    if (place == Place::Private) {
        // Nothing but the tool's own file, or none yet: a symlink, a FIFO or
        // anything else planted under the name is left alone.
        if (!safefile::isPlainFileOrAbsent(path))
            return false;
    } else if (mustKeepFile(path)) {
        return writeInPlace(path, bytes, place);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // No temporary file next to the target (a folder in which only the
        // file itself may be written): empty the file and write it.
        return writeInPlace(path, bytes, place);
    }
    if (place == Place::Private)
        safefile::makePrivate(file);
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
    return writeInPlace(path, bytes, place);
}

std::optional<QString> readPrefix(const QString &path)
{
#ifdef Q_OS_UNIX
    // Opened without waiting (a FIFO would block the open until a writer
    // comes, a device may never answer); anything but a regular file holds
    // no configuration and reads as empty text.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt; // a folder cannot be read as a file
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString();
    }
    QByteArray bytes(int(kReadLimit), '\0');
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(int(got));
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    if (!info.isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kReadLimit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
#endif
    // ASCII by design: one character per byte keeps character positions equal
    // to byte positions, whatever else the file holds.
    return QString::fromLatin1(bytes);
}

Fields fieldsOf(const ParameterSet &p, const CorrectionSet &c)
{
    Fields f{};
    for (int i = 0; i < CorrectionSet::PhaseCount; ++i)
        f[size_t(Corr1A + i)] = c.value[size_t(i)];
    f[Abnormal1Delay] = p.abnormal1Delay;
    f[Abnormal2Delay] = p.abnormal2Delay;
    f[StopDelay] = p.stopDelay;
    f[OverVoltage] = p.overVoltage;
    f[UnderVoltage] = p.underVoltage;
    f[AcSystem] = p.acSystem;
    f[PriorityOption] = p.priorityOption;
    return f;
}

Contents contentsOf(const Fields &f)
{
    // Fields are 0..65535 once parsed; a value past an int's range (only
    // from a caller's own array) is clamped rather than wrapped.
    const auto v = [&f](Field field) { return int(std::clamp<qint64>(f[field], 0, kMaxFieldValue)); };
    Contents c;
    for (int i = 0; i < CorrectionSet::PhaseCount; ++i)
        c.corrections.value[size_t(i)] = v(Field(Corr1A + i));
    c.parameters.abnormal1Delay = v(Abnormal1Delay);
    c.parameters.abnormal2Delay = v(Abnormal2Delay);
    c.parameters.stopDelay = v(StopDelay);
    c.parameters.overVoltage = v(OverVoltage);
    c.parameters.underVoltage = v(UnderVoltage);
    c.parameters.acSystem = v(AcSystem);
    c.parameters.priorityOption = v(PriorityOption);
    return c;
}

QString buildLine(const ParameterSet &parameters, const CorrectionSet &corrections)
{
    return buildLine(fieldsOf(parameters, corrections));
}

std::optional<Contents> parse(QStringView text)
{
    const std::optional<Fields> fields = parseFields(text);
    if (!fields)
        return std::nullopt;
    return contentsOf(*fields);
}

} // namespace configfile
