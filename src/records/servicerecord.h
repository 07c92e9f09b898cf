// SPDX-License-Identifier: MIT
#pragma once

#include "configfile.h"
#include "controllerlink.h"
#include "datamap.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class SessionRecords;

// The thirteen values of a configuration file, each known or not: the six
// corrections, then the five delays and limits, the AC system and the
// priority option (1 source I main, 2 source II main, 3 no main), in the
// file's order (configfile::Field).
struct ParameterValues
{
    std::array<std::optional<qint64>, configfile::kFieldCount> value{};

    bool parametersKnown() const;  // the seven parameters
    bool correctionsKnown() const; // the six corrections
    // The file's fields; an unknown value is written as 0.
    configfile::Fields fields() const;
    static ParameterValues fromFields(const configfile::Fields &fields);
    // Every value known: the parameters (the priority option as it is, 0
    // included) and the corrections.
    static ParameterValues of(const ParameterSet &parameters, const CorrectionSet &corrections);
    static ParameterValues of(const configfile::Contents &contents)
    {
        return of(contents.parameters, contents.corrections);
    }
};

// A set of values with the times its parameters and its corrections were
// taken (milliseconds since the epoch, -1 while not taken).
struct ParameterSnapshot
{
    ParameterValues values;
    qint64 parametersMs = -1;
    qint64 correctionsMs = -1;
};

// What the controller held when the engineer came and when he left, taken
// from the exchanges that happen anyway: the first good parameter read and
// the poll's first correction read give "as found"; every confirmed register
// write updates "as left". Both are kept as .Qcf files in the session folder
// (as-found.Qcf, as-left.Qcf), so a wrong write can be undone by loading the
// as-found file. Nothing here goes on the line.
class ServiceRecord : public QObject
{
    Q_OBJECT
public:
    static constexpr char kAsFoundFile[] = "as-found.Qcf";
    static constexpr char kAsLeftFile[] = "as-left.Qcf";

    explicit ServiceRecord(SessionRecords &session, QObject *parent = nullptr);

    void parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    void correctionsRead(const datamap::CorrectionBlock &corrections);
    // A register write that sent `value` (empty: the text gave none).
    void registerWritten(quint16 reg, std::optional<quint16> value, ControllerLink::Outcome outcome);
    // A write operation (parameters or corrections) ended: the as-left file
    // is brought up to date once, however many registers it wrote.
    void writeFinished();

    const ParameterSnapshot &asFound() const { return m_asFound; }
    // Empty parameters and corrections (times -1) while nothing was written.
    const ParameterSnapshot &asLeft() const { return m_asLeft; }
    // The controller as last read: parameters from the last good read,
    // corrections from the poll's last correction read.
    const ParameterSnapshot &lastRead() const { return m_lastRead; }

    // What the controller holds as far as the tool knows: reads and
    // confirmed writes together.
    const ParameterValues &known() const { return m_known; }

    // Paths of the files once written (empty before).
    QString asFoundPath() const { return m_asFoundPath; }
    QString asLeftPath() const { return m_asLeftPath; }

    // The configuration file's field of a register (1000..1012) and the
    // field value of a register value: the priority code 3, 2, 1 becomes the
    // option number 1, 2, 3 (any other code has no option: empty).
    static std::optional<int> fieldOfRegister(quint16 reg);
    static std::optional<qint64> fieldValue(quint16 reg, quint16 value);

    // For people, in the program's language: a field's name, and its value
    // with its unit or meaning ("—" when not known).
    static QString fieldName(int field);
    static QString valueText(int field, const std::optional<qint64> &value);

signals:
    // A file could not be written: for the event log. (A file written is
    // not an event: it follows every read and write that changes it.)
    void saveFailed(const QString &path);

private:
    void save(const char *name, const ParameterValues &values, QString *path);

    SessionRecords &m_session;
    ParameterSnapshot m_asFound;
    ParameterSnapshot m_asLeft;
    ParameterSnapshot m_lastRead;
    ParameterValues m_known; // as left is taken from it

    bool m_asLeftChanged = false;
    QString m_asFoundPath;
    QString m_asLeftPath;
};
