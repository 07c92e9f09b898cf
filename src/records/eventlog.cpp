// SPDX-License-Identifier: MIT
#include "eventlog.h"

#include "frameverdict.h"
#include "parameterset.h"
#include "servicerecord.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Keeps a bounded list of events and shows it as a two-column table model. Status readings, line
// events, port changes, commands, parameter reads and file actions come in through their own
// methods, which turn them into a fixed key, values for the records and a translated sentence, and
// hand these to add(). A status is compared with the last good one, so that changes are logged and
// not every poll. Line loss and return share m_lineLost and m_silentReads. Confirmed switch
// commands wait in m_pendingCommands until later status reads settle them.
QString sourceStateKey(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("under_voltage");
    case 1:
        return QStringLiteral("normal");
    case 2:
        return QStringLiteral("over_voltage");
    default:
        return QStringLiteral("code_%1").arg(code);
    }
}

// Gives the fixed name that the switch_command and switch_result entries of one command share. A
// coil other than the four known ones is written as its number.
QString coilKey(quint16 coil)
{
    switch (coil) {
    case datamap::kCoilCloseSource1:
        return QStringLiteral("close_source_1");
    case datamap::kCoilCloseSource2:
        return QStringLiteral("close_source_2");
    case datamap::kCoilAutomatic:
        return QStringLiteral("automatic");
    case datamap::kCoilManual:
        return QStringLiteral("manual");
    default:
        return QString::number(coil);
    }
}

} // namespace

EventLog::EventLog(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Stamps the entry with the current time and appends it as the newest row. The list is trimmed
// first, so it does not grow past kKept.
void EventLog::add(const QString &key, const QString &item, const QString &value, const QString &outcome,
                   const QString &text)
{
    EventEntry e{QDateTime::currentMSecsSinceEpoch(), key, item, value, outcome, text};
    if (int(m_entries.size()) == kKept) {
        // Row 0 is the oldest entry. The begin and end calls must enclose the change itself, or
        // attached views lose track of the rows.
        beginRemoveRows(QModelIndex(), 0, 0);
        m_entries.pop_front();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size()));
    m_entries.push_back(e);
    endInsertRows();
    // Emitted last, when the model already holds the new row, so a listener may read the model.
    emit eventAdded(m_entries.back());
}

