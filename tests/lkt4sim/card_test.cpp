// Name:        card_test.cpp
// Purpose:     The file list and record transfer of the simulated logger's SD card
// ============================================================================

#include "tests/lkt4sim/wire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace lkt4sim::test
{
namespace
{

// One parsed PLIK_LIST entry: start and end are the ST and SP stamps in seconds, count is the IE
// number, which the tests match to the file's records, and size is the RR number, matched to those
// records' bytes as stored with CR LF.
struct Entry
{
    std::string name;
    std::int64_t start = 0, end = 0;
    long count = 0;
    long size = 0;
};

// Reads six date digits as two-digit year, month and day with 2000 added to the year, and six time
// digits as hours, minutes and seconds, e.g. "261214" and "080000" give 2026-12-14 08:00:00 for
// ToSeconds.
std::int64_t StampSeconds(const std::string& date, const std::string& time)
{
    auto two = [](const std::string& s, int at) { return std::atoi(s.substr(at, 2).c_str()); };
    return ToSeconds(CivilTime{ 2000 + two(date, 0), two(date, 2), two(date, 4),
                                two(time, 0), two(time, 2), two(time, 4) });
}

/// Parses an entry line, failing the test when its shape is wrong.
Entry ParseEntry(const std::string& line)
{
    // A name without spaces, one space, the ST and SP date-time pairs, the IE and RR counts and a
    // lone CR: a line ending in LF fails the match. Static, so it is compiled once.
    static const std::regex kShape(
        R"(^(\S+) ST:(\d{6})-(\d{6});SP:(\d{6})-(\d{6});IE:(\d+);RR:(\d+)\r$)");
    std::smatch m;
    Entry e;
    EXPECT_TRUE(std::regex_match(line, m, kShape)) << line;
    // A failed regex_match leaves the results empty, so a default Entry with an empty name is
    // returned and the caller goes on while the test is already marked failed.
    if (m.empty())
        return e;
    e.name = m[1];
    e.start = StampSeconds(m[2], m[3]);
    e.end = StampSeconds(m[4], m[5]);
    e.count = std::atol(m[6].str().c_str());
    e.size = std::atol(m[7].str().c_str());
    return e;
}

// Each entry is fetched by answering OKF to the one before. The loop ends on any line holding
// "OK", on an empty answer, or at 100 entries, so an endless list cannot hang the test. A file
// whose name holds "OK" would end the walk early.
std::vector<Entry> ListFiles(Wire& wire)
{
    std::vector<Entry> entries;
    std::string line = wire.Ask("PLIK_LIST\r");
    while (line.find("OK") == std::string::npos && !line.empty() && entries.size() < 100)
    {
        entries.push_back(ParseEntry(line));
        line = wire.Ask("OKF\r");
    }
    EXPECT_EQ(line, "OK\r");
    return entries;
}

/// The record lines of one PLIK_RETRY conversation, without the end line.
std::vector<std::string> Retrieve(Wire& wire, const std::string& arguments)
{
    std::vector<std::string> records;
    std::string line = wire.Ask("PLIK_RETRY " + arguments + "\r");
    while (line.find("OK") == std::string::npos && !line.empty() && records.size() < 1000)
    {
        records.push_back(line);
        line = wire.Ask("OKF\r");
    }
    EXPECT_EQ(line, "OK\r");
    return records;
}

// ============================================================================

TEST(DeviceCard, ListAndTransferSayHowMuchOfTheStreamGoesOutAheadOfTheirReply)
{
    DeviceConfig config = TestConfig();
    config.rate = 1200;
    Wire wire(config);
    wire.Open(1200);
    Device& device = wire.GetDevice();
    EXPECT_EQ(device.TakeStreamAheadOfReply(), -1) << "no list or transfer began";

    // A record twenty bytes under way when the list is asked for: its rest comes first.
    const std::string head = wire.RunFor(kSec + 20 * 8333 + 100);
    ASSERT_EQ(head.substr(0, 2), "N:");
    wire.Send("PLIK_LIST\r");
    // The bytes still to come before the list's first line; -1 until a list or transfer begins,
    // and -1 again once taken.
    const long ahead = device.TakeStreamAheadOfReply();
    EXPECT_EQ(device.TakeStreamAheadOfReply(), -1) << "taken once";
    const std::string tail = wire.ReadUntil('\n');
    EXPECT_EQ(static_cast<long>(tail.size()), ahead);
    EXPECT_EQ(tail.substr(tail.size() - 2), "\r\n");
    // Head and tail, less the CR LF, join into one ten-field record: nothing lost or repeated at
    // the cut.
    EXPECT_EQ(Fields(head + tail.substr(0, tail.size() - 2)).size(), 10u) << head + tail;
    std::string line = wire.ReadUntil('\r');
    while (line.find("OK") == std::string::npos && !line.empty())
        line = wire.Ask("OKF\r");
    ASSERT_EQ(line, "OK\r");

    // Asked for on a quiet line: nothing ahead.
    wire.Send("PLIK_RETRY P0000001.TXT;1;2\r");
    // No record is under way now, so the transfer starts with zero bytes ahead rather than -1.
    EXPECT_EQ(device.TakeStreamAheadOfReply(), 0);
}

TEST(DeviceCard, ListIsConsistentWithTheRecords)
{
    Wire wire(TestConfig());  // 3 files x 20 records, 60 s apart
    wire.Open();
    const std::vector<Entry> entries = ListFiles(wire);
    ASSERT_EQ(entries.size(), 3u);

    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& e = entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name.find("OK"), std::string::npos);
        EXPECT_EQ(e.count, 20);
        // Twenty records a minute apart span 19 × 60 = 1140 s from the first stamp to the last.
        EXPECT_EQ(e.end, e.start + (e.count - 1) * 60);
        EXPECT_LT(e.end, TestClock()) << "files lie behind the clock";
        if (i > 0)
        {
            EXPECT_GT(e.start, entries[i - 1].end);
            EXPECT_EQ((e.start - entries[i - 1].start) % 3600, 0) << "whole hours apart";
        }

        // The whole file: numbers 1..count, times from start, and the size they add up to.
        const std::vector<std::string> records = Retrieve(wire, e.name + ";0;" + std::to_string(e.count));
        ASSERT_EQ(records.size(), 20u);
        long size = 0;
        for (std::size_t k = 0; k < records.size(); ++k)
        {
            const std::vector<std::string> fields = Fields(records[k].substr(0, records[k].size() - 1));
            ASSERT_EQ(fields.size(), 10u) << records[k];
            EXPECT_EQ(fields[0], "N:" + std::to_string(k + 1));
            EXPECT_EQ(fields[1], "Time:" + FormatClockTime(e.start + static_cast<std::int64_t>(k) * 60));
            EXPECT_EQ(fields[9].substr(0, 3), "T8=");
            EXPECT_EQ(records[k].back(), '\r') << "CR only";
            size += static_cast<long>(records[k].size()) + 1;  // stored with CR LF
        }
        EXPECT_EQ(size, e.size);
    }
}

