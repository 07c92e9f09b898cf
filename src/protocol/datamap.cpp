// SPDX-License-Identifier: MIT
#include "datamap.h"

namespace datamap {

// Turns whole block replies into plain structs by fixed byte offsets. Two-byte fields go through
// u16At(), and an empty result from it ends the decoding of a measurement, correction or parameter
// block at that field. Nothing here tests the length or CRC, so the caller must have done that
// first: at() needs an index inside the reply.
std::optional<int> u16At(const QByteArray &reply, int k)
{
    const int high = quint8(reply.at(k));
    const int low = quint8(reply.at(k + 1));
    if (high >= 128)
        return std::nullopt;
    return high * 256 + low;
}

namespace {
template <std::size_t N> int decodeU16Run(const QByteArray &reply, std::array<int, N> &out)
{
    for (std::size_t i = 0; i < N; ++i) {
        // Field 3, for example, is taken from bytes 12 and 13.
        const auto v = u16At(reply, kDataStart + int(2 * i));
        // The index equals the number of fields decoded so far. If the third field overflows, 2 is
        // returned and out[2] onward stay as the caller initialised them.
        if (!v)
            return int(i);
        out[i] = *v;
    }
    return int(N);
}
} // namespace

MeasurementBlock decodeMeasurement(const QByteArray &reply)
{
    MeasurementBlock m;
    m.decoded = decodeU16Run(reply, m.value);
    return m;
}

StatusBlock decodeStatus(const QByteArray &reply)
{
    StatusBlock s;
    s.Priority = quint8(reply.at(6));
    s.ManualMode = quint8(reply.at(7));
    s.Source1State = quint8(reply.at(8));
    s.Source2State = quint8(reply.at(9));
    s.Switch1State = quint8(reply.at(10));
    s.Switch2State = quint8(reply.at(11));
    s.GeneratorStart = quint8(reply.at(12));
    s.SoftwareVersion = quint8(reply.at(13));
    return s;
}

DelayBlock decodeDelay(const QByteArray &reply)
{
    DelayBlock d;
    d.Normal1Delay = quint8(reply.at(6));
    d.Normal2Delay = quint8(reply.at(7));
    d.StartDelay = quint8(reply.at(8));
    return d;
}

CorrectionBlock decodeCorrection(const QByteArray &reply)
{
    CorrectionBlock c;
    c.decoded = decodeU16Run(reply, c.value);
    return c;
}

std::optional<ParameterSet> ParameterBlock::set() const
{
    if (!complete())
        return std::nullopt;
    ParameterSet s;
    s.abnormal1Delay = Abnormal1Delay;
    s.abnormal2Delay = Abnormal2Delay;
    s.stopDelay = StopDelay;
    s.overVoltage = *OverVoltage;
    s.underVoltage = *UnderVoltage;
    s.acSystem = AcSystem;
    s.priorityOption = priority::optionOfCode(Priority).value_or(0);
    return s;
}

ParameterBlock decodeParameter(const QByteArray &reply)
{
    ParameterBlock p;
    p.Abnormal1Delay = u8At(reply, 6);
    p.Abnormal2Delay = u8At(reply, 7);
    p.StopDelay = u8At(reply, 8);
    p.OverVoltage = u16At(reply, 9);
    // Leaving here keeps UnderVoltage empty as well, and AcSystem and Priority at 0, which are
    // then defaults and not readings.
    if (!p.OverVoltage)
        return p;
    p.UnderVoltage = u16At(reply, 11);
    if (!p.UnderVoltage)
        return p;
    p.AcSystem = u8At(reply, 13);
    p.Priority = u8At(reply, 14);
    return p;
}

} // namespace datamap
