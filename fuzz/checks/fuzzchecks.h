// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

class ParameterScreen;
class QLineEdit;

// Properties the fuzz targets hold the tool's parsers to. Each check takes one
// input of arbitrary bytes and returns what went wrong, or an empty text when
// everything held. The fuzz targets abort on a non-empty result; the
// regression test replays the seed corpus and every past finding through the
// same checks.
namespace fuzzchecks {

// Text to register value (textnumber::registerValueFromText, leadingNumber,
// roundHalfEven) against the reference rules; the bytes are read as UTF-8 and
// as Latin-1, and their first eight also as a double for roundHalfEven.
QString checkTextValue(const QByteArray &data);

// The configuration file without the screen: hasSignature, parseFields
// against the reference reading, buildLine read back, correctionFieldValue,
// qtNameFilters, and readPrefix of the bytes written to a file.
QString checkConfigFile(const QByteArray &data);

// Replies and requests: crc::compute and crc::replyGood against the table
// CRC, each block decoder on a reply of its exact length, RequestFrame
// encoding read back, and ControllerLink::takeReply on a port that hands over
// the bytes.
QString checkReply(const QByteArray &data);

// ParameterScreen::LoadConfigVal2 on a real screen (needs a QApplication).
// Texts without the signature are given one, since their only effect is the
// modal wrong-file message. After each load the screen must hold what the
// reference expects and only values its controls can take.
class ConfigLoadRig
{
public:
    ConfigLoadRig();
    ~ConfigLoadRig();
    QString check(const QByteArray &data);

private:
    std::unique_ptr<ParameterScreen> m_screen;
    std::array<QLineEdit *, 6> m_corrections{};
};

} // namespace fuzzchecks
