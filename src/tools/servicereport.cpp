// SPDX-License-Identifier: MIT
#include "servicereport.h"

#include "fileerror.h"
#include "parameterset.h"
#include "records.h"
#include "requestframe.h"
#include "safefile.h"
#include "trendwindow.h"
#include "twips.h"
#include "voltagehistory.h"

#include <QLocale>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

// Turns the records of a session into a printed service report. collect() gathers values, events
// and a drawn trend into a ServiceReportData, and the caller adds the typed fields. html() builds
// the document as one string, which writePdf() lays out and prints through a QSaveFile. The trend
// image travels beside the HTML under the resource name below, so html() and writePdf() must use
// the same name. Typed fields, the port and event texts pass through printable() and are escaped
// after that.
const QString kTrendImage = QStringLiteral("trend.png");
// The trend as the window would show it at this size, drawn at twice the
// pixels so that it stays sharp on paper; the page shows it about 16 cm wide.
constexpr QSize kTrendSize{760, 440};
// With 2 the image has 1520 by 880 pixels, while the plot still lays itself out at 760 by 440.
constexpr int kTrendScale = 2;

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Characters that change the direction of what follows: "TAG\u202Egnp.exe"
// would print as "TAGexe.png". Removed from every text the user typed or the
// records hold, and so are other control characters (the comment keeps its
// line breaks).
bool unwanted(QChar c, bool keepLineBreaks)
{
    const char16_t u = c.unicode();
    // The line feed is decided first because it is itself a control character and the category
    // test below would drop it. A carriage return gets no such exception, so a CR LF pair is
    // reduced to the line feed.
    if (u == u'\n')
        return !keepLineBreaks;
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C
           || c.category() == QChar::Other_Control;
}

QString timeText(qint64 ms)
{
    // A negative time stands for "never happened" in the records and gives an empty text.
    return ms < 0 ? QString() : QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Cells go in as markup, so the caller escapes them first.
QString row(const QStringList &cells, bool header = false, bool marked = false)
{
    const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
    QString out =
        marked ? QStringLiteral("<tr style=\"background-color:#ffd8d0; font-weight:bold\">") : QStringLiteral("<tr>");
    // Tag and cell are given to one arg() call, which fills both places in a single pass. With two
    // chained calls, a cell containing "%1" would have that text replaced as well.
    for (const QString &c : cells)
        out += QStringLiteral("<%1>%2</%1>").arg(tag, c);
    return out + QStringLiteral("</tr>");
}

QString table(const QString &rows)
{
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">") + rows
           + QStringLiteral("</table>");
}

} // namespace

QString ServiceReport::printable(const QString &text, int limit, bool keepLineBreaks)
{
    QString out;
    // One more than the limit leaves room for the ellipsis.
    out.reserve(std::min<qsizetype>(text.size(), limit + 1));
    for (const QChar c : text) {
        // Tested before a character is added, so the limit counts kept characters and the ellipsis
        // comes on top. With a limit of 3, "abc" comes back whole and "abcd" becomes "abc…".
        if (out.size() >= limit) {
            out += QChar(0x2026);
            break;
        }
        if (!unwanted(c, keepLineBreaks))
            out += c;
    }
    return out;
}

QPageSize::PageSizeId ServiceReport::pageSizeFor(const QLocale &locale)
{
    // QLocale has a separate value for the British imperial system, so a British locale gets A4.
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
}

QImage ServiceReport::trendPicture(VoltageHistory &history, QSize size, qint64 endMs)
{
    TrendPlot plot(history);
    plot.resize(size);
    // With an empty history the start equals the end and the span comes out as 1 second.
    const qint64 startMs = history.size() > 0 ? history.at(0).ms : endMs;
    // The division drops the part second and the added 1 covers it: samples reaching back 90500 ms
    // give 90 + 1 = 91 s, so the oldest one lies inside the span. The cap of 86400 s is applied in
    // 64 bits, before the cast to int.
    plot.setSpanSeconds(int(std::min<qint64>((endMs - startMs) / 1000 + 1, 24 * 3600)));
    plot.setEndMs(endMs);
    QImage image(size * kTrendScale, QImage::Format_RGB32);
    // Has to be set before rendering: it makes the painter work in logical units, so the plot
    // fills the enlarged image instead of one quarter of it.
    image.setDevicePixelRatio(kTrendScale);
    image.fill(Qt::white);
    plot.render(&image);
    return image;
}

