/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unattended/AlarmsTest.cpp
// Purpose:     Temperature alarm rules: limits typed, cells judged, crossings found,
//              and the texts of the events file and the status bar
/////////////////////////////////////////////////////////////////////////////
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "unattended/Alarms.h"

namespace
{
// Builds a SensorLimits from either side, where an empty optional means no limit on that side.
SensorLimits Limits(std::optional<double> low, std::optional<double> high)
{
    SensorLimits limits;
    limits.low = low;
    limits.high = high;
    return limits;
}

std::tm Noon()
{
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so these give December of 2026, which the
    // expected texts show as "2026-12-17".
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
        std::optional<double> limit;
    };
    // A decimal comma is read like a point and blanks around the number are ignored; a unit
    // suffix, "nan" and an exponent are refused, while blank text means no limit at all.
    const Case cases[] = {
        {"", true, std::nullopt},    {"  ", true, std::nullopt}, {"30", true, 30.0},
        {" -5,5 ", true, -5.5},      {"30.25", true, 30.25},     {"30C", false, std::nullopt},
        {"abc", false, std::nullopt}, {"nan", false, std::nullopt}, {"1e9", false, std::nullopt},
        {"21,125", true, 21.125},    {"30.0049", true, 30.0049},
    };
    for (const Case& c : cases)
    {
        // It is preset to 99 so that an accepted blank text is seen to clear the limit rather than
        // leave it as it was.
        std::optional<double> limit = 99.0;
        EXPECT_EQ(ParseLimitText(c.text, limit), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(limit, c.limit) << c.text;
        }
    }
    // A whole number shows with one decimal, and other numbers with the decimals they need.
    EXPECT_EQ(LimitText(30.0), "30.0");
    EXPECT_EQ(LimitText(-5.25), "-5.25");
    EXPECT_EQ(LimitText(std::nullopt), "");
}

TEST(AlarmLimitText, KeepsEveryDecimalTyped)
{
    // Typed (a decimal comma too) and shown again: the same number, no decimal lost.
    const std::pair<const char*, const char*> cases[] = {
        {"21,125", "21.125"}, {"30.005", "30.005"},   {"-0.0625", "-0.0625"}, {"999.9999", "999.9999"},
        {"0.1", "0.1"},       {"-273.15", "-273.15"}, {"30.10", "30.1"},      {"-0", "0.0"},
    };
    // Each typed text must survive a round trip through LimitText and ParseLimitText, as the
    // options file stores the limits that way.
    for (const auto& [typed, shown] : cases)
    {
        std::optional<double> limit;
        ASSERT_TRUE(ParseLimitText(typed, limit)) << typed;
        EXPECT_EQ(LimitText(limit), shown) << typed;
        std::optional<double> again;
        ASSERT_TRUE(ParseLimitText(LimitText(limit), again));
        EXPECT_EQ(again, limit) << typed;
    }
}

TEST(AlarmHysteresisText, ANumberNotBelowZero)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0,2", 0.2}, {" 0 ", 0.0}, {"1.25", 1.25}, {"0.005", 0.005},
        {"", std::nullopt}, {"-0.1", std::nullopt}, {"abc", std::nullopt}, {"0.2C", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        // It is preset to 99 so a refused text is seen to leave the hysteresis untouched, which
        // value_or(99) checks.
        double hysteresis = 99;
        EXPECT_EQ(ParseHysteresisText(text, hysteresis), expected.has_value()) << text;
        EXPECT_EQ(hysteresis, expected.value_or(99)) << text;
    }
}

