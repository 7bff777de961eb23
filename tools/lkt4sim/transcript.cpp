// Name:        transcript.cpp
// Purpose:     Log of every byte that crosses the simulated line
// ============================================================================

#include "tools/lkt4sim/transcript.h"

#include <cerrno>
#include <cstring>

namespace lkt4sim
{

std::string EscapeBytes(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c)
        {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (c >= 0x20 && c < 0x7f)
            {
                out += static_cast<char>(c);
            }
            else
            {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return out;
}

namespace
{

/// A line whose bytes stop for this long is written as it stands.
constexpr Micros kQuiet = 20000;

} // namespace

Transcript::~Transcript()
{
    if (m_file)
    {
        Flush();
        std::fclose(m_file);
    }
}

bool Transcript::Open(const std::string& path, std::string& error)
{
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void Transcript::Prefix(Micros t, int rate)
{
    std::fprintf(m_file, "%10.3f ", static_cast<double>(t) / 1000.0);
    if (rate > 0)
        std::fprintf(m_file, "%6d ", rate);
    else
        std::fprintf(m_file, "%6s ", "-");
}

void Transcript::Bytes(Micros t, int rate, const char* direction, std::string_view bytes)
{
    if (!m_file)
        return;
    if (!m_text.empty() && (std::strcmp(direction, m_direction) != 0 || rate != m_rate || t - m_last > kQuiet))
        Flush();
    for (char c : bytes)
    {
        // CR LF stays on one line; a CR alone ends one as soon as the next byte is not LF.
        if (!m_text.empty() && m_text.back() == '\r' && c != '\n')
            Flush();
        if (m_text.empty())
        {
            m_start = t;
            m_direction = direction;
            m_rate = rate;
        }
        m_text += c;
        if (c == '\n')
            Flush();
    }
    m_last = t;
}

void Transcript::Note(Micros t, int rate, const std::string& text)
{
    if (!m_file)
        return;
    Flush();
    Prefix(t, rate);
    std::fprintf(m_file, "-- %s\n", text.c_str());
    std::fflush(m_file);
}

void Transcript::Idle(Micros t)
{
    if (m_file && !m_text.empty() && t - m_last > kQuiet)
        Flush();
}

void Transcript::Turn(const char* direction)
{
    if (m_file && !m_text.empty() && std::strcmp(direction, m_direction) != 0)
        Flush();
}

void Transcript::Flush()
{
    if (m_text.empty())
        return;
    Prefix(m_start, m_rate);
    std::fprintf(m_file, "%s \"%s\"\n", m_direction, EscapeBytes(m_text).c_str());
    // Flushed per line: whoever reads it usually does so while the simulator still runs.
    std::fflush(m_file);
    m_text.clear();
}

} // namespace lkt4sim
