// SPDX-License-Identifier: MIT
#include "telnetcodec.h"

namespace telnet {

// Puts the decoder back between commands, so a command or subnegotiation cut off halfway is
// forgotten. The mode given to setBinary() stays as it was.
void Decoder::reset()
{
    m_state = State::Data;
    m_verb = 0;
    m_sub.clear();
    m_subTooLong = false;
    m_subRun = 0;
}

// Takes the byte after an IAC, both in line data and inside a broken-off subnegotiation. Each
// branch sets the next state, so the caller need not.
void Decoder::iacByte(quint8 b, QByteArray &data)
{
    switch (b) {
    case IAC:
        data.append(char(IAC));
        m_state = State::Data;
        return;
    case WILL:
    case WONT:
    case DO:
    case DONT:
        // The option byte may arrive only with the next feed(), so the verb is kept in a member.
        m_verb = b;
        m_state = State::Option;
        return;
    case SB:
        m_sub.clear();
        m_subTooLong = false;
        m_subRun = 0;
        m_state = State::Sub;
        return;
    default:
        // NOP, GA, data mark, break and the rest carry nothing for us; a
        // stray SE or an undefined byte after IAC is dropped with it.
        m_state = State::Data;
        return;
    }
}

void Decoder::endSub(QList<Event> &events)
{
    // The first byte kept is the option, so an empty subnegotiation has nothing to report and
    // at(0) would be out of range.
    if (!m_subTooLong && !m_sub.isEmpty())
        events.append(Event{Event::Type::Sub, quint8(m_sub.at(0)), m_sub.mid(1)});
    m_sub.clear();
    m_subTooLong = false;
    m_state = State::Data;
}

void Decoder::feed(const QByteArray &in, QByteArray &data, QList<Event> &events)
{
    for (const char c : in) {
        const quint8 b = quint8(c);
        switch (m_state) {
        // The CR itself is already in `data`; only a NUL after it is swallowed. 0D 00 41 gives 0D
        // 41, while any other byte, IAC included, is handled as ordinary data.
        case State::Cr:
            m_state = State::Data;
            if (b == 0)
                break; // CR NUL is a bare CR
            [[fallthrough]];
        case State::Data:
            if (b == IAC) {
                m_state = State::Iac;
            } else {
                data.append(c);
                if (b == '\r' && !m_binary)
                    m_state = State::Cr;
            }
            break;
        case State::Iac:
            iacByte(b, data);
            break;
        case State::Option: {
            Event::Type t = Event::Type::Will;
            switch (m_verb) {
            case WILL:
                t = Event::Type::Will;
                break;
            case WONT:
                t = Event::Type::Wont;
                break;
            case DO:
                t = Event::Type::Do;
                break;
            default:
                t = Event::Type::Dont;
                break;
            }
            events.append(Event{t, b, {}});
            m_state = State::Data;
            break;
        }
        case State::Sub:
            // Counts on after m_sub is full, so the caller can notice a subnegotiation that does
            // not end. A doubled IAC counts as two.
            ++m_subRun;
            if (b == IAC) {
                m_state = State::SubIac;
            } else if (m_sub.size() < kMaxSubnegotiation) {
                m_sub.append(c);
            } else {
                // The option byte counts towards the limit: 64 bytes are kept, and the 65th marks
                // the whole as too long.
                m_subTooLong = true;
            }
            break;
        case State::SubIac:
            ++m_subRun;
            if (b == SE) {
                endSub(events);
            } else if (b == IAC) {
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.append(char(IAC));
                else
                    m_subTooLong = true;
                m_state = State::Sub;
            } else {
                // IAC and a command inside a subnegotiation: the server broke
                // it off. The piece is dropped and the command taken as such.
                m_sub.clear();
                m_subTooLong = false;
                iacByte(b, data);
            }
            break;
        }
    }
}

// Without binary mode FF 0D becomes FF FF 0D 00, which feed() turns back into FF 0D.
QByteArray escape(const QByteArray &data, bool binary)
{
    QByteArray out;
    out.reserve(data.size() + 4);
    for (const char c : data) {
        out.append(c);
        if (quint8(c) == IAC)
            out.append(char(IAC));
        else if (c == '\r' && !binary)
            out.append('\0');
    }
    return out;
}

QByteArray command(quint8 verb, quint8 option)
{
    // The empty QByteArray comes first so that + appends bytes; chars alone would be added as
    // integers.
    return QByteArray{} + char(IAC) + char(verb) + char(option);
}

QByteArray subnegotiation(quint8 option, const QByteArray &payload)
{
    QByteArray out;
    out.append(char(IAC)).append(char(SB)).append(char(option));
    // Escaped as binary because feed() strips no NUL after a CR inside a subnegotiation.
    out.append(escape(payload, true));
    out.append(char(IAC)).append(char(SE));
    return out;
}

} // namespace telnet
