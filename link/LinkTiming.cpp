/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkTiming.cpp
// Purpose:     How long the link waits for the logger, by line rate
/////////////////////////////////////////////////////////////////////////////

#include "link/LinkTiming.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr int64_t CHAR_TIME_BASE = 8320;

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // anonymous namespace

int32_t CharTime(uint32_t baudRate)
{
    if ( baudRate >= 1200 )
    {
        // Shifting by the width of the type or more is undefined; all the
        // bits are gone long before that anyway.
        const uint32_t shift = baudRate / 1200 - 1;
        return shift >= 32 ? 0 : static_cast<int32_t>(CHAR_TIME_BASE >> shift);
    }

    // Rate 0 has no sensible time; treat it as the slowest line.
    const uint32_t shift = baudRate == 0 ? 32 : 1200 / baudRate;
    if ( shift >= 32 )
        return std::numeric_limits<int32_t>::max();
    return ClampToInt32(CHAR_TIME_BASE << shift);
}

int32_t ReplyTimeMs(uint32_t baudRate, int32_t len)
{
    return ClampToInt32(5 * int64_t(len) * CharTime(baudRate) / 1000 + 1510);
}

uint32_t ProbeWindowMs(uint32_t baudRate)
{
    // CharTime is never negative and at most INT32_MAX: this fits.
    return static_cast<uint32_t>(15 * int64_t(CharTime(baudRate)) / 1000 + 1010);
}