TEST(AlarmHysteresisText, FitsOnlyBelowTheDistanceOfTheLimits)
{
    struct Case
    {
        std::optional<double> low, high;
        double hysteresis;
        bool fits;
    };
    // The hysteresis must be strictly below high minus low, so a hysteresis equal to the distance,
    // or 0 between equal limits, is refused; with either side open, any hysteresis fits.
    const Case cases[] = {
        {10.0, 30.0, 0.2, true},
        {29.8, 30.0, 0.2, false},   // equal to the distance (30 - 29.8 is a hair less in doubles)
        {0.1, 0.3, 0.2, false},     // likewise (0.3 - 0.1 is 0.19999999999999998)
        {0.1, 0.3, 0.199, true},
        {29.8, 30.0, 0.25, false},
        {20.0, 20.0, 0.0, false},   // no room at all
        {std::nullopt, 30.0, 500.0, true},
        {10.0, std::nullopt, 500.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HysteresisFits(Limits(c.low, c.high), c.hysteresis), c.fits)
            << LimitText(c.low) << ".." << LimitText(c.high) << " by " << c.hysteresis;
}

TEST(AlarmCell, OutsideOnlyBeyondItsOwnThermometersLimits)
{
    // Index 2 is the thermometer named T3 in the cell texts, and every other slot has no limits.
    ChartLimitSet limits;
    limits[2] = Limits(10.0f, 30.0f);
    struct Case
    {
        const char* text;
        bool outside;
    };
    const Case cases[] = {
        {"T3=30.0C", false},  // a limit itself is inside
        {"T3=30.01C", true},  {"T3=9.5C", true},    {"T3=-3.1C", true},
        {"T3=20C", false},    {"T4=31.0C", false},  // no limits of its own
        {"T3=???C", false},   // unreadable
        {"Time:12:00:00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellOutsideLimits(c.text, limits), c.outside) << c.text;

    // Limits typed with more decimals than the readings: judged at the limit's own.
    limits[2] = Limits(-0.005, 30.005);
    // Against 30.005, the reading 30.00 is inside and 30.01 outside, and 30.005 counts as inside
    // while 30.0051 is outside.
    const Case fine[] = {
        {"T3=30.00C", false}, {"T3=30.01C", true}, {"T3=30.005C", false}, {"T3=30.0051C", true},
        {"T3=-0.00C", false}, {"T3=-0.01C", true}, {"T3=-0.005C", false},
    };
    for (const Case& c : fine)
        EXPECT_EQ(CellOutsideLimits(c.text, limits), c.outside) << c.text;
}

TEST(AlarmTracker, StartsAndEndsOnCrossingsOnly)
{
    ChartLimitSet limits;
    limits[2] = Limits(10.0f, 30.0f);
    AlarmTracker tracker;
    // Only slot 2 gets a reading, and the other slots stay empty, so only T3 can raise events.
    auto feed = [&](std::optional<double> t3) {
        AlarmReadings readings;
        readings[2] = t3;
        return tracker.Feed(readings, limits, DEFAULT_HYSTERESIS);
    };
    EXPECT_TRUE(feed(25.0).empty());
    auto events = feed(31.2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].start);
    EXPECT_EQ(events[0].side, AlarmSide::High);
    EXPECT_TRUE(feed(32.0).empty()) << "still in alarm: no new start";
    EXPECT_TRUE(feed(std::nullopt).empty()) << "an unreadable or marked reading changes nothing";
    EXPECT_EQ(tracker.State(2), AlarmSide::High);

    // Straight from above to below: the high alarm ends, a low one starts.
    events = feed(5.0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].start);
    EXPECT_EQ(events[0].side, AlarmSide::High);
    EXPECT_EQ(events[0].limit, 30.0);
    EXPECT_TRUE(events[1].start);
    EXPECT_EQ(events[1].side, AlarmSide::Low);

    // 20 lies well inside both limits, so the low alarm ends and no alarm is left.
    events = feed(20.0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].start);
    EXPECT_FALSE(tracker.Any());
}

/// What a reading changed: "+H" a high alarm started, "-H" one ended, "+L" / "-L" likewise
/// for low ones, in order, blank-separated; "" nothing.
std::string EventsText(const std::vector<AlarmEvent>& events)
{
    std::string text;
    for (const AlarmEvent& event : events)
    {
        // Writes a blank only between events, so a single event gives "+H" with no separator and
        // no events give "".
        if (!text.empty())
            text += ' ';
        text += event.start ? '+' : '-';
        text += event.side == AlarmSide::Low ? 'L' : 'H';
    }
    return text;
}

