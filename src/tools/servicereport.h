// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog.h"
#include "pollreading.h"
#include "servicerecord.h"
#include "transfertimeline.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QString>

#include <optional>

class QLocale;
class Records;

// What a service report shows, gathered when it is written.
struct ServiceReportData
{
    QDateTime time;
    QString site;
    QString tag;
    QString engineer;
    QString comment;
    QString port;
    int address = 0;
    ParameterSnapshot asFound;
    ParameterSnapshot asLeft;
    // The controller as last known (reads and confirmed writes): the delays
    // the transfer timeline is held against.
    ParameterValues setValues;
    std::optional<PollReading> live; // the last complete tick
    qint64 liveMs = -1;
    QList<EventEntry> events;
    QList<transfertimeline::Test> transferTests;
    QImage trend; // null when there is nothing to draw
};

// The service report: one HTML document laid out by QTextDocument and printed
// by QPdfWriter into a PDF, in the program's language, on A4 or Letter as
// the locale measures.
class ServiceReport
{
    Q_DECLARE_TR_FUNCTIONS(ServiceReport)
public:
    // What the report prints of a field (site, tag, engineer, port, an
    // event's text) and of the comment, in characters; a longer text is cut
    // and ends in "…". Characters that change the writing direction and other
    // control characters are left out.
    static constexpr int kMaxFieldLength = 200;
    static constexpr int kMaxCommentLength = 4000;
    // The text without those characters, cut to `limit`.
    static QString printable(const QString &text, int limit, bool keepLineBreaks = false);

    // Everything the records hold for a report, with the trend of the
    // session drawn by the trend window's own plot.
    static ServiceReportData collect(Records &records, const QString &port);

    static QString html(const ServiceReportData &data);

    // Letter where the locale measures in inches (the US), A4 elsewhere.
    static QPageSize::PageSizeId pageSizeFor(const QLocale &locale);

    // Writes the PDF through a temporary file that replaces `path` only
    // when all of it was written: a failure (no such folder, no permission,
    // a full disk) leaves any file at `path` as it was. False with the
    // reason in `error`.
    static bool writePdf(const ServiceReportData &data, const QString &path, QString *error);

    // The trend of the whole session (at least one minute, at most the day
    // the history holds) as a picture of the given size, drawn by TrendPlot.
    static QImage trendPicture(class VoltageHistory &history, QSize size, qint64 endMs);
};
