// The import page's handling of outside text: a file entry line of the card's list and the
// two stamp boxes, and the measurement numbers of a range. The list's grid needs a window, so
// the entry's way into it is checked up to the cell texts.
#include <cstdint>
#include <cstdio>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "text/LoggerText.h"
#include "app/LoggerTextWx.h"
#include "fuzz/FuzzCheck.h"
#include "import/ImportLogic.h"

namespace
{
bool SameStamp(const StampFields& a, const StampFields& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute
           && a.second == b.second;
}

/// The parts of an entry line: texts of the line, cut where the keys say.
void CheckEntry(const std::string& line)
{
    const FileEntryParts parts = SplitFileEntry(line);
    for (const std::string* part : {&parts.name, &parts.start, &parts.end, &parts.count, &parts.size})
        FUZZ_CHECK(line.find(*part) != std::string::npos);
    FUZZ_CHECK(parts.name.find("ST:") == std::string::npos);
    // The list shows every byte as one character and hands the same bytes back.
    for (const std::string* part : {&parts.name, &parts.count, &parts.size})
    {
        const wxString shown = Latin1ToWx(*part);
        FUZZ_CHECK(shown.length() == part->size());
        FUZZ_CHECK(WxToLatin1(shown) == *part);
    }
    FUZZ_CHECK(parts.name.empty() || !IsSpace(parts.name.back()));
    for (const std::string* part : {&parts.start, &parts.end, &parts.count})
        FUZZ_CHECK(part->find(';') == std::string::npos);

    // The display form of whatever stamp came: the separators always stand, each piece is
    // the raw stamp's characters at the display's positions.
    for (const std::string* stamp : {&parts.start, &parts.end})
    {
        const std::string shown = DisplayStamp(*stamp);
        FUZZ_CHECK(shown.size() <= 17);
        if (stamp->size() >= 13)
        {
            FUZZ_CHECK(shown.size() == 17);
            FUZZ_CHECK(shown.compare(0, 2, *stamp, 0, 2) == 0 && shown.compare(3, 2, *stamp, 2, 2) == 0);
            FUZZ_CHECK(shown.compare(6, 2, *stamp, 4, 2) == 0 && shown.compare(9, 2, *stamp, 7, 2) == 0);
            FUZZ_CHECK(shown.compare(12, 2, *stamp, 9, 2) == 0 && shown.compare(15, 2, *stamp, 11, 2) == 0);
        }
        // The list's stamps are read back loosely, and never fail.
        const StampFields loose = StampFromDisplayLoose(shown);
        if (const std::optional<StampFields> strict = StampFromDisplayStrict(shown))
            FUZZ_CHECK(SameStamp(*strict, loose));
    }

    // A line of the shape the logger sends gives back its parts, whatever they hold.
    auto clean = [](std::string text) {
        for (char& c : text)
            if (c == ':' || c == ';')
                c = '_';
        return text;
    };
    std::string name = clean(parts.name);
    const std::string rebuilt = name + " ST:" + clean(parts.start) + ";SP:" + clean(parts.end)
                                + ";IE:" + clean(parts.count) + ";RR:" + clean(parts.size);
    const FileEntryParts again = SplitFileEntry(rebuilt);
    while (!name.empty() && IsSpace(name.back()))
        name.pop_back();
    FUZZ_CHECK(again.name == name);
    FUZZ_CHECK(again.start == clean(parts.start) && again.end == clean(parts.end));
    FUZZ_CHECK(again.count == clean(parts.count) && again.size == clean(parts.size));
}

/// A stamp box's text: the strict reading, when there is one, is the loose one.
void CheckStampBox(const std::string& text)
{
    const StampFields loose = StampFromDisplayLoose(text);
    const std::optional<StampFields> strict = StampFromDisplayStrict(text);
    if (strict)
        FUZZ_CHECK(SameStamp(*strict, loose));
    // Fewer than 17 characters leave the second without its two characters; one is enough.
    if (text.size() < 16)
        FUZZ_CHECK(!strict);
}

/// Civil date of days since 1970-01-01 (H. Hinnant's algorithm).
StampFields StampOfTime(int64_t seconds)
{
    const int64_t days = seconds / 86400, rest = seconds % 86400;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    StampFields stamp;
    stamp.year = static_cast<uint16_t>(year);
    stamp.month = static_cast<uint8_t>(month);
    stamp.day = static_cast<uint8_t>(day);
    stamp.hour = static_cast<uint8_t>(rest / 3600);
    stamp.minute = static_cast<uint8_t>(rest / 60 % 60);
    stamp.second = static_cast<uint8_t>(rest % 60);
    return stamp;
}

/// A file as the logger writes it: `count` measurements `interval` seconds apart. The numbers
/// of any range within it name the measurements at or around the range's ends.
void CheckConsistentFile(FuzzedDataProvider& input)
{
    const StampFields base{static_cast<uint16_t>(2000 + input.ConsumeIntegralInRange(0, 99)),
                           static_cast<uint8_t>(input.ConsumeIntegralInRange(1, 12)),
                           static_cast<uint8_t>(input.ConsumeIntegralInRange(1, 28)),
                           static_cast<uint8_t>(input.ConsumeIntegralInRange(0, 23)),
                           static_cast<uint8_t>(input.ConsumeIntegralInRange(0, 59)),
                           static_cast<uint8_t>(input.ConsumeIntegralInRange(0, 59))};
    const int32_t count = input.ConsumeIntegralInRange<int32_t>(2, 100000);
    const int64_t interval = input.ConsumeIntegralInRange<int64_t>(1, 86400);
    const int64_t fileStart = *StampTime(base);
    const int64_t fileEnd = fileStart + (count - 1) * interval;
    FUZZ_CHECK(StampTime(StampOfTime(fileStart)) == fileStart);
    const int64_t start = fileStart + input.ConsumeIntegralInRange<int64_t>(0, fileEnd - fileStart);
    const int64_t end = fileStart + input.ConsumeIntegralInRange<int64_t>(0, fileEnd - fileStart);
    FUZZ_CHECK(StampTime(StampOfTime(start)) == start && StampTime(StampOfTime(end)) == end);

    const ImportNumbers numbers =
        ComputeImportNumbers(StampOfTime(start), StampOfTime(end), SelectedFile{fileStart, fileEnd, count});
    FUZZ_CHECK(numbers.interval == interval);
    FUZZ_CHECK(numbers.ok == (start < end));
    if (!numbers.ok)
        return;
    FUZZ_CHECK(0 <= numbers.first && numbers.first < numbers.last && numbers.last <= count);
    auto at = [&](int64_t number) { return fileStart + (number - 1) * interval; };
    if (start == fileStart)
        FUZZ_CHECK(numbers.first == 0);
    else
        FUZZ_CHECK(numbers.first >= 1 && at(numbers.first) <= start && start < at(numbers.first + 1));
    FUZZ_CHECK(at(numbers.last) >= end && (numbers.last == 1 || at(numbers.last - 1) < end));
}

/// Any stamps against any file: numbers that can be asked for, or a refusal.
void CheckAnyRange(FuzzedDataProvider& input)
{
    const std::string startBox = input.ConsumeRandomLengthString(24);
    const std::string endBox = input.ConsumeRandomLengthString(24);
    CheckStampBox(startBox);
    CheckStampBox(endBox);
    const std::string fileStartText = input.ConsumeRandomLengthString(24);
    const std::string fileEndText = input.ConsumeRandomLengthString(24);
    const std::string countText = input.ConsumeRandomLengthString(16);

    // As the page does it: the file from the list (loose), the range from the boxes (strict).
    const SelectedFile file{StampTime(StampFromDisplayLoose(fileStartText)),
                            StampTime(StampFromDisplayLoose(fileEndText)), AtoiLike(countText)};
    const std::optional<StampFields> start = StampFromDisplayStrict(startBox);
    const std::optional<StampFields> end = StampFromDisplayStrict(endBox);
    if (!start || !end)
        return;
    const ImportNumbers numbers = ComputeImportNumbers(*start, *end, file);
    FUZZ_CHECK(numbers.interval >= 0);
    if (!numbers.ok)
        return;
    FUZZ_CHECK(file.start && file.end && StampTime(*start) && StampTime(*end));
    FUZZ_CHECK(0 <= numbers.first && numbers.first <= numbers.last && numbers.last <= file.count);
}

/// The boxes hold what the page writes into them: two digits a piece.
void CheckDisplayRoundTrip(FuzzedDataProvider& input)
{
    int values[6];
    for (int& value : values)
        value = input.ConsumeIntegralInRange(0, 99);
    char shown[32], raw[32];
    std::snprintf(shown, sizeof shown, "%02d-%02d-%02d %02d:%02d:%02d", values[0], values[1], values[2], values[3],
                  values[4], values[5]);
    std::snprintf(raw, sizeof raw, "%02d%02d%02d-%02d%02d%02d", values[0], values[1], values[2], values[3], values[4],
                  values[5]);
    FUZZ_CHECK(DisplayStamp(raw) == shown);
    const std::optional<StampFields> stamp = StampFromDisplayStrict(shown);
    FUZZ_CHECK(stamp);
    const StampFields expected{static_cast<uint16_t>(2000 + values[0]), static_cast<uint8_t>(values[1]),
                               static_cast<uint8_t>(values[2]),        static_cast<uint8_t>(values[3]),
                               static_cast<uint8_t>(values[4]),        static_cast<uint8_t>(values[5])};
    FUZZ_CHECK(SameStamp(*stamp, expected));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckEntry(text);
    CheckStampBox(text);

    FuzzedDataProvider input(data, size);
    CheckAnyRange(input);
    CheckDisplayRoundTrip(input);
    CheckConsistentFile(input);
    return 0;
}