/// One reading of T3 and what it must change; the limits and hysteresis go on from the
/// step before unless the step sets them (before its reading is judged).
struct Step
{
    // An empty reading stands for an unreadable or marked cell.
    std::optional<double> reading;
    const char* events;
    std::optional<SensorLimits> limits = std::nullopt;
    std::optional<double> hysteresis = std::nullopt;
    /// The limit an event of this step names (NAN: not checked).
    double limit = NAN;
};

// One named run of steps fed to a fresh tracker, starting from the given limits and hysteresis.
struct HysteresisCase
{
    const char* name;
    SensorLimits limits;
    double hysteresis;
    std::vector<Step> steps;
};

TEST(AlarmTracker, EndsOnlyBackInsideByTheHysteresis)
{
    const std::optional<double> none;
    // In the first case, with a high limit of 30 and a hysteresis of 0.2, the alarm starts at 30.1
    // and ends only at 29.8 or below (29.81 does not end it); 30.0 then starts nothing, since the
    // limit itself is inside, and 30.01 starts a new alarm.
    const HysteresisCase cases[] = {
        {"a reading flickering at the high limit is one alarm",
         Limits(none, 30.0),
         0.2,
         {{29.9, ""}, {30.1, "+H"}, {29.9, ""}, {30.1, ""}, {29.85, ""}, {30.2, ""}, {29.81, ""}, {29.8, "-H"},
          {29.9, ""}, {30.0, ""}, {30.01, "+H"}}},
        {"and at the low one",
         Limits(10.0, none),
         0.2,
         {{9.9, "+L"}, {10.1, ""}, {9.95, ""}, {10.19, ""}, {10.2, "-L"}, {10.0, ""}, {9.99, "+L"}}},
        {"exactly the hysteresis inside ends, where doubles put it a hair short",
         Limits(0.1, 0.3),
         0.1,
         {{0.31, "+H"}, {0.2, "-H"}, {0.09, "+L"}, {0.2, "-L"}}},
        {"likewise above the limit's double (0.1 + 0.2 is 0.30000000000000004)",
         Limits(0.1, none),
         0.2,
         {{0.05, "+L"}, {0.3, "-L"}}},
        {"three decimals",
         Limits(none, 25.125),
         0.025,
         {{25.13, "+H"}, {25.101, ""}, {25.1, "-H"}}},
        {"no hysteresis: the limit itself ends it, as it is inside",
         Limits(none, 30.0),
         0.0,
         {{31.0, "+H"}, {30.0, "-H"}, {30.01, "+H"}, {29.0, "-H"}}},
        {"an unreadable or marked reading changes nothing, in or out of an alarm",
         Limits(10.0, 30.0),
         0.2,
         {{none, ""}, {31.0, "+H"}, {none, ""}, {29.9, ""}, {none, ""}, {29.8, "-H"}, {none, ""}}},
        {"from beyond one limit to beyond the other: one ends, the other starts",
         Limits(10.0, 30.0),
         0.2,
         {{31.0, "+H"}, {9.0, "-H +L"}, {10.1, ""}, {31.0, "-L +H"}, {29.9, ""}, {29.5, "-H"}}},
        {"a high limit raised while its alarm runs: ends at the next reading, naming the new one",
         Limits(none, 30.0),
         0.2,
         {{31.0, "+H", std::nullopt, std::nullopt, 30.0}, {31.0, "-H", Limits(none, 35.0), std::nullopt, 35.0}}},
        {"raised to just above the reading: still within the hysteresis, the alarm goes on",
         Limits(none, 30.0),
         0.2,
         {{31.0, "+H"}, {31.0, "", Limits(none, 31.1)}, {30.95, ""}, {30.9, "-H", std::nullopt, std::nullopt, 31.1}}},
        {"lowered while its alarm runs: no second start; the end names the new limit",
         Limits(none, 30.0),
         0.2,
         {{31.0, "+H"}, {27.0, "", Limits(none, 25.0)}, {24.9, ""}, {24.8, "-H", std::nullopt, std::nullopt, 25.0}}},
        {"its limit taken away: the alarm ends at the next reading, naming the old one",
         Limits(none, 30.0),
         0.2,
         {{31.0, "+H"}, {none, "", Limits(none, none)}, {31.0, "-H", std::nullopt, std::nullopt, 30.0}}},
        {"lowered below a reading outside any alarm: starts at the next reading",
         Limits(none, 30.0),
         0.2,
         {{25.0, ""}, {25.0, "+H", Limits(none, 20.0)}}},
        {"a hysteresis changed while an alarm runs takes effect at the next reading",
         Limits(none, 30.0),
         0.2,
         {{30.5, "+H"}, {29.5, "", std::nullopt, 1.0}, {29.01, ""}, {29.0, "-H"}}},
    };
    // Each case builds its own limits, hysteresis and tracker, so no state carries over from one
    // case to the next.
    for (const HysteresisCase& c : cases)
    {
        ChartLimitSet limits;
        limits[2] = c.limits;
        double hysteresis = c.hysteresis;
        AlarmTracker tracker;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            // A step's new limits or hysteresis are set before its reading is fed, so they already
            // judge that reading.
            if (step.limits)
                limits[2] = *step.limits;
            if (step.hysteresis)
                hysteresis = *step.hysteresis;
            AlarmReadings readings;
            readings[2] = step.reading;
            const std::vector<AlarmEvent> events = tracker.Feed(readings, limits, hysteresis);
            EXPECT_EQ(EventsText(events), step.events) << c.name << ", step " << i;
            for (const AlarmEvent& event : events)
            {
                EXPECT_EQ(event.sensor, 2);
                // The value is checked only for a present reading; events at an empty one are not
                // compared with a value.
                if (step.reading)
                {
                    EXPECT_EQ(event.value, *step.reading) << c.name << ", step " << i;
                }
                // NAN marks an unchecked limit, and it needs isnan because NAN never compares
                // equal, not even to itself.
                if (!std::isnan(step.limit))
                {
                    EXPECT_EQ(event.limit, step.limit) << c.name << ", step " << i;
                }
            }
        }
    }
}

