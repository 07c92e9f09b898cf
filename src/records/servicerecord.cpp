// SPDX-License-Identifier: MIT
#include "servicerecord.h"

#include "eventlog.h"
#include "sessionrecords.h"

#include <QDateTime>
#include <QDir>

// Builds three snapshots of the controller's values from reads and confirmed writes, and saves two
// of them as configuration files. Reads fill m_lastRead and m_known, and the first usable read of
// each group also fills m_asFound. A confirmed write changes m_known, which is then copied whole
// into m_asLeft, and writeFinished() saves that once per operation. Parameters and corrections
// arrive separately, so a snapshot carries one time for each group.
bool ParameterValues::parametersKnown() const
{
    // The parameters are the tail of the field order, so a field added after them would count as a
    // parameter too.
    for (int i = configfile::Abnormal1Delay; i < configfile::kFieldCount; ++i)
        if (!value[size_t(i)])
            return false;
    return true;
}

bool ParameterValues::correctionsKnown() const
{
    for (int i = configfile::Corr1A; i <= configfile::Corr2C; ++i)
        if (!value[size_t(i)])
            return false;
    return true;
}

configfile::Fields ParameterValues::fields() const
{
    configfile::Fields f{};
    // From here on an unknown value and a real 0 look alike, so ask parametersKnown() or
    // correctionsKnown() before converting.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = value[i].value_or(0);
    return f;
}

ParameterValues ParameterValues::fromFields(const configfile::Fields &fields)
{
    ParameterValues v;
    for (size_t i = 0; i < fields.size(); ++i)
        v.value[i] = fields[i];
    return v;
}

ParameterValues ParameterValues::of(const ParameterSet &parameters, const CorrectionSet &corrections)
{
    return fromFields(configfile::fieldsOf(parameters, corrections));
}

// Only a reference to the session is kept, so the session must outlive this object; Records sees
// to that by declaring m_session before m_service.
ServiceRecord::ServiceRecord(SessionRecords &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

std::optional<int> ServiceRecord::fieldOfRegister(quint16 reg)
{
    // Callers use the result as an array index, so both ends are checked: 1000 gives field 0, 1006
    // gives field 6 (Abnormal1Delay), 1013 gives nothing.
    if (reg < datamap::kRegCorr1A || reg > datamap::kRegPriority)
        return std::nullopt;
    // Registers 1000..1012 are in the file's field order.
    return int(reg - datamap::kRegCorr1A);
}

std::optional<qint64> ServiceRecord::fieldValue(quint16 reg, quint16 value)
{
    if (reg != datamap::kRegPriority)
        return value;
    return priority::optionOfCode(value);
}

QString ServiceRecord::fieldName(int field)
{
    return EventLog::registerText(quint16(datamap::kRegCorr1A + field));
}

QString ServiceRecord::valueText(int field, const std::optional<qint64> &value)
{
    if (!value)
        return QStringLiteral("—");
    const qint64 v = *value;
    switch (field) {
    case configfile::Abnormal1Delay:
    case configfile::Abnormal2Delay:
    case configfile::StopDelay:
        return tr("%1 s").arg(v);
    case configfile::OverVoltage:
    case configfile::UnderVoltage:
        return tr("%1 V").arg(v);
    case configfile::AcSystem:
        return v == 0 ? tr("0（单相两线）") : v == 1 ? tr("1（三相四线）") : QString::number(v);
    case configfile::PriorityOption:
        return v == 1   ? tr("1（I路为主电源）")
               : v == 2 ? tr("2（II路为主电源）")
               : v == 3 ? tr("3（无主电源）")
                        : QString::number(v);
    default:
        return QString::number(v);
    }
}

void ServiceRecord::parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &p)
{
    // A block whose voltage limits overflow holds no valid AC system or
    // priority: not a complete picture of the controller, so not kept.
    const std::optional<ParameterSet> set = p.set();
    if (outcome != ControllerLink::Outcome::Good || !set)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Starting from the last read keeps its corrections, which this block does not carry.
    ParameterValues read = m_lastRead.values;
    // CorrectionSet() is only a filler: the loop below starts after the corrections, so its values
    // reach no snapshot.
    const ParameterValues values = ParameterValues::of(*set, CorrectionSet());
    for (int i = configfile::Abnormal1Delay; i < configfile::kFieldCount; ++i)
        read.value[size_t(i)] = values.value[size_t(i)];
    // A code that is none of 3, 2, 1 leaves the priority unknown.
    read.value[configfile::PriorityOption] = fieldValue(datamap::kRegPriority, quint16(p.Priority));
    m_lastRead.values = read;
    m_lastRead.parametersMs = now;
    // Copied field by field, since m_known may hold corrections from a confirmed write that
    // m_lastRead lacks.
    for (int i = configfile::Abnormal1Delay; i < configfile::kFieldCount; ++i)
        m_known.value[size_t(i)] = read.value[size_t(i)];

    // Later reads end here, so values changed by a write after the first read cannot pass for the
    // ones found.
    if (m_asFound.parametersMs >= 0)
        return;
    for (int i = configfile::Abnormal1Delay; i < configfile::kFieldCount; ++i)
        m_asFound.values.value[size_t(i)] = read.value[size_t(i)];
    m_asFound.parametersMs = now;
    save(kAsFoundFile, m_asFound.values, &m_asFoundPath);
}

