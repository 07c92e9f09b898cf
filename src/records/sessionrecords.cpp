// SPDX-License-Identifier: MIT
#include "sessionrecords.h"

#include "safefile.h"
#include "toolsettings.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// Writes complete readings and events as rows of two CSV files that share one session folder. The
// folder is made by the first row or by a call to sessionFolder(), and each file is opened by its
// own first row. A failure goes through stop(), which closes both files and turns later rows away
// until the base folder is set again or recording is switched off and on. Clearing m_sessionFolder
// ends a session, because ensureFolder() makes a new folder whenever it is empty.
const QString kFolderKey = QStringLiteral("records/folder");
const QString kEnabledKey = QStringLiteral("records/enabled");
} // namespace

SessionRecords::SessionRecords(QObject *parent)
    : QObject(parent)
{
    QSettings settings = toolSettings();
    m_baseFolder = settings.value(kFolderKey).toString();
    if (m_baseFolder.isEmpty())
        m_baseFolder = defaultBaseFolder();
    m_enabled = settings.value(kEnabledKey, true).toBool();
}

SessionRecords::~SessionRecords() = default;

QString SessionRecords::defaultBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/sessions");
}

void SessionRecords::setBaseFolder(const QString &folder)
{
    // Cleaning makes "a/b/" and "a/b" compare equal below, so another spelling of the same folder
    // does not start a new session.
    const QString chosen = folder.isEmpty() ? defaultBaseFolder() : QDir::cleanPath(folder);
    // The default is stored as an empty string, not as its path, so the constructor works it out
    // afresh.
    toolSettings().setValue(kFolderKey, folder.isEmpty() ? QString() : chosen);
    // Setting the same folder again restarts stopped records; while they run, it leaves the
    // session alone.
    if (chosen == m_baseFolder && !m_stopped)
        return;
    endSession();
    m_baseFolder = chosen;
    m_stopped = false; // a new place: the records try again
}

void SessionRecords::setEnabled(bool enabled)
{
    toolSettings().setValue(kEnabledKey, enabled);
    // Repeating setEnabled(true) ends here and does not clear m_stopped; only a change from off to
    // on does.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        endSession();
    else
        m_stopped = false;
}

void SessionRecords::endSession()
{
    m_session.close();
    m_events.close();
    m_sessionFolder.clear();
}

void SessionRecords::stop(const QString &reason)
{
    if (m_stopped)
        return;
    // Set before the signal goes out: Records answers it by telling the event log, and an event
    // added there must find the records stopped when it reaches addEvent().
    m_stopped = true;
    endSession();
    emit stopped(reason);
}

QString SessionRecords::sessionFolder()
{
    // Neither m_enabled nor m_stopped is checked here; a caller that must respect them tests them
    // first, as ServiceRecord::save() does.
    ensureFolder();
    return m_sessionFolder;
}

bool SessionRecords::ensureFolder()
{
    if (!m_sessionFolder.isEmpty())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    QString name = QStringLiteral("session-") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QDir base(m_baseFolder);
    // If the plain name is taken, -2 is tried, then -3 and so on.
    for (int n = 2; base.exists(name); ++n) // two sessions in one second
        name = QStringLiteral("session-%1-%2").arg(now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))).arg(n);
    // The user's alone (0700): nobody else may plant a file in it.
    if (!safefile::makePrivateFolder(base.filePath(name))) {
        stop(tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(base.filePath(name))));
        return false;
    }
    m_sessionFolder = base.filePath(name);
    return true;
}

void SessionRecords::addReading(const PollReading &reading)
{
    if (!reading.complete() || !m_enabled || m_stopped)
        return;
    if (!m_session.isOpen()) {
        if (!ensureFolder())
            return;
        QString error;
        const QString path = QDir(m_sessionFolder).filePath(QStringLiteral("session.csv"));
        if (!m_session.open(path, sessionHeader(), &error)) {
            // The two-argument arg() fills both places in one pass, so a "%2" inside the path is
            // not taken for a placeholder.
            stop(tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), error));
            return;
        }
    }
    QString error;
    // The message is put together before stop() closes the file, while its path is still at hand.
    if (!m_session.append(sessionRow(QDateTime::currentDateTime(), reading), &error))
        stop(tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(m_session.path()), error));
}