TEST(AlarmTexts, EventLineAndStatusText)
{
    // The braces give sensor, start flag, value, side and limit in that order, with sensor 2 named
    // T3.
    const AlarmEvent start{2, true, 31.2f, AlarmSide::High, 30.0f};
    const AlarmEvent end{2, false, 29.0f, AlarmSide::High, 30.0f};
    const AlarmEvent low{0, true, -5.25f, AlarmSide::Low, -5.0f};
    // An event line is the date and time, the thermometer, "start" or "koniec", the reading, ">"
    // or "<" for the side, then the limit, all joined by semicolons.
    EXPECT_EQ(AlarmEventLine(Noon(), start), "2026-12-17 12:03:04;T3;start;31.2;>;30.0");
    EXPECT_EQ(AlarmEventLine(Noon(), end), "2026-12-17 12:03:04;T3;koniec;29.0;>;30.0");
    EXPECT_EQ(AlarmEventLine(Noon(), low), "2026-12-17 12:03:04;T1;start;-5.25;<;-5.0");
    // The status text gives the thermometer and reading with a "C", the side and the limit, then
    // the time of day alone.
    EXPECT_EQ(AlarmStatusText(Noon(), start), "ALARM T3=31.2C > 30.0, 12:03:04");
    // A limit shows with every decimal it was typed with.
    const AlarmEvent fine{4, true, 30.01, AlarmSide::High, 30.005};
    EXPECT_EQ(AlarmEventLine(Noon(), fine), "2026-12-17 12:03:04;T5;start;30.01;>;30.005");
    EXPECT_EQ(AlarmStatusText(Noon(), fine), "ALARM T5=30.01C > 30.005, 12:03:04");
}
} // namespace
