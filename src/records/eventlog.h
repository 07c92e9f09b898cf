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
#include <vector>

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
    // Status reads after a confirmed switch command in which the switch or
    // mode it asked for is looked for. An echo only says that the
    // controller took the command; whether it acted (it does not close a
    // switch in automatic mode) only the next polls tell.
    static constexpr int kStatusReadsToSeeCommand = 3;

    explicit EventLog(QObject *parent = nullptr);

    // Changes against the last status read (the first status read gives the
    // state as found).
    void addReading(const PollReading &reading);
    // Line lost after kSilentReadsForLost block reads in a row without a
    // good reply, back at the next good reply or echo.
    void addLineEvent(const LineEvent &event);
    // The port failed: the line is lost (once per loss). The reason, in
    // the words of the system, goes to the machines' column only.
    void portFailed(const QString &reason);
    // The watch took the lost port back: the line's "back" event says so
    // when the port was known by its device path alone (`device`), and the
    // next status read is held against the controller's version before the
    // loss. When the port came back under another device than it had at the
    // loss (`deviceAtLoss`: an adapter plugged in again under another COM
    // name), the "back" event names both.
    void portTakenBack(bool byPathAlone, const QString &device, const QString &deviceAtLoss = QString());
    void portChosen(const QString &entry, bool opened);
    void switchCommand(quint16 coil, ControllerLink::Outcome outcome);
    void parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &parameters);
    // A register write of `text`; `value` is what it sent (empty when the
    // text gave no register value).
    void registerWritten(quint16 reg, const QString &text, std::optional<quint16> value,
                         ControllerLink::Outcome outcome);
    void configurationSaved(const QString &path, bool saved);
    void configurationLoaded(const QString &path, bool loaded);
    void recordsStopped(const QString &reason);

    int count() const { return int(m_entries.size()); }
    const EventEntry &entry(int row) const { return m_entries[size_t(row)]; }

    static QString outcomeKey(ControllerLink::Outcome outcome);
    static QString outcomeText(ControllerLink::Outcome outcome);
    static QString registerKey(quint16 reg);
    static QString registerText(quint16 reg);
    // A register's value for people, as Compare and the report's tables say
    // it: "10 s", "260 V", "1（I路为主电源）".
    static QString registerValueText(quint16 reg, quint16 value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void eventAdded(const EventEntry &entry);
    // The controller answering after the port was taken back has another
    // software version than the one before the loss; `text` says so.
    void controllerChanged(const QString &text);

private:
    void add(const QString &key, const QString &item, const QString &value, const QString &outcome,
             const QString &text);
    void lineBack();
    void judgeCommands(const datamap::StatusBlock &status);
    static QString commandText(quint16 coil);

    // A confirmed command whose effect the next status reads are to show.
    struct PendingCommand
    {
        quint16 coil = 0;
        bool wasAlready = false; // the controller was in that state when the command went
        int readsLeft = kStatusReadsToSeeCommand;
    };
    std::vector<PendingCommand> m_pendingCommands;

    std::deque<EventEntry> m_entries;
    std::optional<datamap::StatusBlock> m_lastStatus;
    int m_silentReads = 0;
    bool m_lineLost = false;
    QString m_backByPath;                   // device path of a port taken back by its path alone
    QString m_backMovedFrom, m_backMovedTo; // a port taken back under another device
    bool m_checkVersion = false;
    int m_versionBefore = -1;
};
