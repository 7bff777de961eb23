// Name:        transcript.h
// Purpose:     Log of every byte that crosses the simulated line
// ============================================================================

#pragma once

#include "tools/lkt4sim/calendar.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace lkt4sim
{

/// One line per text line received or sent, and per line event:
///   `  1234.567 115200 RX "+++"`      (rate "-" while nobody holds the port)
/// The stamp is the time of the line's first byte in ms since start. Paced output comes in
/// many small writes; they are joined up to the line end, a pause or a change of direction.
/// Bytes outside printable ASCII are escaped (\r \n \t \\ \" \xHH).
class Transcript
{
public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    bool Open(const std::string& path, std::string& error);

    void Bytes(Micros t, int rate, const char* direction, std::string_view bytes);
    void Note(Micros t, int rate, const std::string& text);
    /// Writes a pending partial line once the line has been quiet for a moment.
    void Idle(Micros t);
    /// Writes a pending line of the other direction before bytes go `direction`: what
    /// the logger received stands in the file before its answer is on the line, so
    /// whoever has the answer finds the command in the transcript.
    void Turn(const char* direction);
    bool Pending() const { return !m_text.empty(); }

private:
    void Flush();
    void Prefix(Micros t, int rate);

    std::FILE* m_file = nullptr;
    std::string m_text;         ///< bytes of the line being joined
    const char* m_direction = "";
    Micros m_start = 0;
    Micros m_last = 0;
    int m_rate = 0;
};

/// Printable form of raw bytes, as the transcript writes them.
std::string EscapeBytes(std::string_view bytes);

} // namespace lkt4sim
