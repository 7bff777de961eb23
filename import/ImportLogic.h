/////////////////////////////////////////////////////////////////////////////
// Name:        import/ImportLogic.h
// Purpose:     The import page's arithmetic and text handling, free of wx: file
//              entry lines, stamps, the import range and its measurement numbers
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A stamp taken apart: the year is complete (2000 + the two digits shown).
struct StampFields
{
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

/// Seconds on a plain calendar (no time zone, no daylight saving), or nothing when a
/// field is not a possible calendar value (month 13, day 31 in April, hour 24...).
std::optional<int64_t> StampTime(const StampFields& stamp);

/// The five parts of a file entry line of the logger's list, texts as received.
struct FileEntryParts
{
    std::string name;
    std::string start; ///< 13-character stamp YYMMDD?hhmmss
    std::string end;
    std::string count;
    std::string size;
};

/// Cuts an entry line "NAME ST:stamp;SP:stamp;IE:count;RR:size" by exact searches for
/// the keys. A missing key leaves its part empty; nothing fails.
FileEntryParts SplitFileEntry(std::string_view line);

/// "YYMMDD-hhmmss" as "YY-MM-DD hh:mm:ss"; missing characters give empty pieces, the
/// separators always stand.
std::string DisplayStamp(std::string_view stamp);

/// A displayed stamp's six two-character pieces (positions 1, 4, 7, 10, 13, 16), each
/// converted as AtoiLike does. Used for the list's own stamps.
StampFields StampFromDisplayLoose(std::string_view text);

/// The same pieces, but each must be a whole decimal number (optional leading white
/// space, optional sign, at least one digit, nothing after): nothing otherwise.
std::optional<StampFields> StampFromDisplayStrict(std::string_view text);

/// What the page knows about the selected file.
struct SelectedFile
{
    std::optional<int64_t> start; ///< nothing before the first selection
    std::optional<int64_t> end;
    int32_t count = 0;
};

struct ImportNumbers
{
    bool ok = false;
    int32_t interval = 0; ///< seconds between two measurements of the file
    int32_t first = 0;    ///< 0 stands for the file's first measurement
    int32_t last = 0;
};

/// Turns a range of stamps into the measurement numbers of the selected file. Fails for
/// an impossible stamp, no selection, a start not before the end, a range outside the
/// file, a part of a file whose interval cannot be known (count below 2, interval 0), and
/// numbers that would fall outside the file (an entry whose count and stamps do not agree).
ImportNumbers ComputeImportNumbers(const StampFields& start, const StampFields& end, const SelectedFile& file);

/// "PLIK_RETRY name;first;last" CR, the texts as they stand.
std::string FileRetryCommand(std::string_view name, std::string_view first, std::string_view last);

/// The progress gauge's value after `stored` records of the range first..last, or
/// nothing when the range is empty (the gauge then stays as it is). Never above range.
std::optional<int> ImportProgress(int range, int32_t stored, int32_t first, int32_t last);