ServiceReportData ServiceReport::collect(Records &records, const QString &port)
{
    // Site, tag, engineer and comment stay empty here; the caller fills them in before the report
    // is written.
    ServiceReportData d;
    d.time = QDateTime::currentDateTime();
    d.port = port;
    d.address = RequestFrame::blockRead(0).Address;
    const ServiceRecord &service = records.service();
    d.asFound = service.asFound();
    d.asLeft = service.asLeft();
    d.setValues = service.known();
    d.live = records.lastReading();
    d.liveMs = records.lastReadingMs();
    const EventLog &log = records.events();
    d.events.reserve(log.count());
    for (int i = 0; i < log.count(); ++i)
        d.events << log.entry(i);
    // Worked out from the copied events, so it has to come after the loop that fills them.
    d.transferTests = transfertimeline::fromEvents(d.events);
    // Without voltage readings the image stays null, which html() reads as "no trend" and
    // writePdf() as "no resource to add".
    if (records.voltages().size() > 0)
        d.trend = trendPicture(records.voltages(), kTrendSize, d.time.toMSecsSinceEpoch());
    return d;
}

QString ServiceReport::html(const ServiceReportData &d)
{
    QString h = QStringLiteral("<html><body>");
    h += QStringLiteral("<h2>%1</h2>").arg(esc(tr("KSW560M 服务报告")));

    // --- the visit ---------------------------------------------------------------
    const QString notGiven = tr("（未填写）");
    // Cleaning comes before escaping, so the length limit counts the characters of the text and
    // cannot cut an entity such as &amp; in half. A field holding nothing but spaces or removed
    // characters counts as not filled in.
    const auto given = [&](const QString &text) {
        const QString clean = printable(text, ServiceReport::kMaxFieldLength).trimmed();
        return clean.isEmpty() ? notGiven : esc(clean);
    };
    QString version = tr("未读取");
    // The version comes with the live reading, so without one it is shown as not read.
    if (d.live)
        version = versionText(d.live->status.SoftwareVersion);
    QString rows;
    rows += row({esc(tr("日期和时间")), esc(d.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))});
    rows += row({esc(tr("现场")), given(d.site)});
    rows += row({esc(tr("控制器标签")), given(d.tag)});
    rows += row({esc(tr("工程师")), given(d.engineer)});
    rows += row({esc(tr("端口")), given(d.port)});
    rows += row({esc(tr("控制器地址")), QString::number(d.address)});
    rows += row({esc(tr("软件版本")), esc(version)});
    h += table(rows);
    const QString comment = printable(d.comment, ServiceReport::kMaxCommentLength, true).trimmed();
    // The line breaks are turned into tags after escaping; the other way round the tags themselves
    // would be escaped and printed as text.
    if (!comment.isEmpty())
        h += QStringLiteral("<p><b>%1</b><br/>%2</p>")
                 .arg(esc(tr("备注")), esc(comment).replace(QLatin1Char('\n'), QStringLiteral("<br/>")));

    // --- as found and as left -------------------------------------------------------
    h += QStringLiteral("<h3>%1</h3>").arg(esc(tr("参数和修正值：发现时与离开时")));
    // The caller chooses the wording for a missing time: "as found" values were not read, "as
    // left" values were not written.
    const auto when = [&](qint64 ms, const QString &none) { return ms < 0 ? none : timeText(ms); };
    h += QStringLiteral("<p>%1<br/>%2<br/>%3<br/>%4</p>")
             .arg(esc(tr("发现时参数：%1").arg(when(d.asFound.parametersMs, tr("未读取")))),
                  esc(tr("发现时修正值：%1").arg(when(d.asFound.correctionsMs, tr("未读取")))),
                  esc(tr("离开时参数：%1").arg(when(d.asLeft.parametersMs, tr("本次未写入")))),
                  esc(tr("离开时修正值：%1").arg(when(d.asLeft.correctionsMs, tr("本次未写入")))));
    rows = row({esc(tr("项目")), esc(tr("发现时")), esc(tr("离开时")), esc(tr("变化"))}, true);
    // Parameters first, then the corrections.
    for (int k = 0; k < configfile::kFieldCount; ++k) {
        // Rotates the field order so that it starts at Abnormal1Delay and wraps round to the
        // fields before it. If that were field 3 of 5, k = 0 to 4 would visit 3, 4, 0, 1, 2. Each
        // field is visited once.
        const int field = (k + configfile::Abnormal1Delay) % configfile::kFieldCount;
        const bool parameter = field >= configfile::Abnormal1Delay;
        // Parameters and corrections carry separate write times, so one group can have "as left"
        // values while the other has none.
        const bool written = parameter ? d.asLeft.parametersMs >= 0 : d.asLeft.correctionsMs >= 0;
        const std::optional<qint64> found = d.asFound.values.value[size_t(field)];
        const std::optional<qint64> left = written ? d.asLeft.values.value[size_t(field)] : std::nullopt;
        // A row is marked only when both values are known and differ. A found 5 and a left 8 are
        // marked; a found 5 with nothing written is not, since a missing value is no evidence of a
        // change.
        const bool changed = found && left && *found != *left;
        rows += row({esc(ServiceRecord::fieldName(field)), esc(ServiceRecord::valueText(field, found)),
                     esc(ServiceRecord::valueText(field, left)), changed ? esc(tr("≠ 已改变")) : QString()},
                    false, changed);
    }
    h += table(rows);

    // --- live values ------------------------------------------------------------------
    h += QStringLiteral("<h3>%1</h3>").arg(esc(tr("报告时的实时值")));
    // An empty optional means there was no complete reading. The whole section is then replaced by
    // one sentence, and nothing below may dereference it.
    if (!d.live) {
        h += QStringLiteral("<p>%1</p>").arg(esc(tr("本次没有完整的巡检读数。")));
    } else {
        const PollReading &r = *d.live;
        using M = datamap::MeasurementBlock;
        h += QStringLiteral("<p>%1</p>").arg(esc(tr("读取时间：%1").arg(timeText(d.liveMs))));
        rows = row({QString(), esc(tr("合闸电压")), esc(tr("A相")), esc(tr("B相")), esc(tr("C相"))}, true);
        const auto volts = [&](int f) { return esc(tr("%1 V").arg(r.measurement.value[size_t(f)])); };
        rows += row({esc(tr("I路电源")), volts(M::CloseVoltage1), volts(M::Ua1), volts(M::Ub1), volts(M::Uc1)});
        rows += row({esc(tr("II路电源")), volts(M::CloseVoltage2), volts(M::Ua2), volts(M::Ub2), volts(M::Uc2)});
        h += table(rows);
        // A code outside 0 to 2 is printed as its number instead of being forced into one of the
        // known states.
        const auto sourceState = [](int code) {
            return code == 0 ? tr("欠压") : code == 1 ? tr("正常") : code == 2 ? tr("过压") : tr("代码 %1").arg(code);
        };
        const datamap::StatusBlock &s = r.status;
        // The rows string is reused for each table, so it is cleared or assigned anew before the
        // next one; otherwise the earlier rows would be printed again.
        rows.clear();
        rows += row({esc(tr("I路电源")), esc(sourceState(s.Source1State))});
        rows += row({esc(tr("II路电源")), esc(sourceState(s.Source2State))});
        // For both switches 0 reads as closed and every other value as open. The generator below
        // is tested the other way: 1 reads as started and every other value as stopped.
        rows += row({esc(tr("I路开关")), esc(s.Switch1State == 0 ? tr("合闸") : tr("分闸"))});
        rows += row({esc(tr("II路开关")), esc(s.Switch2State == 0 ? tr("合闸") : tr("分闸"))});
        rows += row({esc(tr("运行方式")), esc(s.ManualMode == 0 ? tr("自动") : tr("手动"))});
        // The raw register value goes through fieldValue() first, so that valueText() words it
        // just as in the table of parameters above.
        rows += row({esc(tr("主电源优先")),
                     esc(ServiceRecord::valueText(configfile::PriorityOption,
                                                  ServiceRecord::fieldValue(datamap::kRegPriority, s.Priority)))});
        rows += row({esc(tr("发电机")), esc(s.GeneratorStart == 1 ? tr("启动") : tr("停止"))});
        rows += row({esc(tr("I路电压正常延时")), esc(tr("%1 s").arg(r.delay.Normal1Delay))});
        rows += row({esc(tr("II路电压正常延时")), esc(tr("%1 s").arg(r.delay.Normal2Delay))});
        rows += row({esc(tr("发电机组开机延时")), esc(tr("%1 s").arg(r.delay.StartDelay))});
        h += QStringLiteral("<br/>") + table(rows);
    }

    // --- transfer timeline ----------------------------------------------------------------
    h += QStringLiteral("<h3>%1</h3>").arg(esc(tr("转换时序")));
    h += QStringLiteral("<p>%1</p>")
             .arg(esc(
                 tr("各步骤的时间是巡检（约每 1 至 2 秒一次）第一次看到状态变化的时刻，所以间隔的误差约为 ±2 秒。")));
    if (d.transferTests.isEmpty())
        h += QStringLiteral("<p>%1</p>").arg(esc(tr("本次没有 I路电源异常，没有转换。")));
    using namespace transfertimeline;
    for (int n = 0; n < d.transferTests.size(); ++n) {
        const Test &t = d.transferTests[n];
        h += QStringLiteral("<p><b>%1</b></p>").arg(esc(tr("转换 %1").arg(n + 1)));
        rows = row({esc(tr("步骤")), esc(tr("时间")), esc(tr("间隔")), esc(tr("控制器设定"))}, true);
        // Every step gets a row, also one that was not seen, so each transfer shows the same list.
        for (int i = 0; i < StepCount; ++i) {
            const Step step = Step(i);
            // Empty when no interval can be given; the interval cell then stays blank. Otherwise
            // it names the reference step and shows one decimal, so 12.34 prints as 12.3.
            const std::optional<double> seconds = t.secondsFromReference(step);
            QString interval;
            if (seconds)
                interval = tr("%1 后 %2 s").arg(stepText(reference(step)), QString::number(*seconds, 'f', 1));
            QString setting;
            // Taken from the last known controller values, not from "as left", which is empty when
            // nothing was written in this session.
            const std::optional<qint64> &abnormal = d.setValues.value[configfile::Abnormal1Delay];
            const std::optional<qint64> &stop = d.setValues.value[configfile::StopDelay];
            // Only two steps have a controller delay to be compared with; for the others the
            // setting cell stays blank.
            if (step == Switch2Closed)
                setting = abnormal ? tr("I路异常延时 %1 s（不少于）").arg(*abnormal) : tr("I路异常延时未读取");
            else if (step == GeneratorStopped)
                setting = stop ? tr("停机延时 %1 s").arg(*stop) : tr("停机延时未读取");
            rows += row({esc(stepText(step)), t.ms[step] ? esc(timeText(*t.ms[step])) : esc(tr("未看到")),
                         esc(interval), esc(setting)});
        }
        h += table(rows);
    }

    // --- events --------------------------------------------------------------------------
    h += QStringLiteral("<h3>%1</h3>").arg(esc(tr("本次的事件")));
    rows = row({esc(tr("时间")), esc(tr("事件"))}, true);
    // Line breaks are not kept here, so each event text runs on as one paragraph in its cell.
    for (const EventEntry &e : d.events)
        rows += row({esc(timeText(e.ms)), esc(printable(e.text, ServiceReport::kMaxFieldLength))});
    h += table(rows);

    // --- trend ------------------------------------------------------------------------------
    h += QStringLiteral("<h3>%1</h3>").arg(esc(tr("电压趋势")));
    if (d.trend.isNull())
        h += QStringLiteral("<p>%1</p>").arg(esc(tr("本次没有电压读数。")));
    else
        h += QStringLiteral("<p><img src=\"%1\" width=\"600\"/></p>").arg(kTrendImage);
    h += QStringLiteral("</body></html>");
    return h;
}

