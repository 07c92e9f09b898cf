// SPDX-License-Identifier: MIT
#include "eventlog.h"

#include "frameverdict.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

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

void EventLog::add(const QString &key, const QString &item, const QString &value, const QString &outcome,
                   const QString &text)
{
    EventEntry e{QDateTime::currentMSecsSinceEpoch(), key, item, value, outcome, text};
    if (int(m_entries.size()) == kKept) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_entries.pop_front();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size()));
    m_entries.push_back(e);
    endInsertRows();
    emit eventAdded(m_entries.back());
}

void EventLog::addReading(const PollReading &reading)
{
    if (!reading.statusGood)
        return;
    const datamap::StatusBlock &s = reading.status;
    const bool first = !m_lastStatus;
    const datamap::StatusBlock old = first ? datamap::StatusBlock() : *m_lastStatus;
    m_lastStatus = s;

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
    if (first || s.Priority != old.Priority) {
        const QString value = s.Priority == 3   ? QStringLiteral("source_1")
                              : s.Priority == 2 ? QStringLiteral("source_2")
                                                : QStringLiteral("code_%1").arg(s.Priority);
        const QString text = s.Priority == 3   ? tr("I路为主电源")
                             : s.Priority == 2 ? tr("II路为主电源")
                                               : tr("主电源优先代码 %1").arg(s.Priority);
        add(QStringLiteral("priority"), QString(), value, QString(), text);
    }
    if (first || (s.GeneratorStart == 1) != (old.GeneratorStart == 1))
        add(QStringLiteral("generator_start"), QString(),
            s.GeneratorStart == 1 ? QStringLiteral("on") : QStringLiteral("off"), QString(),
            s.GeneratorStart == 1 ? tr("发电机启动") : tr("发电机停止"));
}

void EventLog::lineBack()
{
    m_silentReads = 0;
    if (m_lineLost) {
        m_lineLost = false;
        add(QStringLiteral("line_back"), QString(), QString(), QString(), tr("线路恢复：控制器有应答"));
    }
}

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
    if (event.type != LineEvent::Type::Reply)
        return;
    if (++m_silentReads == kSilentReadsForLost && !m_lineLost) {
        m_lineLost = true;
        add(QStringLiteral("line_lost"), QString(), QString(), QStringLiteral("no_reply"),
            tr("线路中断：连续 %1 次读取无正确应答").arg(kSilentReadsForLost));
    }
}

void EventLog::portFailed(const QString &reason)
{
    m_lineLost = true;
    m_silentReads = 0;
    add(QStringLiteral("line_lost"), QString(), QString(), QStringLiteral("port_failed"),
        tr("线路中断：端口故障（%1）").arg(reason));
}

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
    const char *key;
    const char *text;
};
using O = ControllerLink::Outcome;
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

void EventLog::switchCommand(quint16 coil, ControllerLink::Outcome outcome)
{
    QString what;
    switch (coil) {
    case datamap::kCoilCloseSource1:
        what = tr("I路合闸命令");
        break;
    case datamap::kCoilCloseSource2:
        what = tr("II路合闸命令");
        break;
    case datamap::kCoilAutomatic:
        what = tr("自动方式命令");
        break;
    case datamap::kCoilManual:
        what = tr("手动方式命令");
        break;
    default:
        what = tr("线圈 %1 命令").arg(coil);
        break;
    }
    add(QStringLiteral("switch_command"), coilKey(coil), QString(), outcomeKey(outcome),
        tr("%1：%2").arg(what, outcomeText(outcome)));
}

void EventLog::parametersRead(ControllerLink::Outcome outcome, const datamap::ParameterBlock &p)
{
    QString value;
    QString text = tr("读取参数：%1").arg(outcomeText(outcome));
    if (outcome == ControllerLink::Outcome::Good) {
        const auto opt = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        value = QStringLiteral("abnormal_1_delay=%1;abnormal_2_delay=%2;stop_delay=%3;over_voltage=%4;"
                               "under_voltage=%5;ac_system=%6;priority=%7")
                    .arg(p.Abnormal1Delay)
                    .arg(p.Abnormal2Delay)
                    .arg(p.StopDelay)
                    .arg(opt(p.OverVoltage), opt(p.UnderVoltage))
                    .arg(p.AcSystem)
                    .arg(p.Priority);
        text = tr("读取参数：%1（I路异常延时 %2，II路异常延时 %3，停机延时 %4，过压值 %5，欠压值 %6，交流制式 "
                  "%7，主电源优先 %8）")
                   .arg(outcomeText(outcome))
                   .arg(p.Abnormal1Delay)
                   .arg(p.Abnormal2Delay)
                   .arg(p.StopDelay)
                   .arg(opt(p.OverVoltage), opt(p.UnderVoltage))
                   .arg(p.AcSystem)
                   .arg(p.Priority);
    }
    add(QStringLiteral("parameter_read"), QString(), value, outcomeKey(outcome), text);
}

void EventLog::registerWritten(quint16 reg, const QString &text, ControllerLink::Outcome outcome)
{
    const bool correction = reg <= datamap::kRegCorr2C;
    add(correction ? QStringLiteral("correction_write") : QStringLiteral("parameter_write"), registerKey(reg), text,
        outcomeKey(outcome), tr("写入%1 = %2：%3").arg(registerText(reg), text, outcomeText(outcome)));
}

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

void EventLog::recordsStopped(const QString &reason)
{
    add(QStringLiteral("records_stopped"), QString(), QString(), QStringLiteral("failed"),
        tr("记录已停止：%1").arg(reason));
}

int EventLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int EventLog::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant EventLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= count())
        return QVariant();
    const EventEntry &e = entry(index.row());
    if (index.column() == 0)
        return QDateTime::fromMSecsSinceEpoch(e.ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return e.text;
}

QVariant EventLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? tr("时间") : tr("事件");
}
