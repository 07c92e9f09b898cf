// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "reference.h"

#include "configfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace fuzzchecks {

namespace {

QString describe(const QString &text)
{
    // The quoted text stops at 120 characters so that a long input does not swamp the message; the
    // count after it is still that of the whole text.
    return QStringLiteral("text \"%1\" (%2 characters)").arg(text.left(120)).arg(text.size());
}

QString fieldsText(const std::optional<configfile::Fields> &fields)
{
    if (!fields)
        return QStringLiteral("no fields");
    QStringList parts;
    for (qint64 v : *fields)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

// Each field takes four bytes, high byte first, and bytes past the end count as zero, so input of
// any length gives all 13 values; empty input gives 13 times -10. With bit 30 set the word is used
// as a signed 32-bit number, otherwise its low 17 bits less 10 give -10 to 131061, which crosses
// both ends of the 0 to 99999 range.
configfile::Fields fieldsFromBytes(const QByteArray &data)
{
    configfile::Fields values{};
    for (int i = 0; i < 13; ++i) {
        quint32 raw = 0;
        for (int k = 0; k < 4; ++k) {
            const qsizetype at = 4 * i + k;
            raw = raw << 8 | (at < data.size() ? quint8(data[at]) : 0u);
        }
        // Mostly values near the five-digit range, now and then anything.
        values[size_t(i)] = (raw & 0x40000000u) ? qint64(qint32(raw)) : qint64(raw & 0x1FFFFu) - 10;
    }
    return values;
}

// Builds the expected line separately, from the prefix and 13 zero-padded groups of five digits,
// then reads buildLine's result back through parseFields. A value of -10 must be written as 00000
// and 131061 as 99999.
QString checkBuildLine(const QByteArray &data)
{
    const configfile::Fields values = fieldsFromBytes(data);
    const QString line = configfile::buildLine(values);
    QString expectedLine = QStringLiteral("KSW560M000");
    configfile::Fields clamped{};
    bool loadable = true;
    for (size_t i = 0; i < values.size(); ++i) {
        clamped[i] = std::clamp<qint64>(values[i], 0, 99999);
        expectedLine += QStringLiteral("%1").arg(clamped[i], 5, 10, QLatin1Char('0'));
        loadable = loadable && clamped[i] <= 65535;
    }
    if (line != expectedLine)
        return QStringLiteral("buildLine gives \"%1\", expected \"%2\"").arg(line, expectedLine);
    if (!configfile::hasSignature(line))
        return QStringLiteral("buildLine's line \"%1\" has no signature").arg(line);
    const std::optional<configfile::Fields> back = configfile::parseFields(line);
    // A line can be written that must not load: 70000 fits five digits but exceeds 65535, and one
    // such field means that parseFields has to return nothing at all.
    const std::optional<configfile::Fields> expected = loadable ? std::optional(clamped) : std::nullopt;
    if (back != expected)
        return QStringLiteral("parseFields of the saved line \"%1\" gives %2, expected %3")
            .arg(line, fieldsText(back), fieldsText(expected));
    return {};
}

QString checkReadPrefix(const QByteArray &data)
{
    // One folder serves every call in the process, and each call overwrites the same file in it.
    static QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder for readPrefix");
    const QString path = dir.filePath(QStringLiteral("input.Qcf"));

    // An input that starts with 'R' is repeated past the read limit.
    QByteArray content = data;
    if (data.startsWith('R')) {
        // This ends because data holds at least the 'R', so content grows on every pass.
        while (content.size() <= configfile::kReadLimit)
            content += data;
    }
    QFile file(path);
    // Truncating matters because a shorter input would otherwise keep the tail of the one before.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return QStringLiteral("cannot write %1").arg(path);
    // Closing flushes the buffered bytes before readPrefix opens the file by its path.
    file.close();

    const std::optional<QString> text = configfile::readPrefix(path);
    const QString expected = QString::fromLatin1(content.left(configfile::kReadLimit));
    if (!text)
        return QStringLiteral("readPrefix of a readable file of %1 bytes gives nothing").arg(content.size());
    if (*text != expected)
        return QStringLiteral("readPrefix of %1 bytes gives %2 characters that differ from the bytes")
            .arg(content.size())
            .arg(text->size());
    return {};
}

} // namespace

// Returns the message of the first check that fails, or an empty string when all of them hold.
QString checkConfigFile(const QByteArray &data)
{
    const QString text = QString::fromLatin1(data); // as readPrefix gives it

    const bool signature = configfile::hasSignature(text);
    if (signature != data.startsWith("KSW560M"))
        return QStringLiteral("hasSignature of %1 is %2").arg(describe(text)).arg(signature);

    const std::optional<configfile::Fields> fields = configfile::parseFields(text);
    const std::optional<configfile::Fields> expected = reference::configFields(text);
    if (fields != expected)
        return QStringLiteral("parseFields of %1 gives %2, expected %3")
            .arg(describe(text), fieldsText(fields), fieldsText(expected));

    const int correction = configfile::correctionFieldValue(text);
    const qint64 expectedCorrection =
        std::clamp<qint64>(reference::roundHalfEven(reference::leadingNumber(text)), 0, 99999);
    if (correction != expectedCorrection)
        return QStringLiteral("correctionFieldValue of %1 is %2, expected %3")
            .arg(describe(text))
            .arg(correction)
            .arg(expectedCorrection);

    const QString filter = QString::fromUtf8(data);
    // Descriptions and patterns alternate between the bars, so two parts make one entry and an odd
    // last part is dropped: "a|b|c" must give one entry, and an empty filter none.
    const qsizetype entries = configfile::qtNameFilters(filter).size();
    if (entries != filter.split(QLatin1Char('|')).size() / 2)
        return QStringLiteral("qtNameFilters of \"%1\" gives %2 entries").arg(filter.left(120)).arg(entries);

    QString failure = checkBuildLine(data);
    if (failure.isEmpty())
        failure = checkReadPrefix(data);
    return failure;
}

} // namespace fuzzchecks
