// SPDX-License-Identifier: MIT
#pragma once

#include "csvfile.h"
#include "eventlog.h"
#include "pollreading.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// The files of one session: session.csv (a row per good tick) and events.csv
// (a row per event) in a folder of its own, named after the date and time
// the session's first row was written. The folder lies under the user's
// data folder unless Tools → Settings names another.
//
// Anything that goes wrong with the files (a folder that cannot be made, a
// full disk, a file removed while open) stops the records once, with one
// `stopped` signal; nothing else is affected.
class SessionRecords : public QObject
{
    Q_OBJECT
public:
    explicit SessionRecords(QObject *parent = nullptr);
    ~SessionRecords() override;

    // Where session folders go by default: the user's data folder.
    static QString defaultBaseFolder();
    QString baseFolder() const { return m_baseFolder; }
    // Another base folder: the session goes on in a new folder there. Kept in
    // the settings; empty means the default.
    void setBaseFolder(const QString &folder);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isStopped() const { return m_stopped; }

    // The folder of this session; it is made when asked for (empty when it
    // cannot be made).
    QString sessionFolder();
    QString currentSessionFolder() const { return m_sessionFolder; }

    void addReading(const PollReading &reading);
    void addEvent(const EventEntry &entry);

    static QString sessionHeader();
    static QString sessionRow(const QDateTime &time, const PollReading &reading);
    static QString eventHeader();
    static QString eventRow(const EventEntry &entry);
    // ISO 8601 local time to the millisecond with the offset from UTC.
    static QString isoTime(const QDateTime &time);

signals:
    void stopped(const QString &reason);

private:
    bool ensureFolder();
    void stop(const QString &reason);
    void endSession();

    QString m_baseFolder;
    QString m_sessionFolder;
    bool m_enabled = true;
    bool m_stopped = false;
    CsvFile m_session;
    CsvFile m_events;
};
