// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

// Telnet framing for a serial device server that speaks the COM-PORT-OPTION.
// The decoder takes the bytes of the connection as they come, in pieces of
// any size (a command may be split across reads), and separates the data of
// the serial line from the negotiation. The encoder doubles 0xFF in data.
namespace telnet {

constexpr quint8 SE = 240;
constexpr quint8 NOP = 241;
constexpr quint8 SB = 250;
constexpr quint8 WILL = 251;
constexpr quint8 WONT = 252;
constexpr quint8 DO = 253;
constexpr quint8 DONT = 254;
constexpr quint8 IAC = 255;

constexpr quint8 kBinary = 0;
constexpr quint8 kEcho = 1;
constexpr quint8 kSuppressGoAhead = 3;
constexpr quint8 kComPortOption = 44;

// Longest subnegotiation kept; a longer one is dropped whole.
constexpr int kMaxSubnegotiation = 64;

struct Event
{
    enum class Type { Will, Wont, Do, Dont, Sub };
    Type type = Type::Will;
    quint8 option = 0;
    QByteArray payload; // of a subnegotiation, 0xFF undoubled

    bool operator==(const Event &o) const { return type == o.type && option == o.option && payload == o.payload; }
};

class Decoder
{
public:
    // Appends the line's bytes to `data` and the negotiation to `events`.
    void feed(const QByteArray &in, QByteArray &data, QList<Event> &events);
    // Without binary mode on the server's side, CR NUL stands for CR.
    void setBinary(bool binary) { m_binary = binary; }
    void reset();
    // Bytes of the subnegotiation under way so far (all of them, also those
    // past what is kept); 0 outside one.
    qint64 subnegotiationRun() const { return m_state == State::Sub || m_state == State::SubIac ? m_subRun : 0; }

private:
    enum class State { Data, Cr, Iac, Option, Sub, SubIac };
    void iacByte(quint8 b, QByteArray &data);
    void endSub(QList<Event> &events);

    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    bool m_subTooLong = false;
    qint64 m_subRun = 0;
    bool m_binary = false;
};

// The data with 0xFF doubled; without binary mode also CR as CR NUL.
QByteArray escape(const QByteArray &data, bool binary);
// IAC verb option.
QByteArray command(quint8 verb, quint8 option);
// IAC SB option payload IAC SE, with 0xFF in the payload doubled.
QByteArray subnegotiation(quint8 option, const QByteArray &payload);

} // namespace telnet