bool ServiceReport::writePdf(const ServiceReportData &data, const QString &path, QString *error)
{
    // A symlink under the chosen name is not written through.
    if (safefile::isLink(path)) {
        *error = fileerror::link();
        return false;
    }
    // Until commit() succeeds the bytes go to a temporary file, and leaving this function earlier
    // discards it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = fileerror::text(file);
        return false;
    }
    {
        // The writer holds a pointer to the file, so this inner scope ends it before the file is
        // checked and committed below.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(pageSizeFor(QLocale::system())));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(tr("KSW560M 服务报告"));
        writer.setCreator(QStringLiteral("KSW560M"));
        QTextDocument doc;
        // One family for Latin and Chinese: two fonts in one row sit on
        // two baselines.
        doc.setDefaultFont(twips::toolFont(9));
        // The document looks the picture up by name while it is laid out, so it must be registered
        // before printing. A null trend needs no resource, as html() then writes no image tag.
        if (!data.trend.isNull())
            doc.addResource(QTextDocument::ImageResource, QUrl(kTrendImage), data.trend);
        doc.setHtml(html(data));
        doc.print(&writer);
    }
    // A write that failed on the way (a full disk) is remembered by the file:
    // commit then keeps the old file and gives up the new one. A write that
    // fails while commit() flushes the buffer's last part is not, and the cut
    // file would be put in place: flush first.
    if (file.error() != QFileDevice::NoError || !file.flush() || !file.commit()) {
        *error = fileerror::text(file);
        // The reason is read before this call, while the file still holds the error of the step
        // that failed.
        file.cancelWriting();
        return false;
    }
    return true;
}
