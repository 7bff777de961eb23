/////////////////////////////////////////////////////////////////////////////
// Name:        app/LoggerText.cpp
// Purpose:     The logger's 8-bit text and numbers
/////////////////////////////////////////////////////////////////////////////

#include "app/LoggerText.h"

#include <algorithm>
#include <limits>

int32_t AtoiLike(std::string_view text)
{
    text = TrimLeft(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The magnitude stops one past INT32_MAX, so that "-2147483648" still reaches INT32_MIN
    // and no number of digits can overflow.
    constexpr int64_t CAP = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), CAP);
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
