// SPDX-License-Identifier: MIT
#pragma once

#include "controllerlink.h"
#include "frameverdict.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

// Why the controller does not answer, told in one sentence with its remedy.
// A diagnosis asks the controller only what the poll asks, read-only: the
// parameter block (block 4), then the status block (block 1), a few rounds on
// one link; what came back is judged by the line monitor's frame verdicts.
class LineDiagnosis
{
    Q_DECLARE_TR_FUNCTIONS(LineDiagnosis)
public:
    enum class Cause {
        Found,        // every reply good
        NoAnswer,     // nothing came at all
        Echo,         // our own request came back: transmit and receive are joined
        ModbusDevice, // replies whose CRC holds only low byte first
        WrongSpeed,   // bytes that fit no frame, and not one good reply
        NoisyLine,    // good replies and bad ones
        PortFailed,   // the port failed during the diagnosis
        NotOpen,      // the chosen port is not open
        Cancelled,    // the run was given up: the user chose another port
    };

    // One read of the sequence as the line monitor judged it.
    struct Reply
    {
        int block = -1;
        frameverdict::Verdict verdict = frameverdict::Verdict::Silent;
        bool echo = false;      // what came begins with the request itself
        QByteArray bytes;       // the reply when good
        qint64 completeMs = -1; // from the request until the block's length was in
    };

    struct Finding
    {
        Cause cause = Cause::NoAnswer;
        int version = -1;        // tenths, from a good status reply
        qint64 roundTripMs = -1; // the longest of the good replies
        int good = 0;            // replies over the rounds
        int bad = 0;             // replies that were not good, silent ones included
    };

    // Rounds of a diagnosis on the chosen port (at most about 2 s), and of
    // each port of a scan (at most about 0.7 s).
    static constexpr int kDiagnosisRounds = 3;
    static constexpr int kScanRounds = 1;

    // Queues the sequence `rounds` times on `link`, after whatever runs or
    // waits there; stops after a round once the cause is plain (nothing, or
    // nothing but echoes or swapped CRCs, came). `done` is told the finding
    // once, unless `context` is gone by then.
    static void run(ControllerLink &link, int rounds, QObject *context, std::function<void(const Finding &)> done);
    static Finding judge(const std::vector<Reply> &replies);

    // The finding in one sentence with its remedy, and in a few words (for
    // a list of ports).
    static QString sentence(const Finding &finding);
    static QString summary(const Finding &finding);
};
