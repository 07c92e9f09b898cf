// SPDX-License-Identifier: MIT
#include "lineframes.h"

#include "requestframe.h"

#include <memory>

// Reads a test's traffic back from the record SimulatedPort keeps, and plants faults in the
// controller model behind it. requestBytes() copies the requests from an index on; kindsOnLine()
// and blocksOnLine() turn that list into one entry per request, so their results match index by
// index. registerWritesOnLine() keeps whole frames that pass isRegisterWrite(), and
// registersOnLine() cuts them down to register numbers. The two fault functions look ahead
// instead: they connect to the port's signals, so they have to be called before the traffic they
// are to spoil.
QString frameKind(const QByteArray &frame)
{
    return ControllerModel::requestKindName(ControllerModel::classify(frame));
}

// High byte first: bytes 2 and 3 of 00 04 give 4. A frame too short for a number gives 0, which is
// also a valid number, so check the frame's kind where that matters.
quint16 frameNumber(const QByteArray &frame)
{
    return frame.size() < 4 ? 0 : quint16(quint8(frame[2]) << 8 | quint8(frame[3]));
}

// Bytes 4 and 5, high byte first: 01 F4 gives 500. The casts to quint8 keep bytes from 0x80 up
// from being extended with their sign.
quint16 frameValue(const QByteArray &frame)
{
    return frame.size() < 6 ? 0 : quint16(quint8(frame[4]) << 8 | quint8(frame[5]));
}

bool isRegisterWrite(const QByteArray &frame)
{
    // The size is compared first, so frame[1] is read only when it exists.
    return frame.size() == RequestFrame::kSize && quint8(frame[1]) == RequestFrame::kWriteRegister;
}

QByteArray readRequest(int block)
{
    // Written out by hand, not built by the code under test.
    static const char *const frames[] = {"010300000000CA45", "0103000100000A14", "0103000200000AE4",
                                         "010300030000CAB5", "0103000400000B04"};
    // The block must be 0 to 4; the index is not checked.
    return QByteArray::fromHex(frames[block]);
}

QByteArray registerFrame(quint16 reg, quint16 value)
{
    return RequestFrame::registerWrite(reg, value).encode();
}

QList<QByteArray> requestBytes(const SimulatedPort &port, int from)
{
    QList<QByteArray> out;
    const auto requests = port.requests();
    // A start at or past the end gives an empty list; it must not be negative.
    for (int i = from; i < requests.size(); ++i)
        out << requests[i].bytes;
    return out;
}

QStringList kindsOnLine(const SimulatedPort &port, int from)
{
    QStringList out;
    for (const QByteArray &bytes : requestBytes(port, from))
        out << frameKind(bytes);
    return out;
}

QList<int> blocksOnLine(const SimulatedPort &port, int from)
{
    QList<int> out;
    for (const QByteArray &bytes : requestBytes(port, from)) {
        int block = -1;
        for (int b = 0; b < 5; ++b) {
            // The whole frame is compared, CRC included, so a read request with a wrong CRC stays
            // -1.
            if (bytes == readRequest(b))
                block = b;
        }
        out << block;
    }
    return out;
}

QList<SimulatedPort::Frame> registerWritesOnLine(const SimulatedPort &port, int from)
{
    QList<SimulatedPort::Frame> out;
    const auto requests = port.requests();
    for (int i = from; i < requests.size(); ++i) {
        if (isRegisterWrite(requests[i].bytes))
            out << requests[i];
    }
    return out;
}

QList<quint16> registersOnLine(const SimulatedPort &port, int from)
{
    QList<quint16> out;
    for (const SimulatedPort::Frame &f : registerWritesOnLine(port, from))
        out << frameNumber(f.bytes);
    return out;
}

QList<quint16> registersEchoed(const SimulatedPort &port)
{
    QList<quint16> out;
    for (const SimulatedPort::Frame &f : port.replies()) {
        // The echo of a register write has the form of its request, so the same test finds it
        // among the replies.
        if (isRegisterWrite(f.bytes))
            out << frameNumber(f.bytes);
    }
    return out;
}

QMetaObject::Connection faultRegister(SimulatedPort &port, quint16 reg, ControllerModel::Fault fault, int count)
{
    // The request is announced before the controller answers it, so a fault
    // added here spoils exactly this request's answer.
    auto left = std::make_shared<int>(count);
    // As the connection's context object, the model ends the connection when it is destroyed.
    ControllerModel *model = &port.model();
    return QObject::connect(
        &port, &SimulatedPort::requestReceived, model, [model, reg, fault, left](const QByteArray &bytes, qint64) {
            if (*left <= 0 || ControllerModel::classify(bytes) != ControllerModel::RequestKind::Register
                || frameNumber(bytes) != reg)
                return;
            --*left;
            // One fault for each matching request, so that none is left over for a write to
            // another register.
            model->addFault(fault, ControllerModel::RequestKind::Register, 1);
        });
}

void silenceRegistersAfterEcho(SimulatedPort &port, quint16 reg, int count)
{
    // The lambda needs its own connection to end it, but that exists only once connect() has
    // returned; the shared pointer is filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    ControllerModel *model = &port.model();
    *connection = QObject::connect(
        &port, &SimulatedPort::replySent, &port, [model, reg, count, connection](const QByteArray &bytes, qint64) {
            if (isRegisterWrite(bytes) && frameNumber(bytes) == reg) {
                model->addFault(ControllerModel::Fault::Silent, ControllerModel::RequestKind::Register, count);
                // Only the first echo counts; a later one would add the silence a second time.
                QObject::disconnect(*connection);
            }
        });
}
