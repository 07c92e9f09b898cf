// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

// A KSW560M transfer-switch controller as seen from its serial line: it
// answers the eight-byte requests of its data map (block reads, coil
// commands, register writes) byte for byte as the controller does, keeps a
// plausible live state (voltages near 230 V that move a little, source states
// from the voltage limits, the automatic transfer, running delays, generator
// start) and can misbehave on purpose for chosen kinds of request.
//
// The model does no I/O and runs no timer: its state advances, one controller
// step per second, whenever it is asked something. Whoever carries the bytes
// (SimulatedPort in-process, the ksw560m-sim program on a pty or a real port)
// paces the answer on the line as Reply says.
class ControllerModel : public QObject
{
    Q_OBJECT
public:
    using milliseconds = std::chrono::milliseconds;
    using nanoseconds = std::chrono::nanoseconds;

    // Ways of spoiling an answer. The request is still carried out (a coil
    // acts, a register is stored); only what goes back on the line suffers.
    enum class Fault {
        None,
        Silent,     // no answer at all
        BadCrc,     // the last CRC byte is wrong
        SwappedCrc, // CRC low byte first, as a standard Modbus device sends it
        Short,      // the last byte is missing
        Long,       // one byte too many
        WrongEcho,  // echo: last byte changed; block: a data byte changed, CRC left as it was
        Late,       // starts after the reply window (450 ms after a read, 550 ms after a write)
        Trickle,    // one byte at a time, spread past the reply window
        Gone,       // the line goes away once the request is in
        // Causes a diagnosis of the line tells apart:
        Echo,       // the request itself comes back instead of the answer (a loopback plug, a wrong cable)
        WrongSpeed, // what a receiver at 9600 baud makes of the answer sent at twice the rate: about
                    // half as many bytes, fitting no frame
        Noise,      // the first answer hit and every second one after it has one bit changed; the
                    // others come through
    };
    Q_ENUM(Fault)

    // What a request asks for. Any is only used to say which requests a fault
    // hits; Invalid is what the controller does not answer.
    enum class RequestKind { Block0, Block1, Block2, Block3, Block4, Coil, Register, Any, Invalid };
    Q_ENUM(RequestKind)

    static constexpr int kForever = -1;

    // Live behaviour.
    static constexpr int kNominalVoltage = 230;
    static constexpr int kNormalDelaySeconds = 10;   // a source counts as back this long after it turned normal
    static constexpr int kGeneratorStartSeconds = 5; // both sources abnormal this long starts the generator
    static constexpr quint8 kSoftwareVersion = 12;   // 1.2

    // The answer to one request and how it goes on the line.
    struct Reply
    {
        RequestKind kind = RequestKind::Invalid;
        Fault fault = Fault::None;
        QByteArray bytes;            // empty: nothing is sent
        milliseconds startDelay{0};  // non-zero: the answer starts this long after the request was in
        nanoseconds byteInterval{0}; // non-zero: one byte per interval instead of the line rate
        bool lineGone = false;       // the line disappears after the request
    };

    struct RegisterWrite
    {
        quint16 reg = 0;
        quint16 value = 0;
        friend bool operator==(const RegisterWrite &a, const RegisterWrite &b)
        {
            return a.reg == b.reg && a.value == b.value;
        }
    };

    explicit ControllerModel(QObject *parent = nullptr);

    // --- the line -----------------------------------------------------------
    // What the controller makes of eight bytes: the kind of request, or
    // Invalid for anything it stays silent on (wrong length, CRC not high
    // byte first, wrong address, function, number or value).
    static RequestKind classify(const QByteArray &request);
    // Carries out one request, applies a pending fault and returns the answer.
    Reply handleRequest(const QByteArray &request);
    // The correct reply to a read of `block` (0..4) as it stands now, or the
    // override when one is set.
    QByteArray blockReply(int block);
    // Length of the reply of a block.
    static int replyLength(int block);

    // --- faults ---------------------------------------------------------------
    // The next `count` requests of the kind `on` (or every one, kForever) get
    // `fault`. Several faults may be pending; the first one that fits a
    // request is used, one fault per request.
    void addFault(Fault fault, RequestKind on = RequestKind::Any, int count = kForever);
    void clearFaults();
    bool hasFaults() const { return !m_faults.isEmpty(); }

