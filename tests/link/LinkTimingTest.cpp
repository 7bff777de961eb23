/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/LinkTimingTest.cpp
// Purpose:     Reply and probe times by line rate
/////////////////////////////////////////////////////////////////////////////

#include "link/LinkTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

// The expected values in each row fit one pattern: reply time is 1510 plus charTime × bytes × 5 /
// 1000, truncated, and the probe window is 1010 plus charTime × 15 / 1000. At 1200 bit/s, 8320 ×
// 40 / 1000 = 332 gives 1842, and 8320 × 15 / 1000 = 124 gives 1134. From 19200 bit/s up, charTime
// is 0, so both values stay at their base.
TEST(LinkTiming, TimesForTheRatesOfTheLink)
{
    const struct
    {
        uint32_t baudRate;
        int32_t charTime;
        int32_t replyFor8Bytes;
        uint32_t probeWindow;
    } cases[] = {
        { 1200, 8320, 1842, 1134 },  { 2400, 4160, 1676, 1072 },
        { 4800, 1040, 1551, 1025 },  { 9600, 65, 1512, 1010 },
        { 19200, 0, 1510, 1010 },    { 38400, 0, 1510, 1010 },
        { 57600, 0, 1510, 1010 },    { 115200, 0, 1510, 1010 },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.baudRate);
        EXPECT_EQ(CharTime(c.baudRate), c.charTime);
        EXPECT_EQ(ReplyTimeMs(c.baudRate, 8), c.replyFor8Bytes);
        EXPECT_EQ(ProbeWindowMs(c.baudRate), c.probeWindow);
    }
}

// At 1200 bit/s and above, the cases follow 8320 shifted right by rate / 1200 − 1 (7199 / 1200 =
// 5, shift 4, giving 520). Below 1200 bit/s they follow 8320 shifted left by 1200 / rate. At 66
// bit/s the left shift would be 18, and 8320 << 18 no longer fits int32_t, so the result is MAX,
// as it is for rate 0.
TEST(LinkTiming, CharTimeOutsideTheTable)
{
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    const struct
    {
        uint32_t baudRate;
        int32_t charTime;
    } cases[] = {
        { 3600, 2080 },              // shift 2
        { 7199, 520 },               // integer division: shift 4, as at 6000
        { 600, 33280 },              // below 1200: shifted left by 1200 / rate
        { 300, 133120 },
        { 67, 8320 << 17 },          // largest left shift that fits
        { 66, MAX },
        { 0, MAX },
        { 1200 * 33, 0 },            // shift 32: no undefined shift
        { 4000000, 0 },
        { std::numeric_limits<uint32_t>::max(), 0 },
    };

    for ( const auto& c : cases )
        EXPECT_EQ(CharTime(c.baudRate), c.charTime) << c.baudRate << " bit/s";
}

TEST(LinkTiming, ReplyTimeTruncatesAndSaturates)
{
    EXPECT_EQ(ReplyTimeMs(9600, 3), 1510);   // 975 / 1000 truncates to 0
    EXPECT_EQ(ReplyTimeMs(9600, 4), 1511);
    EXPECT_EQ(ReplyTimeMs(1200, 0), 1510);
    EXPECT_EQ(ReplyTimeMs(1200, std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::max());
    // Rate 0 gives charTime MAX, so this pins the probe window to the product computed in 64 bits,
    // 15 × MAX / 1000 + 1010, with no overflow.
    EXPECT_EQ(ProbeWindowMs(0), uint32_t(15 * int64_t(std::numeric_limits<int32_t>::max()) / 1000 + 1010));
}

} // anonymous namespace
