// Name:        options_test.cpp
// Purpose:     Command line of lkt4sim
// ============================================================================

#include "tools/lkt4sim/options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

namespace lkt4sim::test
{
namespace
{

// Builds an argv the way main receives it: the program name first, then the given arguments, then
// a null that argc leaves out.
bool Parse(std::initializer_list<const char*> args, Options& options, std::string& error)
{
    // The const_casts only match ParseOptions' main-style char** parameter.
    std::vector<char*> argv{ const_cast<char*>("lkt4sim") };
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    // argc is one less than the vector size, so argv[argc] is the trailing null, as for main.
    return ParseOptions(static_cast<int>(argv.size() - 1), argv.data(), options, error);
}

TEST(SimOptions, FaultsMapOntoTheStatusItems)
{
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({ "--status", "1000000", "--mode-trm4810", "--registering", "--error-items", "5,7" },
                      options, error)) << error;
    // Error items count from one: items 5 and 7 land at indices 4 and 6, next to the leading 1 of
    // --status.
    EXPECT_EQ(options.device.status, (std::array<int, 7>{ 1, 1, 1, 0, 1, 0, 1 }));
}

TEST(SimOptions, ConversationFaults)
{
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({ "--free-run", "--malformed-every", "5", "--extra-line-after", "3", "--extra-line-text",
                        "AT$S504< 1", "--hangup-mid-reply", "7" },
                      options, error)) << error;
    EXPECT_TRUE(options.device.freeRun);
    EXPECT_EQ(options.device.malformedEvery, 5);
    EXPECT_EQ(options.device.extraLineAfter, 3);
    EXPECT_EQ(options.device.extraLine, "AT$S504< 1");
    EXPECT_EQ(options.device.hangupMidReply, 7);
    // Both forms are checked, "--opt value" above and "--opt=value" here. A zero interval, a
    // negative count and a non-number are each refused.
    for (const char* bad : { "--malformed-every=0", "--extra-line-after=-1", "--hangup-mid-reply=x" })
        EXPECT_FALSE(Parse({ bad }, options, error)) << bad;
    // A carriage return inside the extra line's text is refused.
    EXPECT_FALSE(Parse({ "--extra-line-text", "a\rb" }, options, error));
    // Here a burst is accepted because --garbage-burst-after comes with it. The refused list shows
    // --garbage-burst alone failing.
    ASSERT_TRUE(Parse({ "--garbage-burst", "1048576", "--garbage-burst-after", "9" }, options, error)) << error;
    EXPECT_EQ(options.device.garbageBurst, 1048576);
    EXPECT_EQ(options.device.garbageBurstAfter, 9);
}

TEST(SimOptions, TimedFaultsAndLiveValues)
{
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({ "--replug-after", "1.5", "--away=0.25", "--mute-after", "0", "--live-values", "3=25.0:31.2:-5.5",
                        "--live-values", "8=125", "--live-values", "3=-55" },
                      options, error)) << error;
    // Seconds become microseconds, including fractions: 1.5 gives 1500000 and 0.25 gives 250000.
    EXPECT_EQ(options.replugAfter, 1500000);
    EXPECT_EQ(options.away, 250000);
    EXPECT_LT(options.replugEvery, 0) << "once unless asked";
    ASSERT_TRUE(Parse({ "--replug-after", "1", "--away", "1", "--replug-every", "2.5" }, options, error)) << error;
    EXPECT_EQ(options.replugEvery, 2500000);
    // One value for --replug-every sets both ends of the range. "0.5,3" below gives 500000 to
    // 3000000.
    EXPECT_EQ(options.replugEveryMax, 2500000);
    ASSERT_TRUE(Parse({ "--replug-after", "1", "--away", "1", "--replug-every", "0.5,3" }, options, error)) << error;
    EXPECT_EQ(options.replugEvery, 500000);
    EXPECT_EQ(options.replugEveryMax, 3000000);
    EXPECT_EQ(options.device.muteAfter, 0);
    EXPECT_EQ(options.device.muteFor, 0) << "for ever";
    // Channels are numbered from one: "3=..." fills index 2. The second entry for channel 3
    // replaced the first list rather than adding to it.
    EXPECT_EQ(options.device.liveValues[2], std::vector<double>{ -55.0 }) << "the last one given counts";
    EXPECT_EQ(options.device.liveValues[7], std::vector<double>{ 125.0 });
    EXPECT_TRUE(options.device.liveValues[0].empty());

    ASSERT_TRUE(Parse({ "--mute-after", "2", "--mute-for", "0.5", "--live-values", "1=+20:.5:-0" }, options, error))
        << error;
    EXPECT_EQ(options.device.muteAfter, 2000000);
    EXPECT_EQ(options.device.muteFor, 500000);
    // A leading '+', a missing leading zero and "-0" are all accepted; -0 compares equal to 0.0.
    EXPECT_EQ(options.device.liveValues[0], (std::vector<double>{ 20.0, 0.5, 0.0 }));
}