    static QString faultName(Fault fault);
    static std::optional<Fault> faultFromName(const QString &name);
    static QString requestKindName(RequestKind kind);
    static std::optional<RequestKind> requestKindFromName(const QString &name);
    static QStringList faultNames();       // silent, bad-crc, ... gone, echo, wrong-speed, noise
    static QStringList requestKindNames(); // block0..block4, coil, register, any

    // --- time -------------------------------------------------------------------
    // Frozen, nothing moves on its own: voltages stay, states, delays and the
    // automatic transfer wait. Coil commands and register writes still act.
    void setFrozen(bool frozen);
    // Moves the model's clock forward (the controller steps once a second).
    void advanceBy(milliseconds time);

    // The level around which the three phases of source 1 or 2 move; 0 is a
    // dead source. Voltages follow it while the model is not frozen.
    void setSourceLevel(int source, int volts);

    // --- fields -----------------------------------------------------------------
    // Setters write the field as it goes on the line. Fields the live state
    // derives (voltages, source and switch states, delays, generator start)
    // keep a set value only while the model is frozen.
    quint16 voltage(datamap::MeasurementBlock::Field field);
    void setVoltage(datamap::MeasurementBlock::Field field, quint16 raw);

    // StatusBlock; its Priority byte is the low byte of register 1012.
    datamap::StatusBlock status();
    void setManualMode(quint8 value);
    void setSourceState(int source, quint8 value);
    void setSwitchState(int source, quint8 value); // 0 closed
    void setGeneratorStart(quint8 value);
    void setSoftwareVersion(quint8 value);

    datamap::DelayBlock delays();
    void setNormalDelay(int source, quint8 seconds);
    void setStartDelay(quint8 seconds);

    // Registers 1000..1012: the six corrections (CorrectionBlock) and the
    // seven parameters (ParameterBlock; one-byte fields use the low byte).
    quint16 registerValue(quint16 reg) const;
    void setRegister(quint16 reg, quint16 value);

    // Replaces every reply to a read of `block` by `bytes`, as they are; the
    // CRC is not recomputed. Faults still apply on top.
    void setReplyOverride(int block, const QByteArray &bytes);
    void clearReplyOverride(int block);

    // --- what the controller was asked to do -----------------------------------
    QList<RegisterWrite> registerWrites() const { return m_registerWrites; }
    QList<quint16> coilActions() const { return m_coilActions; }
    void clearRecords();

signals:
    void coilActed(quint16 coil);
    void registerWritten(quint16 reg, quint16 value);

private:
    struct FaultRule
    {
        Fault fault;
        RequestKind on;
        int remaining;
    };

    qint64 nowMs() const;
    void update();
    void computeVoltages(qint64 ms);
    void step();
    quint8 judgeSource(int s) const;
    bool sourceUsable(int s) const;
    void automaticTransfer();
    void closeOnto(int s);
    void act(RequestKind kind, const QByteArray &request);
    Fault takeFault(RequestKind kind);
    void spoil(Reply &reply, const QByteArray &request);
    QByteArray buildBlock(int block) const;
    quint8 registerLow(quint16 reg) const { return quint8(registerValue(reg) & 0xFF); }

    QElapsedTimer m_clock;
    qint64 m_offsetMs = 0;
    qint64 m_stepMs = 0; // model time of the last controller step
    bool m_frozen = false;

    std::array<int, 2> m_level{kNominalVoltage, kNominalVoltage};
    std::array<quint16, datamap::MeasurementBlock::FieldCount> m_voltage{};
    quint8 m_manualMode = 0;
    std::array<quint8, 2> m_sourceState{1, 1};
    std::array<quint8, 2> m_switchState{0, 1}; // closed onto source I
    quint8 m_generatorStart = 0;
    quint8 m_softwareVersion = kSoftwareVersion;
    std::array<quint8, 2> m_normalDelay{0, 0};
    quint8 m_startDelay = 0;
    std::array<quint16, 13> m_registers{};

    // Seconds each source has been normal / abnormal without a break.
    std::array<int, 2> m_normalFor{kNormalDelaySeconds, kNormalDelaySeconds};
    std::array<int, 2> m_abnormalFor{0, 0};
    int m_bothAbnormalFor = 0;
    int m_generatorStopFor = 0;

    QList<FaultRule> m_faults;
    int m_noiseHits = 0; // answers the noise fault has hit so far
    std::array<std::optional<QByteArray>, 5> m_overrides;
    QList<RegisterWrite> m_registerWrites;
    QList<quint16> m_coilActions;
};
