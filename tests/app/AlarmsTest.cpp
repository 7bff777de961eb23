/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/AlarmsTest.cpp
// Purpose:     Temperature alarm rules: limits typed, cells judged, crossings found,
//              and the texts of the events file and the status bar
/////////////////////////////////////////////////////////////////////////////
#include <gtest/gtest.h>

#include "app/Alarms.h"

namespace
{
// Builds one thermometer's limits from two optional bounds; a bound left empty sets no limit on
// that side.
SensorLimits Limits(std::optional<float> low, std::optional<float> high)
{
    SensorLimits limits;
    limits.low = low;
    limits.high = high;
    return limits;
}

// A fixed moment for the event texts: std::tm counts years from 1900 and months from zero, so
// these fields print as 2026-12-17 12:03:04.
std::tm Noon()
{
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 17;
    when.tm_hour = 12;
    when.tm_min = 3;
    when.tm_sec = 4;
    return when;
}

TEST(AlarmLimitText, ReadsEmptyOrANumber)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::optional<float> limit;
    };
    // Blank text is accepted as no limit, and a comma works as the decimal point (" -5,5 " gives
    // -5.5); a unit, a word, nan and 1e9 are refused.
    const Case cases[] = {
        {"", true, std::nullopt},    {"  ", true, std::nullopt}, {"30", true, 30.0f},
        {" -5,5 ", true, -5.5f},     {"30.25", true, 30.25f},    {"30C", false, std::nullopt},
        {"abc", false, std::nullopt}, {"nan", false, std::nullopt}, {"1e9", false, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Starts at 99 so that a successful read which left the limit untouched would show; after
        // a refused text the limit is not checked.
        std::optional<float> limit = 99.0f;
        EXPECT_EQ(ParseLimitText(c.text, limit), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(limit, c.limit) << c.text;
    }
    // Limits print with at least one decimal and more only when needed: 30 gives "30.0", -5.25
    // gives "-5.25".
    EXPECT_EQ(LimitText(30.0f), "30.0");
    EXPECT_EQ(LimitText(-5.25f), "-5.25");
    EXPECT_EQ(LimitText(std::nullopt), "");
}

TEST(AlarmCell, OutsideOnlyBeyondItsOwnThermometersLimits)
{
    ChartLimitSet limits;
    // Only index 2, shown as T3, has limits of its own.
    limits[2] = Limits(10.0f, 30.0f);
    struct Case
    {
        const char* text;
        bool outside;
    };
    // The bounds are inclusive: 30.0 is inside and 30.01 is outside. Cells of other thermometers,
    // unreadable values and non-temperature cells are never outside.
    const Case cases[] = {
        {"T3=30.0C", false},  // a limit itself is inside
        {"T3=30.01C", true},  {"T3=9.5C", true},    {"T3=-3.1C", true},
        {"T3=20C", false},    {"T4=31.0C", false},  // no limits of its own
        {"T3=???C", false},   // unreadable
        {"Time:12:00:00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellOutsideLimits(c.text, limits), c.outside) << c.text;
}

TEST(AlarmTracker, StartsAndEndsOnCrossingsOnly)
{
    ChartLimitSet limits;
    limits[2] = Limits(10.0f, 30.0f);
    AlarmTracker tracker;
    // Only T3 gets a reading; every other thermometer stays empty.
    auto feed = [&](std::optional<float> t3) {
        std::array<std::optional<float>, SENSOR_COUNT> readings;
        readings[2] = t3;
        return tracker.Feed(readings, limits);
    };
    EXPECT_TRUE(feed(25.0f).empty());
    auto events = feed(31.2f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].start);
    EXPECT_EQ(events[0].side, AlarmSide::High);
    EXPECT_TRUE(feed(32.0f).empty()) << "still in alarm: no new start";
    EXPECT_TRUE(feed(std::nullopt).empty()) << "an unreadable or marked reading changes nothing";
    EXPECT_EQ(tracker.State(2), AlarmSide::High);

    // Straight from above to below: the high alarm ends, a low one starts.
    events = feed(5.0f);
    // A jump from above to below gives two events: first the high alarm's end, carrying the
    // crossed limit 30, then the low alarm's start.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].start);
    EXPECT_EQ(events[0].side, AlarmSide::High);
    EXPECT_EQ(events[0].limit, 30.0f);
    EXPECT_TRUE(events[1].start);
    EXPECT_EQ(events[1].side, AlarmSide::Low);

    // Back between the limits, only the low alarm's end comes and no thermometer is left in alarm.
    events = feed(20.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].start);
    EXPECT_FALSE(tracker.Any());
}

TEST(AlarmTexts, EventLineAndStatusText)
{
    const AlarmEvent start{2, true, 31.2f, AlarmSide::High, 30.0f};
    const AlarmEvent end{2, false, 29.0f, AlarmSide::High, 30.0f};
    const AlarmEvent low{0, true, -5.25f, AlarmSide::Low, -5.0f};
    // An event line holds the date and time, the thermometer (index 2 is T3, index 0 is T1),
    // "start" or "koniec", the reading, ">" for high or "<" for low, and the limit, separated by
    // semicolons.
    EXPECT_EQ(AlarmEventLine(Noon(), start), "2026-12-17 12:03:04;T3;start;31.2;>;30.0");
    EXPECT_EQ(AlarmEventLine(Noon(), end), "2026-12-17 12:03:04;T3;koniec;29.0;>;30.0");
    EXPECT_EQ(AlarmEventLine(Noon(), low), "2026-12-17 12:03:04;T1;start;-5.25;<;-5.0");
    EXPECT_EQ(AlarmStatusText(Noon(), start), "ALARM T3=31.2C > 30.0, 12:03:04");
}
} // namespace
