// SPDX-License-Identifier: MIT
#pragma once

#include "controllermodel.h"
#include "simulatedport.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

// What the tool put on the simulated line, read back for a test's checks.

// The request kind of a frame, by name: "block0".."block4", "coil",
// "register", or "invalid".
QString frameKind(const QByteArray &frame);
// Register (or coil) number and value of a write frame.
quint16 frameNumber(const QByteArray &frame);
quint16 frameValue(const QByteArray &frame);
// An eight-byte frame with the register-write function, whatever its CRC.
bool isRegisterWrite(const QByteArray &frame);

// The read request of block 0..4 as it goes on the line.
QByteArray readRequest(int block);
// The register-write request as the tool must send it.
QByteArray registerFrame(quint16 reg, quint16 value);

// The requests on the line from `from` on: their bytes, their kind names,
// and the block numbers of the read requests (-1 for any other request).
QList<QByteArray> requestBytes(const SimulatedPort &port, int from = 0);
QStringList kindsOnLine(const SimulatedPort &port, int from = 0);
QList<int> blocksOnLine(const SimulatedPort &port, int from = 0);
// The register writes among them, and their register numbers.
QList<SimulatedPort::Frame> registerWritesOnLine(const SimulatedPort &port, int from = 0);
QList<quint16> registersOnLine(const SimulatedPort &port, int from = 0);
// Registers whose write the controller echoed on the line.
QList<quint16> registersEchoed(const SimulatedPort &port);

// Makes the next `count` requests the controller receives for register `reg`
// answer with `fault`; returns the connection (disconnect to stop early).
QMetaObject::Connection faultRegister(SimulatedPort &port, quint16 reg, ControllerModel::Fault fault, int count);
// From the first request after the controller has echoed the write of `reg`,
// it leaves the next `count` register writes unanswered.
void silenceRegistersAfterEcho(SimulatedPort &port, quint16 reg, int count = ControllerModel::kForever);
