// SPDX-License-Identifier: MIT
#pragma once

#include "parameterset.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <optional>

// What the tool reads from and writes to the controller, byte by byte.
namespace datamap {

using std::chrono::milliseconds;

struct BlockInfo
{
    quint8 number;
    int replyLength;     // whole reply, CRC included
    milliseconds window; // reply window of the exchange
};

constexpr BlockInfo kMeasurementBlock{0, 24, milliseconds{400}};
constexpr BlockInfo kStatusBlock{1, 16, milliseconds{200}};
constexpr BlockInfo kDelayBlock{2, 11, milliseconds{400}};
constexpr BlockInfo kCorrectionBlock{3, 20, milliseconds{400}};
constexpr BlockInfo kParameterBlock{4, 17, milliseconds{400}};
constexpr std::array<BlockInfo, 5> kBlocks{kMeasurementBlock, kStatusBlock, kDelayBlock, kCorrectionBlock,
                                           kParameterBlock};

// Data of every block reply starts at byte 6, after a header the tool does not read.
constexpr int kDataStart = 6;

// Registers (function 6, address 0).
constexpr quint16 kRegCorr1A = 1000;
constexpr quint16 kRegCorr1B = 1001;
constexpr quint16 kRegCorr1C = 1002;
constexpr quint16 kRegCorr2A = 1003;
constexpr quint16 kRegCorr2B = 1004;
constexpr quint16 kRegCorr2C = 1005;
constexpr quint16 kRegAbnormal1Delay = 1006;
constexpr quint16 kRegAbnormal2Delay = 1007;
constexpr quint16 kRegStopDelay = 1008;
constexpr quint16 kRegOverVoltage = 1009;
constexpr quint16 kRegUnderVoltage = 1010;
constexpr quint16 kRegAcSystem = 1011;
constexpr quint16 kRegPriority = 1012;

// Coils (function 5, address 1, value 0x0001).
constexpr quint16 kCoilCloseSource1 = 2000;
constexpr quint16 kCoilCloseSource2 = 2001;
constexpr quint16 kCoilAutomatic = 2002;
constexpr quint16 kCoilManual = 2003;

// Register values are 16-bit but the controller's fields are held signed:
// the tool handles 0..32767.
constexpr int kMaxRegisterValue = 32767;

// A u16 field at bytes k, k+1 (high byte first). A high byte of 128 or more
// does not fit the signed 16-bit value the tool works with: no value, and the
// reader stops at that field.
std::optional<int> u16At(const QByteArray &reply, int k);
inline int u8At(const QByteArray &reply, int k)
{
    return quint8(reply.at(k));
}

// Decoded blocks. `decoded` counts the u16 fields, in block order, that were
// decoded before one overflowed; a reader applies only those.
struct MeasurementBlock
{
    enum Field { CloseVoltage1, CloseVoltage2, Ua1, Ub1, Uc1, Ua2, Ub2, Uc2, FieldCount };
    std::array<int, FieldCount> value{};
    int decoded = 0;
};
struct StatusBlock
{
    quint8 Priority = 0;
    quint8 ManualMode = 0;
    quint8 Source1State = 0;
    quint8 Source2State = 0;
    quint8 Switch1State = 0;
    quint8 Switch2State = 0;
    quint8 GeneratorStart = 0;
    quint8 SoftwareVersion = 0;
};
struct DelayBlock
{
    quint8 Normal1Delay = 0;
    quint8 Normal2Delay = 0;
    quint8 StartDelay = 0;
};
struct CorrectionBlock
{
    enum Field { Corr1A, Corr1B, Corr1C, Corr2A, Corr2B, Corr2C, FieldCount };
    std::array<int, FieldCount> value{};
    int decoded = 0;
};
struct ParameterBlock
{
    int Abnormal1Delay = 0;
    int Abnormal2Delay = 0;
    int StopDelay = 0;
    std::optional<int> OverVoltage;  // empty when the field overflowed
    std::optional<int> UnderVoltage; // empty when it or OverVoltage overflowed
    int AcSystem = 0;
    int Priority = 0;
    // True when every field decoded; otherwise decoding stopped at the first
    // empty optional and the fields after it are not valid.
    bool complete() const { return OverVoltage && UnderVoltage; }
    // The seven parameters of a complete block; the priority option is 0
    // when the code is none of 3, 2, 1.
    std::optional<ParameterSet> set() const;
};

// Decoders take a whole reply that already passed the length and CRC tests.
MeasurementBlock decodeMeasurement(const QByteArray &reply);
StatusBlock decodeStatus(const QByteArray &reply);
DelayBlock decodeDelay(const QByteArray &reply);
CorrectionBlock decodeCorrection(const QByteArray &reply);
ParameterBlock decodeParameter(const QByteArray &reply);

} // namespace datamap
