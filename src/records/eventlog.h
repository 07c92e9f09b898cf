// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "datamap.h"
#include "lineevent.h"
#include "pollreading.h"

#include <QAbstractTableModel>
#include <QString>

#include <deque>
#include <optional>

// One line of the event log: stable English keys for machines, and the
// sentence in the language of the program for people.
struct EventEntry
{
    qint64 ms = 0;   // milliseconds since the epoch
    QString key;     // what happened: source_1, switch_command, line_lost, ...
    QString item;    // what it happened to: a register, a coil, a file, a port
    QString value;   // the new state or the value written
    QString outcome; // ok, no_reply, failed, ... (empty for a state change)
    QString text;    // the sentence
};

// Turns what the poll reads, what the engineer does and what happens on the
// line into events, and keeps the last of them for the Events window.
class EventLog : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kKept = 10000;
    // Block reads without a good reply, one after the other, that make the
    // line count as lost.
    static constexpr int kSilentReadsForLost = 3;

    explicit EventLog(QObject *parent = nullptr);

    // Changes against the last status read (the first status read gives the
    // state as found).
    void addReading(const PollReading &reading);
    // Line lost after kSilentReadsForLost block reads in a row without a
    // good reply, back at the next good reply or echo.
    void addLineEvent(const LineEvent &event);
    void portFailed(const QString &reason);
    void portChosen(const QString &entry, bool opened);
    void switchCommand(quint16 coil, ControllerLink::Outcome outcome);
    void parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    void registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome);
    void configurationSaved(const QString &path, bool saved);
    void configurationLoaded(const QString &path, bool loaded);
    void recordsStopped(const QString &reason);

    int count() const { return int(m_entries.size()); }
    const EventEntry &entry(int row) const { return m_entries[size_t(row)]; }

    static QString outcomeKey(ControllerLink::Outcome outcome);
    static QString outcomeText(ControllerLink::Outcome outcome);
    static QString registerKey(quint16 reg);
    static QString registerText(quint16 reg);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void eventAdded(const EventEntry &entry);

private:
    void add(const QString &key, const QString &item, const QString &value, const QString &outcome,
             const QString &text);
    void lineBack();

    std::deque<EventEntry> m_entries;
    std::optional<datamap::StatusBlock> m_lastStatus;
    int m_silentReads = 0;
    bool m_lineLost = false;
};
