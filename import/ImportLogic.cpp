/////////////////////////////////////////////////////////////////////////////
// Name:        import/ImportLogic.cpp
// Purpose:     The import page's arithmetic and text handling, free of wx
/////////////////////////////////////////////////////////////////////////////

#include "import/ImportLogic.h"

#include <algorithm>
#include <limits>

#include "text/LoggerText.h"

namespace
{

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month)
{
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

/// The two characters at a 1-based position, fewer where the text ends.
std::string_view Piece(std::string_view text, size_t position)
{
    const size_t at = position - 1;
    return at < text.size() ? text.substr(at, 2) : std::string_view();
}

const size_t PIECE_POSITIONS[6] = {1, 4, 7, 10, 13, 16};

StampFields StampFromValues(const int32_t values[6])
{
    StampFields stamp;
    stamp.year = static_cast<uint16_t>(2000 + values[0]);
    stamp.month = static_cast<uint8_t>(values[1]);
    stamp.day = static_cast<uint8_t>(values[2]);
    stamp.hour = static_cast<uint8_t>(values[3]);
    stamp.minute = static_cast<uint8_t>(values[4]);
    stamp.second = static_cast<uint8_t>(values[5]);
    return stamp;
}

/// Whole decimal number: leading white space, a sign, at least one digit, nothing else.
std::optional<int32_t> WholeNumber(std::string_view text)
{
    const std::string_view number = TrimLeft(text);
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < number.size() && IsDigit(number[i]))
        ++i;
    if (i == digits || i != number.size())
        return std::nullopt;
    return AtoiLike(number);
}

/// The text after the first `key`, up to the next ';' (or to the end when toEnd).
std::string After(std::string_view line, std::string_view key, bool toEnd)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(at + key.size());
    if (!toEnd)
        rest = rest.substr(0, rest.find(';'));
    return std::string(rest);
}

} // namespace

std::optional<int64_t> StampTime(const StampFields& s)
{
    if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > DaysInMonth(s.year, s.month) || s.hour > 23
        || s.minute > 59 || s.second > 59)
        return std::nullopt;
    return DaysFromCivil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

FileEntryParts SplitFileEntry(std::string_view line)
{
    FileEntryParts parts;
    const size_t st = line.find("ST:");
    if (st != std::string_view::npos)
        parts.name = std::string(TrimRight(line.substr(0, st)));
    parts.start = After(line, "ST:", false);
    parts.end = After(line, "SP:", false);
    parts.count = After(line, "IE:", false);
    parts.size = After(line, "RR:", true);
    return parts;
}

std::string DisplayStamp(std::string_view stamp)
{
    auto part = [stamp](size_t from, size_t length) {
        return from < stamp.size() ? std::string(stamp.substr(from, length)) : std::string();
    };
    return part(0, 2) + "-" + part(2, 2) + "-" + part(4, 2) + " " + part(7, 2) + ":" + part(9, 2) + ":" + part(11, 2);
}

StampFields StampFromDisplayLoose(std::string_view text)
{
    int32_t values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = AtoiLike(Piece(text, PIECE_POSITIONS[i]));
    return StampFromValues(values);
}

std::optional<StampFields> StampFromDisplayStrict(std::string_view text)
{
    int32_t values[6];
    for (int i = 0; i < 6; ++i)
    {
        const std::optional<int32_t> value = WholeNumber(Piece(text, PIECE_POSITIONS[i]));
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return StampFromValues(values);
}

ImportNumbers ComputeImportNumbers(const StampFields& startStamp, const StampFields& endStamp,
                                   const SelectedFile& file)
{
    ImportNumbers result;
    const std::optional<int64_t> start = StampTime(startStamp);
    const std::optional<int64_t> end = StampTime(endStamp);
    if (file.start && file.end)
    {
        const int64_t duration = *file.end - *file.start;
        // A file of fewer than two measurements has no interval at all.
        if (duration > 0 && file.count >= 2)
            result.interval = static_cast<int32_t>(
                std::min<int64_t>(duration / (file.count - 1), std::numeric_limits<int32_t>::max()));
    }
    if (!start || !end || !file.start || !file.end)
        return result;
    const bool wholeStart = *start == *file.start;
    const bool wholeEnd = *end == *file.end;
    // A file of one measurement starts where it ends: its whole range is still a range. An
    // end before the start is no range, the file's own included.
    if (*start > *end || (*start == *end && !(wholeStart && wholeEnd)))
        return result;
    if (!wholeStart && *start < *file.start)
        return result;
    if (!wholeEnd && *end > *file.end)
        return result;
    // Without an interval a part of the file cannot be turned into numbers.
    if ((!wholeStart || !wholeEnd) && result.interval <= 0)
        return result;
    const int64_t first = wholeStart ? 0 : (*start - *file.start) / result.interval + 1;
    const int64_t last = wholeEnd ? file.count : file.count - (*file.end - *end) / result.interval;
    // An entry that does not add up (a negative count, stamps farther apart than its
    // measurements) gives numbers outside the file: there is nothing to ask for then.
    if (first < 0 || first > last || last > file.count)
        return result;
    result.first = static_cast<int32_t>(first);
    result.last = static_cast<int32_t>(last);
    result.ok = true;
    return result;
}

std::string FileRetryCommand(std::string_view name, std::string_view first, std::string_view last)
{
    std::string command = "PLIK_RETRY ";
    command.append(name).append(";").append(first).append(";").append(last).append("\r");
    return command;
}

std::optional<int> ImportProgress(int range, int32_t stored, int32_t first, int32_t last)
{
    const int64_t span = std::max<int64_t>(int64_t(last) - first, 0);
    if (span == 0)
        return std::nullopt;
    // The range can hold one record more than the span (numbers first..last): stop at full.
    const int64_t value = int64_t(range) * stored / span;
    return static_cast<int>(std::clamp<int64_t>(value, 0, range));
}
