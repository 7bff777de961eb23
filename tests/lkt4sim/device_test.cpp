// Name:        device_test.cpp
// Purpose:     The simulated logger's stream, command mode and faults, on a simulated clock
// ============================================================================

#include "tests/lkt4sim/wire.h"
#include "tools/lkt4sim/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lkt4sim::test
{
namespace
{

// True only for a non-empty run whose every byte has its high bit set, as the tests expect from a
// foreign rate and from noise bursts; an empty run is not noise, so silence fails the check.
bool IsNoise(const std::string& bytes)
{
    if (bytes.empty())
        return false;
    for (char c : bytes)
        if ((static_cast<unsigned char>(c) & 0x80) == 0)
            return false;
    return true;
}

/// Checks one live record line and returns its thermometer values (NAN where absent).
std::vector<double> CheckRecord(const std::string& line, std::uint32_t number, const std::string& time)
{
    std::vector<double> values;
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
    const std::vector<std::string> fields = Fields(line.substr(0, line.size() - 2));
    EXPECT_EQ(fields.size(), 10u) << line;
    if (fields.size() != 10)
        return values;
    EXPECT_EQ(fields[0], "N:" + std::to_string(number));
    EXPECT_EQ(fields[1], "Time:" + time);
    for (int k = 1; k <= 8; ++k)
    {
        // fields[2] is T1 and fields[9] is T8.
        const std::string& field = fields[static_cast<std::size_t>(k) + 1];
        const std::string key = "T" + std::to_string(k) + "=";
        EXPECT_EQ(field.substr(0, 3), key) << line;
        EXPECT_EQ(field.back(), 'C') << line;
        // Drops the key and the C: "T3=25.00C" leaves the five bytes "25.00".
        const std::string value = field.substr(3, field.size() - 4);
        if (value == "---.--")
        {
            values.push_back(NAN);
            continue;
        }
        char* end = nullptr;
        values.push_back(std::strtod(value.c_str(), &end));
        EXPECT_EQ(*end, '\0') << field;
        // Two digits after the point: "25.00" has size 5 with the point at 2, difference 3; with
        // no point find gives npos and the difference cannot be 3.
        EXPECT_EQ(value.size() - value.find('.'), 3u) << "two decimals: " << field;
    }
    for (const std::string& field : fields)
        EXPECT_LE(field.size(), 19u) << field;
    return values;
}

// ============================================================================
// measurement stream
// ============================================================================

TEST(DeviceStream, RecordsCarryCounterClockAndDriftingValues)
{
    DeviceConfig config = TestConfig();
    config.absent[2] = config.absent[4] = true;  // T3, T5
    Wire wire(config);
    wire.Open();

    std::vector<double> previous;
    for (std::uint32_t n = 1; n <= 30; ++n)
    {
        const std::string line = wire.ReadUntil('\n');
        const std::string time = FormatClockTime(TestClock() + n);  // one record per second
        const std::vector<double> values = CheckRecord(line, n, time);
        ASSERT_EQ(values.size(), 8u);
        for (std::size_t k = 0; k < 8; ++k)
        {
            if (k == 2 || k == 4)
            {
                EXPECT_TRUE(std::isnan(values[k])) << "sensor " << k + 1 << " is absent";
                continue;
            }
            EXPECT_GT(values[k], 5.0);
            EXPECT_LT(values[k], 40.0);
            if (!previous.empty())
            {
                // Successive records drift by under half a degree; absent sensors were skipped
                // above.
                EXPECT_LT(std::fabs(values[k] - previous[k]), 0.5) << "sensor " << k + 1 << " jumps";
            }
        }
        previous = values;
    }
    EXPECT_EQ(wire.GetDevice().Counter(), 30u);
}

TEST(DeviceStream, SameSeedSameStream)
{
    DeviceConfig config = TestConfig();
    // a and b are built before the seed changes and c after it with seed 8: the same seed gives
    // byte-equal output, another seed differs.
    Wire a(config), b(config);
    config.seed = 8;
    Wire c(config);
    a.Open();
    b.Open();
    c.Open();
    const std::string streamA = a.RunFor(5 * kSec);
    EXPECT_EQ(streamA, b.RunFor(5 * kSec));
    EXPECT_NE(streamA, c.RunFor(5 * kSec));
}

TEST(DeviceStream, RecordIsPacedAtTheLineRate)
{
    DeviceConfig config = TestConfig();
    config.rate = 1200;
    Wire wire(config);
    wire.Open(1200);
    const std::string line = wire.ReadUntil('\n');
    ASSERT_FALSE(line.empty());

    // Ten bits per byte: the first byte is complete one byte time after the period, the
    // whole record takes size x 8.33 ms.
    const Micros byteTime = 8333;
    // One log entry per byte, stamped with the simulated time it was complete.
    const auto& log = wire.Log();
    EXPECT_NEAR(log.front().time, kSec + byteTime, 10);
    // Bytes follow each other by 8333 µs; the tolerance of a microsecond per byte covers the third
    // of a microsecond dropped from each, e.g. 100 bytes span 99 × 8333 = 824967 µs, ±100.
    EXPECT_NEAR(log.back().time - log.front().time, (line.size() - 1) * byteTime, line.size());
    EXPECT_GT(line.size(), 90u);
}

TEST(DeviceStream, ClosedPortGetsNothingAndReopenRestartsThePeriod)
{
    Wire wire(TestConfig());
    wire.Open();
    // Closed 3 ms into record 3: the rest of it is dropped, nothing is measured meanwhile.
    wire.RunFor(3 * kSec + 3 * kMs);
    ASSERT_EQ(wire.GetDevice().Counter(), 3u);
    wire.Close();
    EXPECT_EQ(wire.RunFor(5 * kSec), "");

    wire.Open();
    const std::size_t logged = wire.Log().size();
    const Micros opened = wire.Now();
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:4 ") << "no tail of the interrupted record";
    EXPECT_GE(wire.Log()[logged].time - opened, kSec) << "first record a whole period after the open";
}

TEST(DeviceStream, FirstRecordDelayHoldsOffOnlyTheFirstRecord)
{
    DeviceConfig config = TestConfig();
    config.period = 50 * kMs;
    // The first record at least 2 s after the open; the second within 200 ms of it.
    config.firstRecord = 2 * kSec;
    Wire wire(config);
    wire.Open();
    const Micros opened = wire.Now();
    wire.ReadUntil('\n');
    wire.ReadUntil('\n');
    ASSERT_GE(wire.Log().size(), 2u);
    EXPECT_GE(wire.Log()[0].time - opened, 2 * kSec);
    EXPECT_LT(wire.Log().back().time - wire.Log()[0].time, 200 * kMs) << "later records keep the period";
}

TEST(DeviceStream, SlowLineStretchesTheScheduleInsteadOfQueueing)
{
    DeviceConfig config = TestConfig();
    config.rate = 1200;
    config.period = 50 * kMs;  // far shorter than one record at 1200 bit/s
    Wire wire(config);
    wire.Open(1200);
    const std::string sent = wire.RunFor(10 * kSec);

    // The line is kept busy, and no backlog of measurements builds up behind it.
    EXPECT_GE(sent.size(), 1080u);
    std::uint32_t complete = 0;
    for (std::size_t at = sent.find("\r\n"); at != std::string::npos; at = sent.find("\r\n", at + 1))
        ++complete;
    // Every measurement has gone out whole except at most the one on the wire: no backlog.
    EXPECT_LE(wire.GetDevice().Counter(), complete + 1);
    EXPECT_EQ(sent.substr(0, 4), "N:1 ");
}

TEST(DeviceStream, LiveValuesReplaceOneThermometerInTurn)
{
    DeviceConfig config = TestConfig();
    Wire plain(config);
    // liveValues[2] scripts T3, field 4 of a record: its three values are used in turn and then
    // from the start again, written with two decimals.
    config.liveValues[2] = { 25.0, 31.2, -5.5 };
    Wire scripted(config);
    plain.Open();
    scripted.Open();

    const char* const kT3[] = { "T3=25.00C", "T3=31.20C", "T3=-5.50C", "T3=25.00C" };
    for (const char* expected : kT3)
    {
        std::vector<std::string> a = Fields(plain.ReadUntil('\n'));
        std::vector<std::string> b = Fields(scripted.ReadUntil('\n'));
        ASSERT_EQ(b.size(), 10u);
        EXPECT_EQ(b[4], expected);
        // The other thermometers keep their curves.
        a.erase(a.begin() + 4);
        b.erase(b.begin() + 4);
        EXPECT_EQ(a, b);
    }
    const CardFile& file = scripted.GetDevice().GetCard().Files().front();
    EXPECT_EQ(scripted.GetDevice().GetCard().RecordLine(file, 1),
              plain.GetDevice().GetCard().RecordLine(plain.GetDevice().GetCard().Files().front(), 1))
        << "card files are not affected";
}

TEST(DeviceStream, UnplugKeepsCounterAndClockAndEndsCommandMode)
{
    Wire wire(TestConfig());
    wire.Open();
    wire.RunFor(2500 * kMs);
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    // Unplugged at 2.5 s, after records 1 and 2 and the escape; nothing reaches the wire
    // meanwhile.
    wire.GetDevice().Unplug(wire.Now());
    EXPECT_EQ(wire.RunFor(5 * kSec), "");

    // Plugged in again at 7.5 s: streaming, a period after the open, the clock having run on.
    wire.Open();
    EXPECT_FALSE(wire.GetDevice().InCommandMode());
    // Record 3: the counter kept its two records.
    CheckRecord(wire.ReadUntil('\n'), 3, FormatClockTime(TestClock() + 8));
}

// ============================================================================
// command mode
// ============================================================================

struct Exchange
{
    const char* send;
    const char* reply;
};

// In the table every read reply starts "AT$S" and the register with "<", whether the command was
// written ATS or AT$S, and every write answers OK or ERROR; the final five silent seconds show no
// reply has a second line.
TEST(DeviceCommands, EveryCommandGetsExactlyOneReplyLine)
{
    // Read commands, writes with their read-back, and every way a command can be wrong.
    // One device runs through the whole table, in order.
    const Exchange kTable[] = {
        { "AT/N\r", "AT/N<LKT4-0042\r" },
        { "AT/V\r", "AT/V<2.06\r" },
        { "ATS500>\r", "AT$S500< 1=0 2=0 3=0 4=1 5=0 6=0 7=0\r" },
        { "ATS501>\r", "AT$S501< 00:00:01\r" },
        { "ATS504>\r\n", "AT$S504< 0\r" },                   // LF after CR ignored
        { "ATS505>\r", "AT$S505< P0000003.TXT\r" },          // newest file on the card
        { "ATS502>\r", "AT$S502< 2026-12-14-1\r" },          // ... and its start
        { "ATS503>\r", "AT$S503< 08:00:00\r" },
        { "AT$S230=10:20:30\r", "OK\r" },
        { "ATS230>\r", "AT$S230< 10:20:30\r" },
        { "AT$S231=2027-01-03-7\r", "OK\r" },
        { "ATS231>\r", "AT$S231< 2027-01-03-7\r" },
        { "ATS230>\r", "AT$S230< 10:20:30\r" },              // the date write keeps the time
        { "ATS501=01:30:00\r", "OK\r" },
        { "ATS501>\r", "AT$S501< 01:30:00\r" },
        { "ATS501=00:00:00\r", "ERROR\r" },
        { "ATS501=24:00:00\r", "ERROR\r" },
        { "ATS501=1:30:00\r", "ERROR\r" },
        { "ATS501>\r", "AT$S501< 01:30:00\r" },              // refused writes change nothing
        { "ATS500= 1=0 2=0 3=0\r", "ERROR\r" },
        { "ATS500= 1=2 2=0 3=0 4=0 5=0 6=0 7=0\r", "ERROR\r" },
        { "ATS500= 2=0 1=0 3=0 4=0 5=0 6=0 7=0\r", "ERROR\r" },
        { "AT$S230=25:00:00\r", "ERROR\r" },
        { "AT$S231=2027-02-29-1\r", "ERROR\r" },
        { "AT$S231=2027-03-01-8\r", "ERROR\r" },
        { "ATS230=10:20:30\r", "ERROR\r" },                  // the clock writes carry a "$"
        { "ato\r", "ERROR\r" },
        { "PLIK_LIST\r", "ERROR\r" },                        // file commands only while streaming
        { "\r", "ERROR\r" },
        { "AT+++", "OK\r" },                                 // escape anywhere, no terminator
        { "ATS500>\r", "AT$S500< 1=0 2=0 3=0 4=1 5=0 6=0 7=0\r" },
    };

    Wire wire(TestConfig());
    wire.Open();
    // Commands are taken only in command mode, entered by the escape.
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    for (const Exchange& e : kTable)
        EXPECT_EQ(wire.Ask(e.send), e.reply) << "command " << EscapeBytes(e.send);
    EXPECT_EQ(wire.RunFor(5 * kSec), "") << "no second line, no records in command mode";
}

TEST(DeviceCommands, StatusWriteIsKeptAndStartsACycle)
{
    Wire wire(TestConfig());
    wire.Open();
    // Three records have gone out by 3.5 s, the count ATS504 reads below.
    wire.RunFor(3500 * kMs);
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    ASSERT_EQ(wire.Ask("AT$S230=09:00:00\r"), "OK\r");
    EXPECT_EQ(wire.Ask("ATS504>\r"), "AT$S504< 3\r");

    // Field 1 going from 0 to 1 starts a cycle: a new newest file P0000004.TXT, started at the
    // clock just written on the unchanged date, with its count back to 0.
    EXPECT_EQ(wire.Ask("ATS500= 1=1 2=0 3=0 4=0 5=1 6=0 7=1\r"), "OK\r");
    EXPECT_EQ(wire.Ask("ATS500>\r"), "AT$S500< 1=1 2=0 3=0 4=0 5=1 6=0 7=1\r");
    EXPECT_EQ(wire.Ask("ATS502>\r"), "AT$S502< 2026-12-14-1\r");
    EXPECT_EQ(wire.Ask("ATS503>\r"), "AT$S503< 09:00:00\r");
    EXPECT_EQ(wire.Ask("ATS504>\r"), "AT$S504< 0\r");
    EXPECT_EQ(wire.Ask("ATS505>\r"), "AT$S505< P0000004.TXT\r");

    // The cycle counts its own records.
    ASSERT_EQ(wire.Ask("ATO\r"), "OK\r");
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:1 ");
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:2 ");
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    EXPECT_EQ(wire.Ask("ATS504>\r"), "AT$S504< 2\r");

    // Only a 0 → 1 change starts a cycle.
    EXPECT_EQ(wire.Ask("ATS500= 1=1 2=0 3=0 4=0 5=0 6=0 7=0\r"), "OK\r");
    EXPECT_EQ(wire.Ask("ATS505>\r"), "AT$S505< P0000004.TXT\r");
    EXPECT_EQ(wire.Ask("ATS500= 1=0 2=0 3=0 4=0 5=0 6=0 7=0\r"), "OK\r");
    // Field 1 back to 0 and then to 1 again: only this second write gives a new file.
    EXPECT_EQ(wire.Ask("ATS500= 1=1 2=0 3=0 4=0 5=0 6=0 7=0\r"), "OK\r");
    EXPECT_EQ(wire.Ask("ATS505>\r"), "AT$S505< P0000005.TXT\r");
}

TEST(DeviceCommands, PeriodWriteSetsTheStream)
{
    Wire wire(TestConfig());
    wire.Open();
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    // A three-second period, in the HH:MM:SS form the reads give.
    ASSERT_EQ(wire.Ask("ATS501=00:00:03\r"), "OK\r");
    ASSERT_EQ(wire.Ask("ATO\r"), "OK\r");
    const Micros okDone = wire.Now();

    std::vector<Micros> starts;
    for (int i = 0; i < 3; ++i)
    {
        const std::size_t first = wire.Log().size();
        ASSERT_NE(wire.ReadUntil('\n', 10 * kSec), "");
        starts.push_back(wire.Log()[first].time);
    }
    // The first record a whole period after the "OK", so a command sent right after it meets
    // a quiet line.
    EXPECT_GE(starts[0] - okDone, 3 * kSec);
    // At most 10 ms past the three seconds; later starts are three seconds apart within a
    // millisecond.
    EXPECT_LT(starts[0] - okDone, 3 * kSec + 10 * kMs);
    EXPECT_NEAR(starts[1] - starts[0], 3 * kSec, kMs);
    EXPECT_NEAR(starts[2] - starts[1], 3 * kSec, kMs);
}

TEST(DeviceCommands, CommandTimeoutReturnsToStreaming)
{
    DeviceConfig config = TestConfig();
    // Command mode ends two seconds after the last command.
    config.commandTimeout = 2 * kSec;
    Wire wire(config);
    wire.Open();
    ASSERT_EQ(wire.Ask("+++"), "OK\r");
    wire.RunFor(1500 * kMs);
    // A command restarts the timeout.
    ASSERT_EQ(wire.Ask("AT/N\r"), "AT/N<LKT4-0042\r");
    // 3.4 s after the escape but only 1.9 s after AT/N: still in command mode and no record.
    EXPECT_EQ(wire.RunFor(1900 * kMs), "");
    EXPECT_TRUE(wire.GetDevice().InCommandMode());
    const std::string after = wire.RunFor(1500 * kMs);
    EXPECT_FALSE(wire.GetDevice().InCommandMode());
    // Back on the stream, the output begins with a record.
    EXPECT_EQ(after.rfind("N:", 0), 0u) << after;
}

TEST(DeviceCommands, ForeignRateGetsNoiseAndChangesNothing)
{
    Wire wire(TestConfig());
    // The port runs at 9600 against the logger's 115200: the escape is not recognised and the
    // record that follows arrives as noise.
    wire.Open(9600);

    wire.Send("+++");
    EXPECT_TRUE(IsNoise(wire.RunFor(100 * kMs))) << "noise instead of OK";
    EXPECT_FALSE(wire.GetDevice().InCommandMode());
    EXPECT_TRUE(IsNoise(wire.RunFor(kSec))) << "noise instead of a record";

    // Same port, right rate: it streams and answers as if nothing had happened.
    wire.Open(115200);
    // The record sent as noise was N:1, so the counter moved on.
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:2 ");
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
}

// ============================================================================
// faults
// ============================================================================

TEST(DeviceFaults, ReplyShapes)
{
    struct Case
    {
        const char* name;
        void (*configure)(DeviceConfig&);
        const char* command;
        const char* reply;
    };
    // Each case turns on one reply fault; the whole 500 ms must equal the reply, as the first
    // record comes only at 1 s. "+++AT/V\r" sends the escape and a command in one write and gets
    // both replies.
    const Case kCases[] = {
        { "lf-before-ok", [](DeviceConfig& c) { c.lfBeforeOk = true; }, "+++", "\nOK\r" },
        { "crlf", [](DeviceConfig& c) { c.crlf = true; }, "+++", "OK\r\n" },
        { "crlf command", [](DeviceConfig& c) { c.crlf = true; }, "+++AT/V\r", "OK\r\nAT/V<2.06\r\n" },
        { "number", [](DeviceConfig& c) { c.number = "X-7"; }, "+++AT/N\r", "OK\rAT/N<X-7\r" },
    };
    for (const Case& c : kCases)
    {
        DeviceConfig config = TestConfig();
        c.configure(config);
        Wire wire(config);
        wire.Open();
        wire.Send(c.command);
        EXPECT_EQ(wire.RunFor(500 * kMs), c.reply) << c.name;
    }
}

TEST(DeviceFaults, TrickleAndDelayStretchReplies)
{
    DeviceConfig config = TestConfig();
    config.trickle = 50 * kMs;
    config.replyDelay = 300 * kMs;
    Wire wire(config);
    wire.Open();
    wire.Send("+++");
    ASSERT_EQ(wire.ReadUntil('\r'), "OK\r");

    const auto& log = wire.Log();
    ASSERT_EQ(log.size(), 3u);
    // The three bytes O, K and CR: the first after 300 ms of delay plus one 50 ms step, each next
    // 50 ms later.
    EXPECT_EQ(log[0].time, 350 * kMs);
    EXPECT_EQ(log[1].time - log[0].time, 50 * kMs);
    EXPECT_EQ(log[2].time - log[1].time, 50 * kMs);
}

TEST(DeviceFaults, SilentAfterKCommands)
{
    DeviceConfig config = TestConfig();
    // Two commands are answered; from the third on the logger says nothing and the stream does not
    // come back.
    config.silentAfter = 2;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
    EXPECT_EQ(wire.Ask("AT/N\r"), "AT/N<LKT4-0042\r");
    wire.Send("ATO\r");
    EXPECT_EQ(wire.RunFor(5 * kSec), "") << "no reply and no stream";
}

TEST(DeviceFaults, MuteSilencesEverythingThenStreamsOnAFreshSchedule)
{
    DeviceConfig config = TestConfig();
    config.muteAfter = 3500 * kMs;
    config.muteFor = 4200 * kMs;
    Wire wire(config);
    wire.RunFor(2 * kSec);
    wire.Open();  // the mute counts from here: 5.5 s to 9.7 s

    const std::string before = wire.RunFor(3500 * kMs);
    // Open at 2 s, records at 3, 4 and 5 s; the mute begins at 5.5 s.
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 3) << "records up to the mute";
    wire.RunFor(kSec);
    wire.Send("+++");
    EXPECT_EQ(wire.RunFor(3200 * kMs), "") << "no record, no reply";
    EXPECT_FALSE(wire.GetDevice().InCommandMode());
    // The simulated clock stands at the mute's end, 9.7 s.
    ASSERT_EQ(wire.Now(), 9700 * kMs);

    // The next record a whole period after the mute, then one per period: none caught up.
    const std::size_t logged = wire.Log().size();
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:4 ");
    const std::size_t second = wire.Log().size();
    EXPECT_EQ(wire.ReadUntil('\n').substr(0, 4), "N:5 ");
    const Micros byteTime = wire.GetDevice().ByteTime();
    // A whole period after 9.7 s plus one byte time for the first byte; N:4 shows nothing was
    // counted during the mute.
    EXPECT_EQ(wire.Log()[logged].time, 10700 * kMs + byteTime);
    EXPECT_EQ(wire.Log()[second].time, 11700 * kMs + byteTime);
    EXPECT_EQ(wire.Ask("+++"), "OK\r") << "answers again";
}

TEST(DeviceFaults, MuteForEverLetsTheLineOnTheWireEnd)
{
    DeviceConfig config = TestConfig();
    config.rate = 1200;  // record 1 takes from 1 s to about 1.8 s
    config.muteAfter = 1200 * kMs;
    Wire wire(config);
    wire.Open(1200);
    const std::string first = wire.RunFor(2 * kSec);
    ASSERT_GT(first.size(), 90u);
    // The record under way when the mute starts at 1.2 s is finished, CR LF and all.
    EXPECT_EQ(first.substr(first.size() - 2), "\r\n");
    wire.Send("+++");
    // Neither a reply nor a record for a whole minute after.
    EXPECT_EQ(wire.RunFor(60 * kSec), "");
}

TEST(DeviceFaults, HangupOnCommandAfterK)
{
    DeviceConfig config = TestConfig();
    // The escape is the first command; hangupAfter = 1 lets it through, and the next command hangs
    // up at once, before any reply.
    config.hangupAfter = 1;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
    EXPECT_FALSE(wire.GetDevice().HungUp());
    wire.Send("ATS500>\r");
    EXPECT_TRUE(wire.GetDevice().HungUp());
    EXPECT_EQ(wire.RunFor(kSec), "");
}

TEST(DeviceFaults, NoiseBurstsFallBetweenRecords)
{
    DeviceConfig config = TestConfig();
    config.garbageEvery = 300 * kMs;
    // Bursts every 300 ms and records every 250 ms; the cut below finds every record whole, so no
    // burst lands inside one.
    config.period = 250 * kMs;
    Wire wire(config);
    wire.Open();
    std::string stream = wire.RunFor(10 * kSec);

    // Cut out every record; what is left must be noise only, and there must be some.
    std::uint32_t expected = 1;
    std::string rest;
    std::size_t pos = 0;
    while (pos < stream.size())
    {
        const std::size_t start = stream.find("N:", pos);
        // Each record runs from "N:" to its CR LF; with no further "N:" or no closing CR LF the
        // rest of the stream goes to the noise.
        const std::size_t end = stream.find("\r\n", start == std::string::npos ? pos : start);
        if (start == std::string::npos || end == std::string::npos)
        {
            rest += stream.substr(pos);
            break;
        }
        rest += stream.substr(pos, start - pos);
        const std::string record = stream.substr(start, end + 2 - start);
        ASSERT_EQ(Fields(record).size(), 10u) << EscapeBytes(record);
        EXPECT_EQ(Fields(record)[0], "N:" + std::to_string(expected));
        ++expected;
        pos = end + 2;
    }
    // Ten seconds at 250 ms give about forty records; at least 35 are demanded.
    EXPECT_GE(expected, 35u);
    // At least 30 × 4 = 120 bytes of noise outside the records.
    EXPECT_GE(rest.size(), 30u * 4);
    EXPECT_TRUE(IsNoise(rest));
}

// ============================================================================
// conversation faults
// ============================================================================

TEST(DeviceConversationFaults, FreeRunningScheduleIgnoresThePortAndMeetsAnEscapeMidRecord)
{
    DeviceConfig config = TestConfig();
    // freeRun keeps the schedule on the device's own start, not on the port's open.
    config.freeRun = true;
    Wire wire(config);
    wire.RunFor(2 * kSec + 300 * kMs);
    wire.Open();
    const std::string first = wire.ReadUntil('\n');
    ASSERT_EQ(first.substr(0, 4), "N:1 ");
    // On the grid of the device's own start (3 s), not one period after the open (3.3 s).
    EXPECT_LT(wire.Log()[0].time - 3 * kSec, kMs);

    // "+++" 2 ms into the next record: its tail comes first, then the "OK".
    const std::string head = wire.RunFor(4 * kSec + 2 * kMs - wire.Now());
    EXPECT_NE(head.find("N:2 "), std::string::npos);
    wire.Send("+++");
    const std::string rest = wire.RunFor(200 * kMs);
    EXPECT_FALSE(rest.empty());
    // The rest of record 2, then "OK\r" right after its CR LF.
    EXPECT_EQ(rest.substr(rest.size() - 5), "\r\nOK\r") << rest;
    EXPECT_EQ(rest.find("N:2"), std::string::npos) << "the record had begun before the escape";

    // Back on line the records keep the grid.
    wire.Send("ATO\r");
    ASSERT_EQ(wire.ReadUntil('\r'), "OK\r");
    const std::size_t logged = wire.Log().size();
    wire.ReadUntil('\n');
    // The same fraction of a second as record 1: the grid held through command mode.
    EXPECT_EQ(wire.Log()[logged].time % kSec, wire.Log()[0].time % kSec);
}

TEST(DeviceConversationFaults, MalformedRecordsByTurns)
{
    DeviceConfig config = TestConfig();
    // Every second record is malformed, by turns: record 2 loses its T4 field but keeps its C,
    // record 4 keeps every key but not the C before CR LF.
    config.malformedEvery = 2;
    Wire wire(config);
    wire.Open();
    std::vector<std::string> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(wire.ReadUntil('\n'));
    EXPECT_NE(records[0].find(" T4="), std::string::npos);
    EXPECT_EQ(records[1].find(" T4="), std::string::npos) << records[1];
    EXPECT_NE(records[1].find(" T5="), std::string::npos) << records[1];
    EXPECT_EQ(records[1].substr(records[1].size() - 3), "C\r\n");
    EXPECT_NE(records[3].find(" T4="), std::string::npos);
    EXPECT_NE(records[3].substr(records[3].size() - 3, 1), "C") << records[3];
    EXPECT_NE(records[3].find(" T8="), std::string::npos);
}

TEST(DeviceConversationFaults, ExtraLineComesBeforeOneReply)
{
    DeviceConfig config = TestConfig();
    // After the first command, the next reply is preceded by the extra line, given its own CR.
    config.extraLineAfter = 1;
    config.extraLine = "AT$S504< 17";
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
    wire.Send("AT/N\r");
    EXPECT_EQ(wire.RunFor(300 * kMs), "AT$S504< 17\rAT/N<LKT4-0042\r");
    EXPECT_EQ(wire.Ask("AT/V\r"), "AT/V<2.06\r") << "only once";
}

TEST(DeviceConversationFaults, GarbageBurstFollowsOneReplyAtOnceAndTheNextReplyWaitsBehindIt)
{
    DeviceConfig config = TestConfig();
    // A 100000-byte burst after the second command, AT/N, with the escape as the first.
    config.garbageBurst = 100000;
    config.garbageBurstAfter = 2;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
    wire.Send("AT/N\r");
    wire.Send("AT/V\r");
    // At 115200 bit/s 100000 bytes would take over eight seconds, so a burst arriving within 300
    // ms is not paced at the line rate.
    const std::string out = wire.RunFor(300 * kMs);
    ASSERT_EQ(out.size(), std::string("AT/N<LKT4-0042\r").size() + 100000 + std::string("AT/V<2.06\r").size());
    EXPECT_EQ(out.substr(0, 15), "AT/N<LKT4-0042\r");
    EXPECT_EQ(out.substr(out.size() - 10), "AT/V<2.06\r");
    // Any byte value: line ends, NULs and letters among them.
    bool seen[256] = {};
    // Bytes 15 to size - 10 are the burst between the two replies; all 256 byte values must appear
    // in it.
    for (size_t i = 15; i < out.size() - 10; ++i)
        seen[static_cast<unsigned char>(out[i])] = true;
    EXPECT_EQ(std::count(std::begin(seen), std::end(seen), true), 256);
    EXPECT_TRUE(wire.GetDevice().FlowControlled());
    EXPECT_EQ(wire.Ask("AT/N\r"), "AT/N<LKT4-0042\r") << "only once";
    // The same seed, the same burst.
    Wire again(config);
    again.Open();
    again.Ask("+++");
    again.Send("AT/N\r");
    again.Send("AT/V\r");
    EXPECT_EQ(again.RunFor(300 * kMs), out);
}

TEST(DeviceConversationFaults, HangupInTheMiddleOfAReply)
{
    DeviceConfig config = TestConfig();
    // The escape's OK goes out whole; the next reply stops after five bytes as the logger hangs up
    // while sending it.
    config.hangupMidReply = 1;
    Wire wire(config);
    wire.Open();
    EXPECT_EQ(wire.Ask("+++"), "OK\r");
    wire.Send("AT/V\r");
    // Right after the send the reply has not begun, so the hang-up has not happened yet.
    EXPECT_FALSE(wire.GetDevice().HungUp());
    EXPECT_EQ(wire.RunFor(kSec), "AT/V<");
    EXPECT_TRUE(wire.GetDevice().HungUp());
}

} // namespace
} // namespace lkt4sim::test
