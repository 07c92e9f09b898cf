// SPDX-License-Identifier: MIT
#pragma once

#include "frameverdict.h"
#include "lineevent.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>

// One frame on the line as the line monitor keeps it: when it came, which
// way, its bytes and its verdict. The tool's line monitor and ksw560m-cli's
// monitor both take their frames and their words for them from here.
struct LineFrame
{
    enum class Kind { Request, Reply, Echo, Leftover };

    qint64 wallMs = 0; // milliseconds since the epoch
    qint64 sinceRequestMs = -1;
    Kind kind = Kind::Request;
    frameverdict::Verdict verdict = frameverdict::Verdict::None;
    QByteArray bytes; // at most the bytes asked to be kept: a flood keeps only its start
    qint16 block = -1;
    qint16 expected = 0;
    qint32 received = 0; // bytes that came, however many were kept
    qint16 differsAt = -1;

    // The frame of a link event, keeping at most `maxBytes` of its bytes;
    // nullopt for an event that is no frame (a read starting, a window
    // closing, a window another exchange took over with nothing in it).
    static std::optional<LineFrame> of(const LineEvent &event, qint64 wallMs,
                                       int maxBytes = std::numeric_limits<int>::max());

    bool sent() const { return kind == Kind::Request; }
    // The bytes that came (or went), kept or not.
    qint64 length() const { return std::max<qint64>(received, bytes.size()); }
};

// The line monitor's words for a frame (their translation context is the
// monitor's).
class LineFrameText
{
    Q_DECLARE_TR_FUNCTIONS(LineRecordModel)
public:
    static QString verdict(const LineFrame &f);
    // What a request of eight bytes asks; empty for anything else.
    static QString request(const QByteArray &bytes);
    static QString direction(const LineFrame &f);
    // The bytes in hexadecimal; a frame cut short says so after the bytes kept.
    static QString bytes(const LineFrame &f);
    static QString hex(const QByteArray &bytes);
    // The local date and time to the millisecond; secondText is its part
    // before the milliseconds for the whole second `second` since the epoch.
    static QString time(qint64 wallMs);
    static QString secondText(qint64 second);
    static QString time(qint64 wallMs, const QString &secondText);
    static qint64 secondOf(qint64 wallMs) { return wallMs >= 0 ? wallMs / 1000 : -((-wallMs + 999) / 1000); }
};
