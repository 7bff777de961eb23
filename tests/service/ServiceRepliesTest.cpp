/////////////////////////////////////////////////////////////////////////////
// Name:        tests/service/ServiceRepliesTest.cpp
// Purpose:     The logger's command-mode replies and the command texts
/////////////////////////////////////////////////////////////////////////////

#include <gtest/gtest.h>

#include "service/ServiceReplies.h"

namespace
{
// Each test starts and ends with ResetDeviceValues, since the parsers write into globals shared by
// all tests and a value left by one test would change what the next one sees.
class ServiceReplies : public ::testing::Test
{
protected:
    void SetUp() override { ResetDeviceValues(); }
    void TearDown() override { ResetDeviceValues(); }
};

// Item k=v sets (v 1) or clears (v 0) bit k-1 of statusFlags, so items 1 and 4 at 1 turn 0x00 into
// 0x09. Items run left to right and a bad one stops the rest: from 0x0A, 1=1 sets bit 0, 2=0
// clears bit 1, item 9 stops the line and bit 3 stays set, giving 0x09. A reply counts as taken
// once its tag is found, whatever its items.
TEST_F(ServiceReplies, StatusItemsSetAndClearBitsUntilABadItem)
{
    struct Case
    {
        const char* line;
        uint16_t before;
        bool taken;
        uint16_t after;
    };
    const Case cases[] = {
        {"AT$S500< 1=1 2=0 3=0 4=1 5=0 6=0 7=0", 0x00, true, 0x09},
        {"AT$S500< 1=0 2=0 3=0 4=0 5=1 6=1 7=1", 0x7F, true, 0x70},
        // item 9 stops the loop: bit 3 keeps its value, earlier items stay applied
        {"AT$S500< 1=1 2=0 9=1 4=1", 0x02, true, 0x01},
        {"AT$S500< 1=1 2=0 9=1 4=1", 0x0A, true, 0x09},
        // item 0 and a value other than 0/1 stop as well
        {"AT$S500< 0=1 1=1", 0x00, true, 0x00},
        {"AT$S500< 1=1 2=2 3=1", 0x00, true, 0x01},
        // a negative item changes nothing but does not stop
        {"AT$S500< -1=1 4=1", 0x00, true, 0x08},
        // the tag anywhere, white space at both ends, bits 7..15 untouched
        {"xx AT$S500<   1=1 7=1  ", 0x8000, true, 0x8041},
        {"AT$S500<", 0x05, true, 0x05},
        {"AT$S500<1=1", 0x00, true, 0x01},
        // no tag: refused, nothing changes
        {"AT$S501< 1=1", 0x00, false, 0x00},
        {"OK", 0x03, false, 0x03},
        {"at$s500< 1=1", 0x00, false, 0x00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Each case sets its own starting flags, since the parser changes only the bits its items
        // name.
        statusFlags = c.before;
        EXPECT_EQ(ParseStatusReply(c.line), c.taken);
        EXPECT_EQ(statusFlags, c.after);
    }
}

// The same tail is tried after the period tag and after the cycle-start-time tag. A refused tail
// leaves all three fields at 9; a taken one writes all three, with 0 for missing numbers. Any
// non-digit separates numbers; hours run 0 to 23, minutes and seconds 0 to 59.
TEST_F(ServiceReplies, PeriodAndCycleStartTimeAcceptOnlyTimesOfDay)
{
    struct Case
    {
        const char* tail;
        bool taken;
        int h, m, s;
    };
    const Case cases[] = {
        {" 01:30:00", true, 1, 30, 0},
        {" 23:59:59", true, 23, 59, 59},
        {"7-5/0", true, 7, 5, 0},
        {" 12", true, 12, 0, 0}, // missing numbers are 0
        {"", true, 0, 0, 0},
        {" 24:00:00", false, 0, 0, 0},
        {" 00:60:00", false, 0, 0, 0},
        {" 00:00:60", false, 0, 0, 0},
        {" -1:02:03", true, 1, 2, 3}, // a sign is just a separator
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tail);
        periodHours = periodMinutes = periodSeconds = 9;
        EXPECT_EQ(ParsePeriodReply((std::string("AT$S501<") + c.tail).c_str()), c.taken);
        EXPECT_EQ(periodHours, c.taken ? c.h : 9);
        EXPECT_EQ(periodMinutes, c.taken ? c.m : 9);
        EXPECT_EQ(periodSeconds, c.taken ? c.s : 9);

        cycleStartHour = cycleStartMinute = cycleStartSecond = 9;
        EXPECT_EQ(ParseCycleStartTimeReply((std::string("AT$S503<") + c.tail).c_str()), c.taken);
        EXPECT_EQ(cycleStartHour, c.taken ? c.h : 9);
        EXPECT_EQ(cycleStartSecond, c.taken ? c.s : 9);
    }
    // Each parser takes only its own tag.
    EXPECT_FALSE(ParsePeriodReply("AT$S503< 01:00:00"));
    EXPECT_FALSE(ParseCycleStartTimeReply("AT$S501< 01:00:00"));
}

// Year 1980 to 2107, month 1 to 12, day 1 to 31 and weekday 1 to 7 are taken, and all four numbers
// must be there. cycleStartYear is set to 1 before each case, so it changes only when the line is
// taken.
TEST_F(ServiceReplies, CycleStartDateChecksEveryField)
{
    struct Case
    {
        const char* line;
        bool taken;
    };
    const Case cases[] = {
        {"AT$S502< 2026-12-14-1", true},   {"AT$S502< 1980-01-01-7", true},  {"AT$S502< 2107-12-31-1", true},
        {"AT$S502< 2108-01-01-1", false},  {"AT$S502< 1979-12-31-1", false}, {"AT$S502< 2026-13-01-1", false},
        {"AT$S502< 2026-00-01-1", false},  {"AT$S502< 2026-12-32-1", false}, {"AT$S502< 2026-12-00-1", false},
        {"AT$S502< 2026-12-14-0", false},  {"AT$S502< 2026-12-14-8", false}, {"AT$S502< 2026-12-14", false},
        {"AT$S503< 2026-12-14-1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        cycleStartYear = 1;
        EXPECT_EQ(ParseCycleStartDateReply(c.line), c.taken);
        EXPECT_EQ(cycleStartYear != 1, c.taken);
    }
    ASSERT_TRUE(ParseCycleStartDateReply("AT$S502< 2026-12-14-1"));
    EXPECT_EQ(cycleStartYear, 2026);
    EXPECT_EQ(cycleStartMonth, 12);
    EXPECT_EQ(cycleStartDay, 14);
}

// The number is read as 32-bit, clamped at its limits, then kept in 16 bits: 70000 becomes 4464,
// 2147483640 (0x7FFFFFF8) becomes 0xFFF8, 99999999999 clamps to 0x7FFFFFFF and becomes 0xFFFF,
// -99999999999 clamps to 0x80000000 and becomes 0. Reading stops at a non-digit after white space,
// so "x12" gives 0.
TEST_F(ServiceReplies, MeasurementNumberFileIdentityAndVersion)
{
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504< 1234"));
    EXPECT_EQ(measurementNumber, 1234);
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504<70000")); // kept in 16 bits
    EXPECT_EQ(measurementNumber, 70000 - 65536);
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504< x12")); // only white space is skipped
    EXPECT_EQ(measurementNumber, 0);
    // Beyond 32 bits the number is the limit on its side, then kept in 16 bits.
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504<99999999999"));
    EXPECT_EQ(measurementNumber, 0xFFFF);
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504<-99999999999"));
    EXPECT_EQ(measurementNumber, 0);
    EXPECT_TRUE(ParseMeasurementNumberReply("AT$S504<2147483640"));
    EXPECT_EQ(measurementNumber, 0xFFF8);
    EXPECT_FALSE(ParseMeasurementNumberReply("AT$S505< 12"));

    // The file name loses blanks and tabs at both ends, while the device number keeps them; a
    // reply with another tag leaves the old value as it was.
    EXPECT_TRUE(ParseCycleFileReply("AT$S505<  POM00004.TXT \t"));
    EXPECT_EQ(cycleFileName, "POM00004.TXT");
    EXPECT_TRUE(ParseCycleFileReply("AT$S505<"));
    EXPECT_EQ(cycleFileName, "");
    EXPECT_FALSE(ParseCycleFileReply("AT$S504< 1"));

    EXPECT_TRUE(ParseDeviceNumberReply("junk AT/N< LKT4-0042 "));
    EXPECT_EQ(deviceNumberValue, " LKT4-0042 ");
    EXPECT_FALSE(ParseDeviceNumberReply("AT/V<2.06"));
    EXPECT_TRUE(ParseVersionReply("AT/V<2.06"));
    EXPECT_EQ(versionValue, "2.06");
    EXPECT_FALSE(ParseVersionReply("AT/N<2.06"));
    EXPECT_EQ(deviceNumberValue, " LKT4-0042 ");
}

// Each of up to three numbers is clamped to 32 bits, then reduced to its low byte as a signed
// value: 200 gives 200 - 256 = -56, 256 and 257 give 0 and 1, a missing number is 0, INT32_MAX
// gives 0xFF (-1) and 2147483640 gives 0xF8 (-8). Values 0 to 99 print with two digits. Only the
// S230 tag is taken; other lines leave the text as it was.
TEST_F(ServiceReplies, ClockTimeIsReducedToSigned8BitsWithoutRangeCheck)
{
    struct Case
    {
        const char* line;
        bool taken;
        const char* text;
    };
    const Case cases[] = {
        {"AT$S230< 14:05:09", true, "14:05:09"},
        {"AT$S230< 99:99:99", true, "99:99:99"},
        {"AT$S230< 200:01:02", true, "-56:01:02"},
        {"AT$S230< 256:257", true, "00:01:00"},
        {"AT$S230< 99999999999:2147483647:2147483640", true, "-1:-1:-8"}, // INT32_MAX's low byte
        {"AT$S231< 14:05:09", false, " "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        deviceTimeText = " ";
        EXPECT_EQ(ParseClockTimeReply(c.line), c.taken);
        EXPECT_EQ(deviceTimeText, c.text);
    }
}

// Every line is taken. Year, month and day below their least values show as 1980, 01 and 01; the
// year is kept as an 8-bit signed offset from 1980, so 2107 (offset 127) stays but 2108 wraps to
// -128, giving 1852. Month 200 shows as -56. Weekdays 1 to 7 run Monday to Sunday in Polish, 0
// shows Monday, 9 shows the digit. Without the tag numbers come from the line start; "OK" gives
// the defaults.
TEST_F(ServiceReplies, ClockDateShowsSafeValuesAndPolishWeekdays)
{
    struct Case
    {
        const char* line;
        const char* date;
        const char* weekday;
    };
    const Case cases[] = {
        {"AT$S231< 2026-12-14-1", "2026-12-14", "PONIEDZIAŁEK"},
        {"AT$S231< 2026-12-15-2", "2026-12-15", "WTOREK"},
        {"AT$S231< 2026-12-16-3", "2026-12-16", "ŚRODA"},
        {"AT$S231< 2026-12-17-4", "2026-12-17", "CZWARTEK"},
        {"AT$S231< 2026-12-18-5", "2026-12-18", "PIĄTEK"},
        {"AT$S231< 2026-12-19-6", "2026-12-19", "SOBOTA"},
        {"AT$S231< 2026-12-20-7", "2026-12-20", "NIEDZIELA"},
        {"AT$S231< 2026-12-14-0", "2026-12-14", "PONIEDZIAŁEK"},
        {"AT$S231< 2026-12-14-9", "2026-12-14", "9"},
        {"AT$S231< 1975-12-14-1", "1980-12-14", "PONIEDZIAŁEK"},
        {"AT$S231< 2107-01-02-1", "2107-01-02", "PONIEDZIAŁEK"},
        {"AT$S231< 2108-01-02-1", "1852-01-02", "PONIEDZIAŁEK"}, // 128 wraps to -128
        {"AT$S231< 2026-00-00-1", "2026-01-01", "PONIEDZIAŁEK"},
        {"AT$S231< 2026-200-14-1", "2026--56-14", "PONIEDZIAŁEK"},
        {"AT$S231<", "1980-01-01", "PONIEDZIAŁEK"},
        // no tag: the numbers are read from the start of the line
        {"2026-12-14-5", "2026-12-14", "PIĄTEK"},
        {"OK", "1980-01-01", "PONIEDZIAŁEK"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(ParseClockDateReply(c.line));
        EXPECT_EQ(deviceDateText, c.date);
        EXPECT_EQ(deviceWeekdayText, c.weekday);
    }
}

// Status writes carry the low seven flag bits as items 1 to 7, so 0xFFFF writes all ones; every
// one is 36 bytes: 7 for "ATS500=", 4 for each of seven " k=v" items, 1 for CR.
TEST_F(ServiceReplies, CommandTextsHaveTheirExactBytes)
{
    EXPECT_EQ(StatusWriteCommand(9), "ATS500= 1=1 2=0 3=0 4=1 5=0 6=0 7=0\r");
    EXPECT_EQ(StatusWriteCommand(0), "ATS500= 1=0 2=0 3=0 4=0 5=0 6=0 7=0\r");
    EXPECT_EQ(StatusWriteCommand(0xFFFF), "ATS500= 1=1 2=1 3=1 4=1 5=1 6=1 7=1\r");
    for (uint16_t flags : {0, 9, 0x7F, 0xFFFF})
        EXPECT_EQ(StatusWriteCommand(flags).size(), 36u);

    EXPECT_EQ(PeriodWriteCommand(1, 30, 0), "ATS501=01:30:00\r");
    EXPECT_EQ(PeriodWriteCommand(7, 5, 0), "ATS501=07:05:00\r");

    // Monday 14 December 2026, 14:05:09; Sunday is 7
    std::tm t{};
    t.tm_year = 2026 - 1900;
    // tm_mon counts from 0, so 11 is December.
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_wday = 1;
    // The date command numbers weekdays 1 to 7 from Monday: tm_wday 0, Sunday, is written as 7,
    // other days as they are.
    EXPECT_EQ(ClockTimeCommand(t), "AT$S230=14:05:09\r");
    EXPECT_EQ(ClockDateCommand(t), "AT$S231=2026-12-14-1\r");
    t.tm_mday = 20;
    t.tm_wday = 0;
    EXPECT_EQ(ClockDateCommand(t), "AT$S231=2026-12-20-7\r");
    t.tm_wday = 6;
    EXPECT_EQ(ClockDateCommand(t), "AT$S231=2026-12-20-6\r");
}

// A box takes a whole decimal number from 0 to limit, with blanks at both ends and one sign
// allowed, so "-0" is 0. Anything else, a number too long for int included, is refused and leaves
// value at the -7 it had.
TEST_F(ServiceReplies, PeriodBoxesTakeWholeNumbersInRange)
{
    struct Case
    {
        const char* text;
        int limit;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"7", 23, true, 7},   {" 05 ", 59, true, 5}, {"+5", 59, true, 5},  {"0", 23, true, 0},
        {"23", 23, true, 23}, {"59", 59, true, 59},  {"-0", 59, true, 0},  {"24", 23, false, 0},
        {"60", 59, false, 0}, {"-1", 59, false, 0},  {"", 59, false, 0},   {"  ", 59, false, 0},
        {"+", 59, false, 0},  {"5s", 59, false, 0},  {"5 5", 59, false, 0}, {"0x5", 59, false, 0},
        {"99999999999999999999", 59, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int value = -7;
        EXPECT_EQ(ParsePeriodBox(c.text, c.limit, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -7);
    }
}
} // namespace

#include "service/TrybSerwisowy.h"

namespace
{
// With no cycle running the list is the same whatever the four flags. With one running, 18 and 19
// are always there and each flag adds its own pair at a fixed place: hours 11 and 12, date 14 and
// 15, time 16 and 17, file 37 and 38.
TEST(RefreshCodes, ReadWhatThePageLacks)
{
    using Codes = std::vector<uint8_t>;
    // No cycle: period, clock, show, back on line, whatever the boxes hold.
    const Codes idle = {0, 1, 11, 12, 22, 23, 26, 27, 36, 2, 3, 127};
    EXPECT_EQ(RefreshCodes(false, true, true, true, true), idle);
    EXPECT_EQ(RefreshCodes(false, false, false, false, false), idle);

    struct Case
    {
        bool hours, date, time, file;
        Codes codes;
    };
    const Case cases[] = {
        {true, true, true, true, {0, 1, 11, 12, 14, 15, 16, 17, 18, 19, 22, 23, 26, 27, 37, 38, 36, 2, 3, 127}},
        {false, false, false, false, {0, 1, 18, 19, 22, 23, 26, 27, 36, 2, 3, 127}},
        {true, false, false, false, {0, 1, 11, 12, 18, 19, 22, 23, 26, 27, 36, 2, 3, 127}},
        {false, true, false, false, {0, 1, 14, 15, 18, 19, 22, 23, 26, 27, 36, 2, 3, 127}},
        {false, false, true, false, {0, 1, 16, 17, 18, 19, 22, 23, 26, 27, 36, 2, 3, 127}},
        {false, false, false, true, {0, 1, 18, 19, 22, 23, 26, 27, 37, 38, 36, 2, 3, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.hours << c.date << c.time << c.file);
        EXPECT_EQ(RefreshCodes(true, c.hours, c.date, c.time, c.file), c.codes);
    }
    // Written behind the refresh step at position 6, the longest ends on the 27th code.
    EXPECT_EQ(7 + RefreshCodes(true, true, true, true, true).size(), 27u);
}
} // namespace