// Both ends are clamped to 1..20; reversed, empty or wholly outside ranges, an unknown file and
// missing numbers give only the end line.
TEST(DeviceCard, RecordRanges)
{
    struct Case
    {
        const char* arguments;
        int first, last;  // expected numbers; first > last: none
    };
    const Case kCases[] = {
        { "P0000002.TXT;0;20", 1, 20 },
        { "P0000002.TXT;1;1", 1, 1 },
        { "P0000002.TXT;5;7", 5, 7 },
        { "P0000002.TXT;18;99", 18, 20 },
        { "P0000002.TXT;-3;2", 1, 2 },
        { "P0000002.TXT;7;5", 1, 0 },
        { "P0000002.TXT;0;0", 1, 0 },
        { "P0000002.TXT;21;30", 1, 0 },
        { "P0000009.TXT;0;20", 1, 0 },   // unknown file
        { "P0000002.TXT", 1, 0 },        // no range at all
    };
    Wire wire(TestConfig());
    wire.Open();
    const std::vector<Entry> entries = ListFiles(wire);
    ASSERT_EQ(entries.size(), 3u);

    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.arguments);
        const std::vector<std::string> records = Retrieve(wire, c.arguments);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(std::max(0, c.last - c.first + 1)));
        for (int k = c.first; k <= c.last; ++k)
        {
            const std::vector<std::string> fields = Fields(records[k - c.first]);
            EXPECT_EQ(fields[0], "N:" + std::to_string(k));
            // entries[1] is P0000002.TXT, so record k is (k - 1) minutes after its start, e.g. k =
            // 5 is 240 s later.
            EXPECT_EQ(fields[1], "Time:" + FormatClockTime(entries[1].start + (k - 1) * 60));
        }
    }
}

TEST(DeviceCard, FileOfItsOwnNameIsListedAndServed)
{
    DeviceConfig config = TestConfig();
    // names is indexed by file number: index 2 renames the second file, so the list reads
    // P0000001.TXT, BOOK.TXT, P0000003.TXT.
    config.card.names[2] = "BOOK.TXT";
    Wire wire(config);
    wire.Open();
    // Walked with Ask, since ListFiles would stop at the "OK" inside "BOOK.TXT".
    EXPECT_EQ(wire.Ask("PLIK_LIST\r").substr(0, 13), "P0000001.TXT ");
    const std::string named = wire.Ask("OKF\r");
    EXPECT_EQ(named.substr(0, 12), "BOOK.TXT ST:") << "the entry holds OK";
    EXPECT_EQ(wire.Ask("OKF\r").substr(0, 13), "P0000003.TXT ");
    EXPECT_EQ(wire.Ask("OKF\r"), "OK\r");
    EXPECT_EQ(Retrieve(wire, "BOOK.TXT;0;20").size(), 20u);
}