void SessionRecords::addEvent(const EventEntry &entry)
{
    if (!m_enabled || m_stopped)
        return;
    // An event may come before the first complete reading; it then makes the folder, and
    // session.csv joins it later.
    if (!m_events.isOpen()) {
        if (!ensureFolder())
            return;
        QString error;
        const QString path = QDir(m_sessionFolder).filePath(QStringLiteral("events.csv"));
        if (!m_events.open(path, eventHeader(), &error)) {
            stop(tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), error));
            return;
        }
    }
    QString error;
    if (!m_events.append(eventRow(entry), &error))
        stop(tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(m_events.path()), error));
}

QString SessionRecords::isoTime(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    // The sign is kept apart so that the divisions work on a positive number: -12600 seconds give
    // 210 minutes, written as -03:30.
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString SessionRecords::sessionHeader()
{
    // The order must match sessionRow(), where measurement.value has to supply the eight columns
    // from close_voltage_1 to uc_2.
    return QStringLiteral(
        "time,close_voltage_1,close_voltage_2,ua_1,ub_1,uc_1,ua_2,ub_2,uc_2,"
        "normal_1_delay,normal_2_delay,start_delay,"
        "source_1_normal,source_1_over_voltage,source_1_under_voltage,"
        "source_2_normal,source_2_over_voltage,source_2_under_voltage,"
        "switch_1_closed,switch_2_closed,automatic,manual,source_1_main,source_2_main,generator_start,"
        "version");
}

QString SessionRecords::sessionRow(const QDateTime &time, const PollReading &r)
{
    // Numbers through QString::number: a decimal point whatever the locale.
    QStringList cells{isoTime(time)};
    for (int v : r.measurement.value)
        cells << QString::number(v);
    cells << QString::number(r.delay.Normal1Delay) << QString::number(r.delay.Normal2Delay)
          << QString::number(r.delay.StartDelay);
    const datamap::StatusBlock &s = r.status;
    const auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // Each state is spread over yes/no columns: a source state of 2 gives 0,1,0, and one outside 0
    // to 2 gives 0,0,0. Priority 3 marks source 1 as main, 2 marks source 2, and other codes
    // neither. Dividing by 10.0 keeps the decimal, so version 23 becomes 2.3.
    cells << bit(s.Source1State == 1) << bit(s.Source1State == 2) << bit(s.Source1State == 0)
          << bit(s.Source2State == 1) << bit(s.Source2State == 2) << bit(s.Source2State == 0)
          << bit(s.Switch1State == 0) << bit(s.Switch2State == 0) << bit(s.ManualMode == 0) << bit(s.ManualMode != 0)
          << bit(s.Priority == 3) << bit(s.Priority == 2) << bit(s.GeneratorStart == 1)
          << QString::number(s.SoftwareVersion / 10.0, 'f', 1);
    return cells.join(QLatin1Char(','));
}

QString SessionRecords::eventHeader()
{
    return QStringLiteral("time,event,item,value,outcome,text");
}

QString SessionRecords::eventRow(const EventEntry &e)
{
    // The time is the event's own, not that of writing. The texts go through CsvFile::field(), as
    // they may hold commas, unlike the numbers in sessionRow().
    return QStringList{isoTime(QDateTime::fromMSecsSinceEpoch(e.ms)),
                       CsvFile::field(e.key),
                       CsvFile::field(e.item),
                       CsvFile::field(e.value),
                       CsvFile::field(e.outcome),
                       CsvFile::field(e.text)}
        .join(QLatin1Char(','));
}

#include "moc_sessionrecords.cpp"
