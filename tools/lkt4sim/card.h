// Name:        card.h
// Purpose:     The measurement files on the logger's SD card
// ============================================================================

#pragma once

#include "tools/lkt4sim/readings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lkt4sim
{

struct CardConfig
{
    int files = 3;
    std::uint32_t records = 20;     ///< measurements per file
    std::int64_t periodSeconds = 1; ///< whole seconds: the stamps have no finer resolution
    std::map<int, std::string> names; ///< file number (from 1) -> a name of its own
};

struct CardFile
{
    std::string name;
    int series = 0;                 ///< thermometer series of the file's values
    std::int64_t start = 0;         ///< civil seconds of measurement 1
    std::uint32_t count = 0;
    std::int64_t period = 1;
    std::uint64_t size = 0;         ///< bytes of its record lines, CR LF each

    std::int64_t End() const { return count > 0 ? start + (count - 1) * period : start; }
};

/// "P0000012.TXT". Digits only between "P" and ".TXT", so a name never holds "OK".
std::string CardFileName(int number);

/// The name of file `number`: its own name when the configuration gives one (which may
/// hold anything, "OK" too), else CardFileName.
std::string CardFileName(const CardConfig& config, int number);

/// Files that lie behind the clock: the newest ends before `clockNow`, each starts whole hours
/// after the one before and none overlaps the next.
class Card
{
public:
    Card(const CardConfig& config, std::int64_t clockNow, const Thermometers& thermometers);

    const std::vector<CardFile>& Files() const { return m_files; }
    const CardFile* Find(const std::string& name) const;

    /// "NAME ST:YYMMDD-hhmmss;SP:YYMMDD-hhmmss;IE:count;RR:size", no line end.
    std::string EntryLine(const CardFile& file) const;
    /// Record k (1-based) of the file as the card holds it, no line end.
    std::string RecordLine(const CardFile& file, std::uint32_t k) const;

private:
    const Thermometers& m_thermometers;
    std::vector<CardFile> m_files;
};

} // namespace lkt4sim
