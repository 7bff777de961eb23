/////////////////////////////////////////////////////////////////////////////
// Name:        tests/import/ImportLogicTest.cpp
// Purpose:     Entry lines, stamps, import ranges and their measurement numbers
/////////////////////////////////////////////////////////////////////////////

#include <gtest/gtest.h>

#include "import/ImportLogic.h"

namespace
{

// ----------------------------------------------------------------------------
// file entry lines
// ----------------------------------------------------------------------------

TEST(FileEntry, SplitsByKeysAndNeverFails)
{
    struct Case
    {
        const char* line;
        FileEntryParts parts;
    };
    // The name is the text before " ST:" with trailing white space removed; each stamp value runs
    // to the next ";", and the size after "RR:" runs to the end of the line, trailing text
    // included.
    const Case cases[] = {
        {"P0000001.TXT ST:240105-100000;SP:240105-120000;IE:7;RR:1234",
         {"P0000001.TXT", "240105-100000", "240105-120000", "7", "1234"}},
        {"DANE 1.TXT \t  ST:240105-100000;SP:240105-120000;IE:7;RR:1234 B",
         {"DANE 1.TXT", "240105-100000", "240105-120000", "7", "1234 B"}},
        // the start stamp runs to the end of the line when no ";" follows
        {"A ST:240105-100000", {"A", "240105-100000", "", "", ""}},
        {"A ST:240105-100000;SP:240105-120000", {"A", "240105-100000", "240105-120000", "", ""}},
        {"A ST:240105-100000;SP:240105-120000;IE:7", {"A", "240105-100000", "240105-120000", "7", ""}},
        // no "ST:": no name, the other keys are still found
        {"P1.TXT SP:240105-120000;IE:7;RR:99", {"", "", "240105-120000", "7", "99"}},
        {"", {"", "", "", "", ""}},
        {"ST:", {"", "", "", "", ""}},
        {"garbage without keys", {"", "", "", "", ""}},
        // the first of each key counts
        {"X ST:1;ST:2;SP:3;SP:4;IE:5;IE:6;RR:7;RR:8", {"X", "1", "3", "5", "7;RR:8"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const FileEntryParts parts = SplitFileEntry(c.line);
        EXPECT_EQ(parts.name, c.parts.name);
        EXPECT_EQ(parts.start, c.parts.start);
        EXPECT_EQ(parts.end, c.parts.end);
        EXPECT_EQ(parts.count, c.parts.count);
        EXPECT_EQ(parts.size, c.parts.size);
    }
}

TEST(FileEntry, StampIsShownWithSeparatorsAlways)
{
    // Separators go at fixed places whatever the characters are: the seventh character is skipped
    // (the "x" case), anything past thirteen is dropped, and missing digits leave empty pieces
    // between the separators.
    const std::pair<const char*, const char*> cases[] = {
        {"240105-100000", "24-01-05 10:00:00"},
        {"991231x235958", "99-12-31 23:59:58"},
        {"240105-1000001234", "24-01-05 10:00:00"},
        {"240105-10", "24-01-05 10::"},
        {"2401", "24-01- ::"},
        {"", "-- ::"},
    };
    for (const auto& [stamp, shown] : cases)
        EXPECT_EQ(DisplayStamp(stamp), shown) << stamp;
}

// ----------------------------------------------------------------------------
// stamps
// ----------------------------------------------------------------------------

bool SameStamp(const StampFields& a, const StampFields& b)
{
    // Compares all six fields, so a case can check a whole parsed stamp at once.
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute
        && a.second == b.second;
}

TEST(Stamp, StrictParseNeedsSixWholeNumbersAtFixedPlaces)
{
    struct Case
    {
        const char* text;
        bool ok;
        StampFields stamp;
    };
    // Pieces are read at fixed places two characters apart, and a two-digit year becomes 2000 plus
    // it. No range check is made here, and the last piece may be a single digit because the string
    // ends there. A one-digit month moves every later piece off its place.
    const Case cases[] = {
        {"24-01-05 10:00:00", true, {2024, 1, 5, 10, 0, 0}},
        {"99-12-31 23:59:58", true, {2099, 12, 31, 23, 59, 58}},
        {" 4-01-05 10:00:00", true, {2004, 1, 5, 10, 0, 0}},   // leading white space
        {"+4-01-05 10:00:00", true, {2004, 1, 5, 10, 0, 0}},   // a sign
        {"24-13-32 25:61:99", true, {2024, 13, 32, 25, 61, 99}}, // no calendar check here
        {"24-01-05 10:00:0", true, {2024, 1, 5, 10, 0, 0}},    // the last piece is one digit
        {"24-1-05 10:00:00", false, {}},                        // one-digit month shifts the pieces
        {"24-01-05 10:00", false, {}},
        {"24-01-05 10:00:0x", false, {}},
        {"24-01-05 1 :00:00", false, {}},                       // white space after the digit
        {"24-01-05 -:00:00", false, {}},                        // a sign without a digit
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<StampFields> stamp = StampFromDisplayStrict(c.text);
        ASSERT_EQ(stamp.has_value(), c.ok);
        if (c.ok)
        {
            EXPECT_TRUE(SameStamp(*stamp, c.stamp));
        }
    }
}

TEST(Stamp, LooseParseReadsEachPieceAsAtoi)
{
    EXPECT_TRUE(SameStamp(StampFromDisplayLoose("24-01-05 10:20:30"), {2024, 1, 5, 10, 20, 30}));
    EXPECT_TRUE(SameStamp(StampFromDisplayLoose("24-1-05 1"), {2024, 1, 5, 0, 0, 0})); // "1-", "5 ", then nothing
    // Pieces that are missing or hold no digits read as zero, so the year is 2000.
    EXPECT_TRUE(SameStamp(StampFromDisplayLoose("-- ::"), {2000, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SameStamp(StampFromDisplayLoose(""), {2000, 0, 0, 0, 0, 0}));
}

TEST(Stamp, TimeIsPlainCalendarSecondsAndRejectsImpossibleValues)
{
    const std::optional<int64_t> epoch = StampTime({2000, 1, 1, 0, 0, 0});
    ASSERT_TRUE(epoch);
    EXPECT_EQ(*StampTime({2000, 1, 1, 0, 0, 1}) - *epoch, 1);
    // 31 days of January plus the 29 days of February in 2000.
    EXPECT_EQ(*StampTime({2000, 3, 1, 0, 0, 0}) - *epoch, (31 + 29) * 86400) << "2000 is a leap year";
    // 2100 is a century year not divisible by 400, so February has 28 days.
    EXPECT_EQ(*StampTime({2100, 3, 1, 0, 0, 0}) - *StampTime({2100, 2, 28, 0, 0, 0}), 86400) << "2100 is not";
    // the night the clocks go forward in Poland still has three hours between 1:00 and 4:00
    EXPECT_EQ(*StampTime({2024, 3, 31, 4, 0, 0}) - *StampTime({2024, 3, 31, 1, 0, 0}), 3 * 3600);

    // Each stamp has a field out of calendar range, including 31 April, 29 February of a common
    // year, and hour 24.
    const StampFields impossible[] = {
        {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},   {2024, 1, 32, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},   {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 25, 0, 0},
        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60},  {2024, 1, 1, 0, 0, 255},
    };
    for (const StampFields& s : impossible)
        EXPECT_FALSE(StampTime(s)) << s.year << "-" << int(s.month) << "-" << int(s.day) << " " << int(s.hour) << ":"
                                   << int(s.minute) << ":" << int(s.second);
    // The last second of a leap day is accepted.
    EXPECT_TRUE(StampTime({2024, 2, 29, 23, 59, 59}));
}

// ----------------------------------------------------------------------------
// measurement numbers
// ----------------------------------------------------------------------------

SelectedFile FileOf(const char* start, const char* end, int32_t count)
{
    // Loose parsing never fails, so any text gives fields; an impossible date leaves the start or
    // end time empty.
    return SelectedFile{StampTime(StampFromDisplayLoose(start)), StampTime(StampFromDisplayLoose(end)), count};
}

TEST(ImportNumbersTest, RangeOfTheSevenMeasurementFile)
{
    // Seven measurements over two hours: one every 20 minutes.
    const SelectedFile file = FileOf("24-01-05 10:00:00", "24-01-05 12:00:00", 7);
    struct Case
    {
        const char* what;
        const char* start;
        const char* end;
        bool ok;
        int32_t first, last;
    };
    // A start on the file's own start gives 0; any later start gives the intervals passed plus one
    // (10:00:01 → 1, 10:20 → 2, 10:30, 1.5 intervals in, → 2). An end gives the intervals begun
    // plus one (11:10, 3.5 intervals → 5; 11:59:59 → 7).
    const Case cases[] = {
        {"whole file", "24-01-05 10:00:00", "24-01-05 12:00:00", true, 0, 7},
        {"start 30 min later", "24-01-05 10:30:00", "24-01-05 12:00:00", true, 2, 7},
        {"and end 50 min earlier", "24-01-05 10:30:00", "24-01-05 11:10:00", true, 2, 5},
        {"start on the file's start", "24-01-05 10:00:00", "24-01-05 11:10:00", true, 0, 5},
        {"start on the second measurement", "24-01-05 10:20:00", "24-01-05 12:00:00", true, 2, 7},
        {"start a second after the first", "24-01-05 10:00:01", "24-01-05 12:00:00", true, 1, 7},
        {"end a second before the last", "24-01-05 10:00:00", "24-01-05 11:59:59", true, 0, 7},
        {"start equal to end", "24-01-05 10:30:00", "24-01-05 10:30:00", false, 0, 0},
        {"start after end", "24-01-05 11:30:00", "24-01-05 10:30:00", false, 0, 0},
        {"start before the file", "24-01-05 09:59:59", "24-01-05 12:00:00", false, 0, 0},
        {"end after the file", "24-01-05 10:00:00", "24-01-05 12:00:01", false, 0, 0},
        {"both outside", "24-01-04 10:00:00", "24-01-06 12:00:00", false, 0, 0},
        {"month 13", "24-13-05 10:30:00", "24-01-05 12:00:00", false, 0, 0},
        {"day 32", "24-01-32 10:30:00", "24-01-05 12:00:00", false, 0, 0},
        {"hour 25", "24-01-05 10:30:00", "24-01-05 25:00:00", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every text here parses strictly, month 13 included, so the dereference holds; impossible
        // dates are turned down by ComputeImportNumbers itself.
        const ImportNumbers numbers = ComputeImportNumbers(*StampFromDisplayStrict(c.start),
                                                           *StampFromDisplayStrict(c.end), file);
        // The interval depends only on the file, so it is the same even for ranges that are
        // refused.
        EXPECT_EQ(numbers.interval, 20 * 60);
        ASSERT_EQ(numbers.ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(numbers.first, c.first);
            EXPECT_EQ(numbers.last, c.last);
        }
    }
}

TEST(ImportNumbersTest, FilesWithoutAnIntervalAllowOnlyTheWholeFile)
{
    struct Case
    {
        const char* what;
        SelectedFile file;
        const char* start;
        const char* end;
        bool ok;
        int32_t last;
    };
    // With one measurement there are no gaps, and ten measurements in 5 s give an interval under a
    // second. In both cases only the exact file range succeeds, and a count of 2^31-1 comes back
    // whole as last.
    const Case cases[] = {
        {"no selection", SelectedFile{}, "24-01-05 10:00:00", "24-01-05 12:00:00", false, 0},
        {"one measurement, whole", FileOf("24-01-05 10:00:00", "24-01-05 10:00:00", 1), "24-01-05 10:00:00",
         "24-01-05 10:00:00", true, 1},
        {"one measurement over a span, whole", FileOf("24-01-05 10:00:00", "24-01-05 11:00:00", 1),
         "24-01-05 10:00:00", "24-01-05 11:00:00", true, 1},
        {"one measurement over a span, part", FileOf("24-01-05 10:00:00", "24-01-05 11:00:00", 1),
         "24-01-05 10:30:00", "24-01-05 11:00:00", false, 0},
        {"no measurement, part", FileOf("24-01-05 10:00:00", "24-01-05 11:00:00", 0), "24-01-05 10:00:00",
         "24-01-05 10:30:00", false, 0},
        {"interval under a second, whole", FileOf("24-01-05 10:00:00", "24-01-05 10:00:05", 10),
         "24-01-05 10:00:00", "24-01-05 10:00:05", true, 10},
        {"interval under a second, part", FileOf("24-01-05 10:00:00", "24-01-05 10:00:05", 10),
         "24-01-05 10:00:01", "24-01-05 10:00:05", false, 0},
        {"start equal to end in a longer file", FileOf("24-01-05 10:00:00", "24-01-05 12:00:00", 7),
         "24-01-05 10:00:00", "24-01-05 10:00:00", false, 0},
        {"an entry whose end is before its start, whole", FileOf("24-01-05 12:00:00", "24-01-05 10:00:00", 7),
         "24-01-05 12:00:00", "24-01-05 10:00:00", false, 0},
        {"a count near 2^31, whole", FileOf("24-01-05 10:00:00", "24-01-05 12:00:00", 2147483647),
         "24-01-05 10:00:00", "24-01-05 12:00:00", true, 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ImportNumbers numbers =
            ComputeImportNumbers(*StampFromDisplayStrict(c.start), *StampFromDisplayStrict(c.end), c.file);
        ASSERT_EQ(numbers.ok, c.ok);
        if (c.ok)
        {
            // A whole-file import always starts at 0.
            EXPECT_EQ(numbers.first, 0);
            EXPECT_EQ(numbers.last, c.last);
        }
    }
}

TEST(ImportNumbersTest, EntriesWhoseCountAndStampsDisagreeGiveNoNumbers)
{
    struct Case
    {
        const char* what;
        SelectedFile file;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        // "IE:-1": the whole file would be asked for as 0..-1.
        {"negative count, whole", FileOf("24-01-05 10:00:00", "24-01-05 10:00:00", -1), "24-01-05 10:00:00",
         "24-01-05 10:00:00"},
        // Seven measurements but ten seconds: one a second, so a range near the end would be
        // numbers 9..6 of a file of seven.
        {"stamps farther apart than the count", FileOf("24-01-05 10:00:00", "24-01-05 10:00:10", 7),
         "24-01-05 10:00:08", "24-01-05 10:00:09"},
        {"part past the count", FileOf("24-01-05 10:00:00", "24-01-05 10:00:10", 7), "24-01-05 10:00:07",
         "24-01-05 10:00:10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(
            ComputeImportNumbers(*StampFromDisplayStrict(c.start), *StampFromDisplayStrict(c.end), c.file).ok);
    }
}

TEST(ImportNumbersTest, CalendarAcrossMonthsLeapDaysAndClockChanges)
{
    // 26 hours over the leap day, three measurements: one every 13 hours.
    const SelectedFile leap = FileOf("24-02-28 23:00:00", "24-03-01 01:00:00", 3);
    // 23:00 on 28 February to 01:00 on 1 March is 26 hours over the leap day; over two gaps that
    // is 13 h. Noon on the 29th is exactly one interval in, so first is 2.
    const ImportNumbers overLeapDay =
        ComputeImportNumbers(*StampFromDisplayStrict("24-02-29 12:00:00"), *StampFromDisplayStrict("24-03-01 01:00:00"), leap);
    ASSERT_TRUE(overLeapDay.ok);
    EXPECT_EQ(overLeapDay.interval, 13 * 3600);
    EXPECT_EQ(overLeapDay.first, 2);

    // The night of the spring clock change: the logger's clock keeps plain hours.
    const SelectedFile night = FileOf("24-03-31 01:00:00", "24-03-31 04:00:00", 4);
    // Three plain hours over three gaps give 3600 s; 03:00 is two intervals in, so first is 3.
    const ImportNumbers overChange =
        ComputeImportNumbers(*StampFromDisplayStrict("24-03-31 03:00:00"), *StampFromDisplayStrict("24-03-31 04:00:00"), night);
    ASSERT_TRUE(overChange.ok);
    EXPECT_EQ(overChange.interval, 3600);
    EXPECT_EQ(overChange.first, 3);
}

// ----------------------------------------------------------------------------
// command and progress
// ----------------------------------------------------------------------------

TEST(FileCommand, RecordCommandBytes)
{
    // The fields are joined with ";" after "PLIK_RETRY " and ended by CR, unchecked: empty fields
    // leave bare separators.
    EXPECT_EQ(FileRetryCommand("name", "0", "7"), "PLIK_RETRY name;0;7\r");
    EXPECT_EQ(FileRetryCommand("P0000001.TXT", "2", "65535"), "PLIK_RETRY P0000001.TXT;2;65535\r");
    EXPECT_EQ(FileRetryCommand("", "", ""), "PLIK_RETRY ;;\r");
}

TEST(FileCommand, ProgressIsAShareOfTheSpan)
{
    struct Case
    {
        int range;
        int32_t stored, first, last;
        std::optional<int> value;
    };
    // The value is range × stored / (last − first), truncated (1000 / 3 → 333) and capped at
    // range. When last is not above first there is no span and the result is empty; 65535 × 100
    // does not overflow.
    const Case cases[] = {
        {100, 25, 0, 50, 50},
        {100, 50, 0, 50, 100},
        {100, 0, 0, 50, 0},
        {100, 6, 2, 7, 100},       // numbers 2..7 are six records for a span of 5: stops at full
        {100, 7, 7, 7, std::nullopt}, // no span: the gauge stays
        {100, 3, 9, 2, std::nullopt},
        {100, 65535, 0, 65535, 100},
        {1000, 1, 0, 3, 333},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportProgress(c.range, c.stored, c.first, c.last), c.value)
            << c.stored << " of " << c.first << ".." << c.last;
}

} // namespace