// Logs what changed since the last good status. A tick without a good status leaves the remembered
// status, the version check and the pending commands as they were.
void EventLog::addReading(const PollReading &reading)
{
    if (!reading.statusGood)
        return;
    const datamap::StatusBlock &s = reading.status;
    if (m_checkVersion) {
        // The first status read after the port was taken back.
        m_checkVersion = false;
        // -1 stands for no status before the loss; there is then no version to compare with. The
        // flag is cleared above in either case, so the check runs once for each port taken back.
        if (m_versionBefore >= 0 && s.SoftwareVersion != m_versionBefore) {
            const QString text = tr("控制器软件版本与断线前不同：%1 → %2。接上的可能是另一台控制器。")
                                     .arg(versionText(m_versionBefore), versionText(s.SoftwareVersion));
            // The value is the raw byte, while the sentence shows it in tenths: 12 is recorded as
            // 12 and shown as 1.2.
            add(QStringLiteral("controller_changed"), QStringLiteral("software_version"),
                QString::number(s.SoftwareVersion), QString(), text);
            emit controllerChanged(text);
        }
    }
    const bool first = !m_lastStatus;
    // Must be copied before m_lastStatus is overwritten. On the first status the default block is
    // a mere placeholder: each test below begins with `first`, so every item is logged once as a
    // starting state.
    const datamap::StatusBlock old = first ? datamap::StatusBlock() : *m_lastStatus;
    m_lastStatus = s;

    // Any source number other than 1 is worded as II. In the default case the second arg() fills
    // %2, since %1 is already taken by the source.
    const auto sourceText = [](int source, int code) {
        switch (code) {
        case 0:
            return tr("%1路电源欠压").arg(source == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        case 1:
            return tr("%1路电源正常").arg(source == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        case 2:
            return tr("%1路电源过压").arg(source == 1 ? QStringLiteral("I") : QStringLiteral("II"));
        default:
            return tr("%1路电源状态代码 %2").arg(source == 1 ? QStringLiteral("I") : QStringLiteral("II")).arg(code);
        }
    };
    if (first || s.Source1State != old.Source1State)
        add(QStringLiteral("source_1"), QString(), sourceStateKey(s.Source1State), QString(),
            sourceText(1, s.Source1State));
    if (first || s.Source2State != old.Source2State)
        add(QStringLiteral("source_2"), QString(), sourceStateKey(s.Source2State), QString(),
            sourceText(2, s.Source2State));
    // Compared as zero or not zero, the same split the entry uses. A state going from 1 to 2 is
    // still open and logs nothing.
    if (first || (s.Switch1State == 0) != (old.Switch1State == 0))
        add(QStringLiteral("switch_1"), QString(),
            s.Switch1State == 0 ? QStringLiteral("closed") : QStringLiteral("open"), QString(),
            s.Switch1State == 0 ? tr("I路开关合闸") : tr("I路开关分闸"));
    if (first || (s.Switch2State == 0) != (old.Switch2State == 0))
        add(QStringLiteral("switch_2"), QString(),
            s.Switch2State == 0 ? QStringLiteral("closed") : QStringLiteral("open"), QString(),
            s.Switch2State == 0 ? tr("II路开关合闸") : tr("II路开关分闸"));
    if (first || (s.ManualMode == 0) != (old.ManualMode == 0))
        add(QStringLiteral("mode"), QString(),
            s.ManualMode == 0 ? QStringLiteral("automatic") : QStringLiteral("manual"), QString(),
            s.ManualMode == 0 ? tr("自动方式") : tr("手动方式"));
    // Compared by exact code, unlike the switches, so a change between two unknown codes is logged
    // too.
    if (first || s.Priority != old.Priority) {
        // Code 1 has no name of its own here and is recorded as code_1.
        const QString value = s.Priority == priority::kCodeSource1   ? QStringLiteral("source_1")
                              : s.Priority == priority::kCodeSource2 ? QStringLiteral("source_2")
                                                                     : QStringLiteral("code_%1").arg(s.Priority);
        // In the words Compare and the report's tables use for the setting.
        const auto option = ServiceRecord::fieldValue(datamap::kRegPriority, s.Priority);
        const QString text = option ? tr("主电源优先：%1").arg(registerValueText(datamap::kRegPriority, s.Priority))
                                    : tr("主电源优先代码 %1").arg(s.Priority);
        add(QStringLiteral("priority"), QString(), value, QString(), text);
    }
    // Only 1 counts as on. A change from 0 to 2 stays off and logs nothing.
    if (first || (s.GeneratorStart == 1) != (old.GeneratorStart == 1))
        add(QStringLiteral("generator_start"), QString(),
            s.GeneratorStart == 1 ? QStringLiteral("on") : QStringLiteral("off"), QString(),
            s.GeneratorStart == 1 ? tr("发电机启动") : tr("发电机停止"));
    // What the confirmed commands before did, after the changes they made.
    judgeCommands(s);
}

// Runs on each good reply or echo. It always restarts the count of failed reads, but writes an
// entry only if a loss was logged before, so normal traffic adds no rows.
void EventLog::lineBack()
{
    m_silentReads = 0;
    if (m_lineLost) {
        m_lineLost = false;
        // A changed port name is tested first, so a port that was both renamed and matched by path
        // alone is logged as moved. The notes are cleared afterwards so that they do not colour a
        // later return.
        if (!m_backMovedTo.isEmpty())
            add(QStringLiteral("line_back"), m_backMovedTo, QStringLiteral("moved"), QString(),
                tr("线路恢复：控制器有应答。适配器回来时的端口名是 %1（断线前是 %2）。")
                    .arg(m_backMovedTo, m_backMovedFrom));
        else if (m_backByPath.isEmpty())
            add(QStringLiteral("line_back"), QString(), QString(), QString(), tr("线路恢复：控制器有应答"));
        else
            add(QStringLiteral("line_back"), m_backByPath, QStringLiteral("device_path"), QString(),
                tr("线路恢复：控制器有应答。端口 %1 只凭设备路径认回（没有序列号可核对），"
                   "接上的不一定是原来的适配器和控制器。")
                    .arg(m_backByPath));
        m_backByPath.clear();
        m_backMovedFrom.clear();
        m_backMovedTo.clear();
    }
}

// Writes no entry: an open port does not yet mean that the controller answers. The facts are kept
// for lineBack(), which logs them at the first good frame, and the next good status is set to be
// checked for another software version.
void EventLog::portTakenBack(bool byPathAlone, const QString &device, const QString &deviceAtLoss)
{
    m_backByPath = byPathAlone ? device : QString();
    // If either name is empty there is nothing to compare, and the port does not count as moved.
    const bool moved = !deviceAtLoss.isEmpty() && !device.isEmpty() && deviceAtLoss != device;
    m_backMovedFrom = moved ? deviceAtLoss : QString();
    m_backMovedTo = moved ? device : QString();
    m_checkVersion = true;
    // Taken now, because the next good status replaces m_lastStatus.
    m_versionBefore = m_lastStatus ? m_lastStatus->SoftwareVersion : -1;
}

// Decides from replies and echoes whether the line is alive. A good one of either kind proves it
// is; failed replies count towards a loss.
void EventLog::addLineEvent(const LineEvent &event)
{
    if (event.type != LineEvent::Type::Reply && event.type != LineEvent::Type::Echo)
        return;
    // A read whose window another exchange took over tells nothing of the line.
    if (event.displaced)
        return;
    const frameverdict::Verdict v = frameverdict::classify(event);
    if (frameverdict::isGood(v)) {
        lineBack();
        return;
    }
    // A failed echo neither counts as a failed read nor resets the count.
    if (event.type != LineEvent::Type::Reply)
        return;
    // Despite the counter's name, a reply with a bad CRC or a wrong length counts as well as
    // silence. The test for equality fires at one point in a run of failures, and m_lineLost keeps
    // a second entry from following one that portFailed() wrote.
    if (++m_silentReads == kSilentReadsForLost && !m_lineLost) {
        m_lineLost = true;
        add(QStringLiteral("line_lost"), QString(), QString(), QStringLiteral("no_reply"),
            tr("线路中断：连续 %1 次读取无正确应答").arg(kSilentReadsForLost));
    }
}

void EventLog::portFailed(const QString &reason)
{
    // What the commands before did, no read will tell now.
    m_pendingCommands.clear();
    // Set without testing it first, so a port failure is logged even when silence had already been
    // logged as a loss. It also makes the next good frame write line_back.
    m_lineLost = true;
    m_silentReads = 0;
    add(QStringLiteral("line_lost"), QString(), reason, QStringLiteral("port_failed"), tr("线路中断：端口故障"));
}

// Only logs the choice; the state of the line is left to the frames that follow.
void EventLog::portChosen(const QString &entry, bool opened)
{
    add(QStringLiteral("port_change"), entry, QString(), opened ? QStringLiteral("ok") : QStringLiteral("failed"),
        opened ? tr("端口改为 %1").arg(entry) : tr("端口 %1 无法打开").arg(entry));
}

namespace {
// Each outcome of an exchange: its key in events.csv and its words in the log.
struct OutcomeName
{
    ControllerLink::Outcome outcome;
    // Written to the records as it stands, never translated.
    const char *key;
    // Source text for tr(), which looks it up when the entry is made.
    const char *text;
};
using O = ControllerLink::Outcome;
// QT_TRANSLATE_NOOP only marks the words for the translation tools. Its context must stay
// "EventLog", the one tr() uses in outcomeText(), or the translations are not found.
const OutcomeName kOutcomes[] = {
    {O::Good, "ok", QT_TRANSLATE_NOOP("EventLog", "成功")},
    {O::NoReply, "no_reply", QT_TRANSLATE_NOOP("EventLog", "无应答")},
    {O::BadCrc, "bad_crc", QT_TRANSLATE_NOOP("EventLog", "CRC 错误")},
    {O::WrongEcho, "wrong_echo", QT_TRANSLATE_NOOP("EventLog", "回送不符")},
    {O::PortFailed, "port_failed", QT_TRANSLATE_NOOP("EventLog", "端口故障")},
    {O::NotOpen, "port_not_open", QT_TRANSLATE_NOOP("EventLog", "端口未打开")},
    {O::Busy, "busy", QT_TRANSLATE_NOOP("EventLog", "线路忙")},
    {O::Cancelled, "cancelled", QT_TRANSLATE_NOOP("EventLog", "已取消")},
    {O::OutOfRange, "out_of_range", QT_TRANSLATE_NOOP("EventLog", "数值超出范围")},
};

// The result points into the static table and stays valid. It is null for an outcome without a
// row, which both callers turn into an empty string.
const OutcomeName *outcomeName(ControllerLink::Outcome outcome)
{
    for (const OutcomeName &n : kOutcomes)
        if (n.outcome == outcome)
            return &n;
    return nullptr;
}
} // namespace

QString EventLog::outcomeKey(ControllerLink::Outcome outcome)
{
    const OutcomeName *n = outcomeName(outcome);
    return n ? QString::fromLatin1(n->key) : QString();
}

QString EventLog::outcomeText(ControllerLink::Outcome outcome)
{
    const OutcomeName *n = outcomeName(outcome);
    return n ? tr(n->text) : QString();
}

// The table is indexed by the distance from register 1000, so its order must follow the register
// numbers: 1009 gives index 9, over_voltage. A number outside 1000..1012 is written as digits.
QString EventLog::registerKey(quint16 reg)
{
    // clang-format off
    static const char *const keys[] = {"correction_1a", "correction_1b", "correction_1c", "correction_2a",
                                       "correction_2b", "correction_2c", "abnormal_1_delay", "abnormal_2_delay",
                                       "stop_delay", "over_voltage", "under_voltage", "ac_system", "priority"};
    // clang-format on
    if (reg >= datamap::kRegCorr1A && reg <= datamap::kRegPriority)
        return QString::fromLatin1(keys[reg - datamap::kRegCorr1A]);
    return QString::number(reg);
}

QString EventLog::registerText(quint16 reg)
{
    switch (reg) {
    case datamap::kRegCorr1A:
        return tr("I路A相修正值");
    case datamap::kRegCorr1B:
        return tr("I路B相修正值");
    case datamap::kRegCorr1C:
        return tr("I路C相修正值");
    case datamap::kRegCorr2A:
        return tr("II路A相修正值");
    case datamap::kRegCorr2B:
        return tr("II路B相修正值");
    case datamap::kRegCorr2C:
        return tr("II路C相修正值");
    case datamap::kRegAbnormal1Delay:
        return tr("I路异常延时");
    case datamap::kRegAbnormal2Delay:
        return tr("II路异常延时");
    case datamap::kRegStopDelay:
        return tr("停机延时");
    case datamap::kRegOverVoltage:
        return tr("过压值");
    case datamap::kRegUnderVoltage:
        return tr("欠压值");
    case datamap::kRegAcSystem:
        return tr("交流制式");
    case datamap::kRegPriority:
        return tr("主电源优先");
    default:
        return tr("寄存器 %1").arg(reg);
    }
}

namespace {
// Whether the status shows what a switch command asks for.
bool commandShown(quint16 coil, const datamap::StatusBlock &s)
{
    // For both switches 0 means closed, and for ManualMode 0 means automatic.
    switch (coil) {
    case datamap::kCoilCloseSource1:
        return s.Switch1State == 0;
    case datamap::kCoilCloseSource2:
        return s.Switch2State == 0;
    case datamap::kCoilAutomatic:
        return s.ManualMode == 0;
    case datamap::kCoilManual:
        return s.ManualMode != 0;
    default:
        // An unknown coil is never seen as carried out, so its command ends as no_change.
        return false;
    }
}
} // namespace

// Holds each confirmed command against a good status. One that now shows the wanted state is
// logged as changed and removed; the others use up one of their reads, and are logged as no_change
// when none is left.
void EventLog::judgeCommands(const datamap::StatusBlock &s)
{
    // The loop header does not advance: erase() already returns the next element, and a step on
    // top of that would skip one.
    for (auto it = m_pendingCommands.begin(); it != m_pendingCommands.end();) {
        const bool shown = commandShown(it->coil, s);
        // A state that was there before the command proves nothing, so such a command is not
        // credited with a change and runs out its reads.
        if (shown && !it->wasAlready) {
            add(QStringLiteral("switch_result"), coilKey(it->coil), QStringLiteral("changed"), QString(),
                tr("%1：之后的轮询读到了相应的变化").arg(commandText(it->coil)));
            it = m_pendingCommands.erase(it);
            continue;
        }
        // With readsLeft at 3, two reads without a change keep the command waiting and the third
        // one settles it.
        if (--it->readsLeft > 0) {
            ++it;
            continue;
        }
        const QString what = commandText(it->coil);
        const QString text =
            s.ManualMode == 0
                ? tr("%1：之后 %2 次轮询未见变化（控制器处于自动方式）").arg(what).arg(kStatusReadsToSeeCommand)
                : tr("%1：之后 %2 次轮询未见变化（控制器处于手动方式）").arg(what).arg(kStatusReadsToSeeCommand);
        // The outcome column carries the mode found in this same status, which is the one the
        // sentence names.
        add(QStringLiteral("switch_result"), coilKey(it->coil), QStringLiteral("no_change"),
            s.ManualMode == 0 ? QStringLiteral("automatic") : QStringLiteral("manual"), text);
        it = m_pendingCommands.erase(it);
    }
}

// Used for the confirmation and for the later result, so both entries name a command in the same
// words.
QString EventLog::commandText(quint16 coil)
{
    switch (coil) {
    case datamap::kCoilCloseSource1:
        return tr("I路合闸命令");
    case datamap::kCoilCloseSource2:
        return tr("II路合闸命令");
    case datamap::kCoilAutomatic:
        return tr("自动方式命令");
    case datamap::kCoilManual:
        return tr("手动方式命令");
    default:
        return tr("线圈 %1 命令").arg(coil);
    }
}

// Logs every attempt, but only a confirmed command is queued for judgeCommands(). For a failed one
// the outcome is the whole story.
void EventLog::switchCommand(quint16 coil, ControllerLink::Outcome outcome)
{
    const QString what = commandText(coil);
    if (outcome == ControllerLink::Outcome::Good) {
        // The echo says the controller took the command, no more.
        add(QStringLiteral("switch_command"), coilKey(coil), QString(), outcomeKey(outcome),
            tr("%1：控制器已确认命令").arg(what));
        PendingCommand p;
        p.coil = coil;
        // Judged from the last status known when the command is logged. It has to be fixed here,
        // since later reads replace m_lastStatus.
        p.wasAlready = m_lastStatus && commandShown(coil, *m_lastStatus);
        m_pendingCommands.push_back(p);
        return;
    }
    add(QStringLiteral("switch_command"), coilKey(coil), QString(), outcomeKey(outcome),
        tr("%1：%2").arg(what, outcomeText(outcome)));
}

// The block is looked at only when the outcome is Good; otherwise the value stays empty and the
// sentence holds just the outcome.
void EventLog::parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &p)
{
    QString value;
    QString text = tr("读取参数：%1").arg(outcomeText(outcome));
    if (outcome == ControllerLink::Outcome::Good) {
        // A voltage that did not decode is recorded as "-", so that it cannot be taken for a
        // reading of 0.
        const auto opt = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        const auto said = [](quint16 reg, const std::optional<int> &v) {
            // The cast loses nothing: the one-byte fields end at 255 and u16At() gives at most
            // 32767.
            return v ? registerValueText(reg, quint16(*v)) : QStringLiteral("—");
        };
        // Each arg() fills the lowest markers still open, so the calls must keep the order of the
        // text: the two voltages take %4 and %5, AcSystem %6 and Priority %7.
        value = QStringLiteral("abnormal_1_delay=%1;abnormal_2_delay=%2;stop_delay=%3;over_voltage=%4;"
                               "under_voltage=%5;ac_system=%6;priority=%7")
                    .arg(p.Abnormal1Delay)
                    .arg(p.Abnormal2Delay)
                    .arg(p.StopDelay)
                    .arg(opt(p.OverVoltage), opt(p.UnderVoltage))
                    .arg(p.AcSystem)
                    .arg(p.Priority);
        // One arg() call fills all eight markers in a single pass, so a percent sign inside a
        // value is not taken for a marker.
        text =
            tr("读取参数：%1（I路异常延时 %2，II路异常延时 %3，停机延时 %4，过压值 %5，欠压值 %6，交流制式 "
               "%7，主电源优先 %8）")
                .arg(outcomeText(outcome), said(datamap::kRegAbnormal1Delay, p.Abnormal1Delay),
                     said(datamap::kRegAbnormal2Delay, p.Abnormal2Delay), said(datamap::kRegStopDelay, p.StopDelay),
                     said(datamap::kRegOverVoltage, p.OverVoltage), said(datamap::kRegUnderVoltage, p.UnderVoltage),
                     said(datamap::kRegAcSystem, p.AcSystem), said(datamap::kRegPriority, p.Priority));
    }
    add(QStringLiteral("parameter_read"), QString(), value, outcomeKey(outcome), text);
}

// Falls back to the plain number twice: when the register has no field in ServiceRecord, and when
// the field has no value for this code.
QString EventLog::registerValueText(quint16 reg, quint16 value)
{
    const auto field = ServiceRecord::fieldOfRegister(reg);
    if (!field)
        return QString::number(value);
    const auto fieldValue = ServiceRecord::fieldValue(reg, value);
    return fieldValue ? ServiceRecord::valueText(*field, fieldValue) : QString::number(value);
}

void EventLog::registerWritten(quint16 reg, const QString &text, std::optional<quint16> value,
                               ControllerLink::Outcome outcome)
{
    // The corrections are the lowest registers, so one comparison is enough: 1005 is logged as
    // correction_write, 1006 as parameter_write.
    const bool correction = reg <= datamap::kRegCorr2C;
    // A setting in the words Compare uses; a correction as typed.
    const QString said = !correction && value ? registerValueText(reg, *value) : text;
    // The value column keeps the text as passed in; the wording from registerValueText() goes into
    // the sentence only.
    add(correction ? QStringLiteral("correction_write") : QStringLiteral("parameter_write"), registerKey(reg), text,
        outcomeKey(outcome), tr("写入%1 = %2：%3").arg(registerText(reg), said, outcomeText(outcome)));
}

// The full path goes into the item column, while the sentence shows just the file name.
void EventLog::configurationSaved(const QString &path, bool saved)
{
    add(QStringLiteral("config_save"), path, QString(), saved ? QStringLiteral("ok") : QStringLiteral("failed"),
        saved ? tr("配置已保存到 %1").arg(QFileInfo(path).fileName())
              : tr("配置无法保存到 %1").arg(QFileInfo(path).fileName()));
}

void EventLog::configurationLoaded(const QString &path, bool loaded)
{
    add(QStringLiteral("config_load"), path, QString(), loaded ? QStringLiteral("ok") : QStringLiteral("failed"),
        loaded ? tr("配置已从 %1 载入").arg(QFileInfo(path).fileName())
               : tr("配置文件 %1 无法载入").arg(QFileInfo(path).fileName()));
}

// Goes through add() like other events, so listeners learn of the stop from the same signal.
void EventLog::recordsStopped(const QString &reason)
{
    add(QStringLiteral("records_stopped"), QString(), QString(), QStringLiteral("failed"),
        tr("记录已停止：%1").arg(reason));
}

int EventLog::rowCount(const QModelIndex &parent) const
{
    // The table is flat: Qt asks with a valid parent for the children of a cell, and there are
    // none.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int EventLog::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant EventLog::data(const QModelIndex &index, int role) const
{
    // The row is tested against the present count before entry() is asked for it.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= count())
        return QVariant();
    const EventEntry &e = entry(index.row());
    // The time is stored in milliseconds since the epoch and turned into local time only for
    // display.
    if (index.column() == 0)
        return QDateTime::fromMSecsSinceEpoch(e.ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return e.text;
}

QVariant EventLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles are left to Qt's default, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? tr("时间") : tr("事件");
}

#include "moc_eventlog.cpp"