TEST(DeviceCard, RecordLineCutShortThenTheTransferGoesOn)
{
    DeviceConfig config = TestConfig();
    // Record 3 of the five-record transfer is cut; the one-record transfer below stops at record 1
    // and gives a whole line to compare with.
    config.cutRecord = 3;
    Wire wire(config);
    wire.Open();
    const std::string whole = Retrieve(wire, "P0000001.TXT;1;1").at(0);
    const std::vector<std::string> records = Retrieve(wire, "P0000001.TXT;0;5");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(Fields(records[1])[0], "N:2");
    EXPECT_EQ(records[2].back(), '\r');
    EXPECT_LT(records[2].size(), whole.size() / 2 + 2) << records[2];
    EXPECT_EQ(records[2].substr(0, 4), "N:3 ");
    EXPECT_EQ(records[2].find("T8="), std::string::npos);
    EXPECT_EQ(Fields(records[3])[0], "N:4");
}

TEST(DeviceCard, RecordDueAtARetryGoesOutWholeBeforeTheTransfer)
{
    DeviceConfig config = TestConfig();
    config.recordAtRetry = true;
    config.period = 10 * kSec;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(Fields(wire.RunFor(11 * kSec))[0], "N:1");
    wire.Send("PLIK_RETRY P0000001.TXT;2;3\r");
    const std::string live = wire.ReadUntil('\n');
    const std::vector<std::string> fields = Fields(live);
    EXPECT_EQ(fields[0], "N:2");
    // The record due at the retry is measured at that moment, 11 s, not at the next 10 s period,
    // and goes out with the stream's CR LF.
    EXPECT_EQ(fields[1], "Time:" + FormatClockTime(TestClock() + 11));
    EXPECT_EQ(live.substr(live.size() - 3), "C\r\n");
    EXPECT_EQ(Fields(wire.ReadUntil('\r'))[0], "N:2") << "then the file's first";
    EXPECT_EQ(Fields(wire.Ask("OKF\r"))[0], "N:3");
    EXPECT_EQ(wire.Ask("OKF\r"), "OK\r");
    // One record per retry, and none when the transfer is asked for outside the stream.
    wire.Send("PLIK_RETRY P0000001.TXT;1;1\r");
    // Each retry sends one live record first, now N:3, before the file's.
    EXPECT_EQ(Fields(wire.ReadUntil('\n'))[0], "N:3");
    EXPECT_EQ(Fields(wire.ReadUntil('\r'))[0], "N:1");
    EXPECT_EQ(wire.Ask("OKF\r"), "OK\r");
    EXPECT_EQ(wire.Ask("PLIK_LIST\r").substr(0, 13), "P0000001.TXT ");
}

TEST(DeviceCard, DropInARecordLineLeavesItUnfinishedAndTheLoggerSilent)
{
    DeviceConfig config = TestConfig();
    config.dropInRecord = 2;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("PLIK_RETRY P0000001.TXT;0;5\r").substr(0, 4), "N:1 ");
    wire.Send("OKF\r");
    // Twenty seconds bring only the head of N:2: no CR and no T8 field.
    const std::string rest = wire.RunFor(20 * kSec);
    EXPECT_EQ(rest.substr(0, 4), "N:2 ");
    EXPECT_EQ(rest.find('\r'), std::string::npos) << rest;
    EXPECT_EQ(rest.find("T8="), std::string::npos) << rest;
    EXPECT_EQ(wire.Ask("OKF\r"), "");
    EXPECT_EQ(wire.Ask("+++"), "") << "silent for good";
}

TEST(DeviceCard, EmptyCardEndsAtOnce)
{
    DeviceConfig config = TestConfig();
    config.card.files = 0;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("PLIK_LIST\r"), "OK\r");
}

TEST(DeviceCard, StreamPausesForTheConversationAndResumesAfterItsEnd)
{
    Wire wire(TestConfig());
    wire.Open();
    wire.RunFor(1500 * kMs);
    ASSERT_EQ(wire.GetDevice().Counter(), 1u);

    ASSERT_EQ(ParseEntry(wire.Ask("PLIK_LIST\r")).name, "P0000001.TXT");
    EXPECT_EQ(wire.RunFor(3 * kSec), "") << "no record while the list waits for OKF";
    ASSERT_EQ(ParseEntry(wire.Ask("OKF\r")).name, "P0000002.TXT");
    ASSERT_EQ(ParseEntry(wire.Ask("OKF\r")).name, "P0000003.TXT");
    ASSERT_EQ(wire.Ask("OKF\r"), "OK\r");
    // When the end line finished; the next record must come a whole period after this.
    const Micros ended = wire.Now();

    const std::size_t logged = wire.Log().size();
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:2 ");
    EXPECT_GE(wire.Log()[logged].time - ended, kSec);

    // An "OKF" outside a conversation is simply answered as its end.
    EXPECT_EQ(wire.Ask("OKF\r"), "OK\r");
}

TEST(DeviceCard, AbandonedConversationGivesTheStreamBack)
{
    Wire wire(TestConfig());
    wire.Open();
    ASSERT_FALSE(wire.Ask("PLIK_LIST\r").empty());
    // Unanswered after its first entry, the list holds the line for nine seconds; within three
    // more the stream resumes at N:1, as no record had gone out before the list.
    EXPECT_EQ(wire.RunFor(9 * kSec), "");
    EXPECT_EQ(wire.ReadUntil('\n', 3 * kSec).substr(0, 4), "N:1 ");
}

} // namespace
} // namespace lkt4sim::test
