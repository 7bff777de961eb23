// Name:        card.cpp
// Purpose:     The measurement files on the logger's SD card
// ============================================================================

#include "tools/lkt4sim/card.h"

#include "tools/lkt4sim/calendar.h"

#include <algorithm>
#include <cstdio>

namespace lkt4sim
{

std::string CardFileName(int number)
{
    char buf[24];
    // Zero-padded to seven digits, e.g. 12 gives "P0000012.TXT"; a larger number simply makes the
    // name longer.
    std::snprintf(buf, sizeof buf, "P%07d.TXT", number);
    return buf;
}

std::string CardFileName(const CardConfig& config, int number)
{
    const auto own = config.names.find(number);
    return own != config.names.end() ? own->second : CardFileName(number);
}

Card::Card(const CardConfig& config, std::int64_t clockNow, const Thermometers& thermometers)
    : m_thermometers(thermometers)
{
    const std::int64_t period = std::max<std::int64_t>(1, config.periodSeconds);
    // A card file's span: 20 records at 1 s span 19 s; zero records span nothing.
    const std::int64_t duration = config.records > 0 ? (config.records - 1) * period : 0;
    // The gap is at least the span plus two hours, never under six, so each file ends before the
    // next one starts; e.g. 19 s gives 0 + 2, so six hours.
    const std::int64_t gapHours = std::max<std::int64_t>(6, duration / 3600 + 2);
    const std::int64_t gap = gapHours * 3600;
    // Hour-aligned: with three files and a six-hour gap, files start 18, 12 and 6 hours before the
    // current hour.
    const std::int64_t firstStart = clockNow - clockNow % 3600 - config.files * gap;

    for (int i = 1; i <= config.files; ++i)
    {
        CardFile file;
        file.name = CardFileName(config, i);
        file.series = i;
        file.start = firstStart + (i - 1) * gap;
        file.count = config.records;
        file.period = period;
        for (std::uint32_t k = 1; k <= file.count; ++k)
            file.size += RecordLine(file, k).size() + 2;
        m_files.push_back(file);
    }
}

const CardFile* Card::Find(const std::string& name) const
{
    for (const CardFile& file : m_files)
        if (file.name == name)
            return &file;
    return nullptr;
}

std::string Card::EntryLine(const CardFile& file) const
{
    return file.name + " ST:" + FormatStamp(file.start) + ";SP:" + FormatStamp(file.End())
        + ";IE:" + std::to_string(file.count) + ";RR:" + std::to_string(file.size);
}

std::string Card::RecordLine(const CardFile& file, std::uint32_t k) const
{
    return FormatRecord(k, file.start + (static_cast<std::int64_t>(k) - 1) * file.period,
                        m_thermometers, file.series, k);
}

} // namespace lkt4sim