void ServiceRecord::correctionsRead(const datamap::CorrectionBlock &c)
{
    // An empty block must not set correctionsMs, or it would use up the one chance to take the
    // corrections as found.
    if (c.decoded == 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Fields after one that overflowed were not decoded: they stay unknown.
    for (int i = 0; i < c.decoded; ++i) {
        // With decoded at 4, fields 0 to 3 are replaced, while 4 and 5 keep whatever was there
        // before.
        m_lastRead.values.value[size_t(i)] = c.value[size_t(i)];
        m_known.value[size_t(i)] = c.value[size_t(i)];
    }
    m_lastRead.correctionsMs = now;
    if (m_asFound.correctionsMs >= 0)
        return;
    for (int i = 0; i < c.decoded; ++i)
        m_asFound.values.value[size_t(i)] = c.value[size_t(i)];
    m_asFound.correctionsMs = now;
    // The as-found file was written before the corrections were known.
    if (m_asFound.parametersMs >= 0)
        save(kAsFoundFile, m_asFound.values, &m_asFoundPath);
}

void ServiceRecord::registerWritten(quint16 reg, std::optional<quint16> value, ControllerLink::Outcome outcome)
{
    if (outcome != ControllerLink::Outcome::Good)
        return;
    const std::optional<int> field = fieldOfRegister(reg);
    if (!field || !value)
        return;
    // A priority code without an option empties the field; parametersKnown() is then false and
    // writeFinished() holds the file back until a later write brings a complete set.
    m_known.value[size_t(*field)] = fieldValue(reg, *value);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // All of m_known is taken, so fields that were not written appear with the value last read.
    m_asLeft.values = m_known;
    if (*field <= configfile::Corr2C)
        m_asLeft.correctionsMs = now;
    else
        m_asLeft.parametersMs = now;
    m_asLeftChanged = true;
}

void ServiceRecord::writeFinished()
{
    // A file needs the seven parameters; corrections written before any
    // parameter was known wait for them.
    if (!m_asLeftChanged || !m_asLeft.values.parametersKnown())
        return;
    m_asLeftChanged = false;
    save(kAsLeftFile, m_asLeft.values, &m_asLeftPath);
}

void ServiceRecord::save(const char *name, const ParameterValues &values, QString *path)
{
    // Only where the session records are kept.
    if (!m_session.enabled() || m_session.isStopped())
        return;
    // Asking for the folder may create it. If that fails, the session stops and signals so itself,
    // hence no saveFailed for an empty result.
    const QString folder = m_session.sessionFolder();
    if (folder.isEmpty())
        return;
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    const bool saved =
        configfile::writeLine(file, configfile::buildLine(values.fields()), configfile::Place::Private);
    // The path changes only on success, so after a failed rewrite it still names the file saved
    // earlier.
    if (saved)
        *path = file;
    else
        emit saveFailed(file);
}

#include "moc_servicerecord.cpp"