TEST(SimOptions, FilePeriodFollowsTheLivePeriodInWholeSeconds)
{
    struct Case
    {
        std::initializer_list<const char*> args;
        Micros period;
        std::int64_t filePeriod;
    };
    // The file period is the live period cut to whole seconds but never below one: 0.05 s gives 1
    // and 90.4 s gives 90. An explicit --file-period overrides it.
    const Case kCases[] = {
        { {}, kMicrosPerSecond, 1 },
        { { "--period", "0.05" }, 50000, 1 },
        { { "--period=90.4" }, 90400000, 90 },
        { { "--period", "0.05", "--file-period", "600" }, 50000, 600 },
    };
    for (const Case& c : kCases)
    {
        Options options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, error)) << error;
        EXPECT_EQ(options.device.period, c.period);
        EXPECT_EQ(options.device.card.periodSeconds, c.filePeriod);
    }
}

TEST(SimOptions, CardNamesAndRecordFaults)
{
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({ "--file-name", "2=BOOK.TXT", "--file-name=3=A B", "--cut-record", "4",
                        "--drop-in-record", "9", "--record-at-retry" }, options, error)) << error;
    // Only the first '=' after the card number splits it from the name, so "--file-name=3=A B"
    // keeps the space in "A B".
    EXPECT_EQ(options.device.card.names, (std::map<int, std::string>{ { 2, "BOOK.TXT" }, { 3, "A B" } }));
    EXPECT_EQ(options.device.cutRecord, 4);
    EXPECT_EQ(options.device.dropInRecord, 9);
    EXPECT_TRUE(options.device.recordAtRetry);
}

TEST(SimOptions, BadCommandLinesAreRefused)
{
    // Each line must fail with a message. From the cases accepted elsewhere, live values run from
    // -55 to 125 on channels 1 to 8. Numbers must be plain decimals (no nan, inf, hex, exponent or
    // unit), and an absent channel cannot also get live values.
    const std::initializer_list<const char*> kBad[] = {
        { "--rate", "1000" },          // not a rate the program can choose
        { "--rate", "115200x" },
        { "--period", "0" },
        { "--absent", "9" },
        { "--absent", "3,,5" },
        { "--error-items", "4" },
        { "--status", "10010" },
        { "--clock", "2026-02-30 10:00:00" },
        { "--files", "100", "--records", "100000" },
        { "--file-name", "BOOK.TXT" },
        { "--file-name", "0=BOOK.TXT" },
        { "--file-name", "2=" },
        { "--cut-record", "0" },
        { "--drop-in-record", "x" },
        { "--garbage-burst", "1000" },           // without the command it follows
        { "--garbage-burst-after", "3" },
        { "--garbage-burst", "0", "--garbage-burst-after", "3" },
        { "--replug-after", "1" },               // without how long it stays away
        { "--away", "1" },
        { "--replug-after", "-1", "--away", "1" },
        { "--replug-every", "1" },               // without the first unplug
        { "--replug-after", "1", "--away", "1", "--replug-every", "3,2" },
        { "--replug-after", "1", "--away", "1", "--replug-every", "1," },
        { "--device", "/dev/ttyS0", "--replug-after", "1", "--away", "1" },  // a real port stays put
        { "--mute-for", "3" },                   // without its start
        { "--mute-after", "x" },
        { "--live-values", "9=20" },
        { "--live-values", "0=20" },
        { "--live-values", "20" },
        { "--live-values", "3=" },
        { "--live-values", "3=20:" },
        { "--live-values", "3=20::21" },
        { "--live-values", "3=125.01" },
        { "--live-values", "3=-55.5" },
        { "--live-values", "3=nan" },
        { "--live-values", "3=inf" },
        { "--live-values", "3=0x10" },
        { "--live-values", "3=1e1" },
        { "--live-values", "3=20C" },
        { "--absent", "3", "--live-values", "3=20" },
        { "--rate" },
        { "--bogus" },
        { "stray" },
    };
    for (const auto& args : kBad)
    {
        // A fresh Options for each case, so nothing set by an earlier case can make a later one
        // pass.
        Options options;
        std::string error;
        // The first argument names the case that wrongly parsed.
        EXPECT_FALSE(Parse(args, options, error)) << *args.begin();
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace lkt4sim::test
