/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkTiming.h
// Purpose:     How long the link waits for the logger, by line rate
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>

/**
    Per-rate factor of the reply and probe times: 8320 shifted right by
    (baudRate / 1200 - 1) bits from 1200 bit/s up, shifted left by
    (1200 / baudRate) bits below.

    For 1200, 2400, 4800, 9600, 19200 .. 115200 bit/s: 8320, 4160, 1040, 65, 0.
    A shift that leaves nothing gives 0 (every rate from 19200 up); a shift
    that no longer fits in int32_t (66 bit/s and below, and rate 0) gives
    INT32_MAX.
*/
int32_t CharTime(uint32_t baudRate);

/**
    Time the logger gets to start its reply to a command of @a len bytes:
    (5 * len * CharTime) / 1000 + 1510 ms, the division truncating.

    For 8 bytes: 1842 ms at 1200 bit/s, 1676 at 2400, 1551 at 4800, 1512 at
    9600, 1510 above. Results beyond the int32_t range are clamped to it.
*/
int32_t ReplyTimeMs(uint32_t baudRate, int32_t len);

/**
    How long the search listens for "OK" after its probe:
    (15 * CharTime) / 1000 + 1010 ms.

    1134 ms at 1200 bit/s, 1072 at 2400, 1025 at 4800, 1010 from 9600 up.
*/
uint32_t ProbeWindowMs(uint32_t baudRate);
