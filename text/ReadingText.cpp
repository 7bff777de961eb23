/////////////////////////////////////////////////////////////////////////////
// Name:        text/ReadingText.cpp
// Purpose:     Reading thermometer values from cell texts
/////////////////////////////////////////////////////////////////////////////

#include "text/ReadingText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace
{

// Length of the longest decimal number at the start of text (no sign): digits, an
// optional point with digits, at least one digit in all, an optional exponent.
std::size_t DecimalNumberLength(std::string_view text, std::size_t* fractionDigits, bool* hasExponent)
{
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    *fractionDigits = 0;
    if (i < text.size() && text[i] == '.')
    {
        std::size_t j = i + 1;
        while (j < text.size() && IsDigit(text[j]))
            ++j;
        *fractionDigits = j - i - 1;
        digits += *fractionDigits;
        if (digits > 0)
            i = j;
    }
    if (digits == 0)
        return 0;
    *hasExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j]))
        {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
            *hasExponent = true;
        }
    }
    return i;
}

// The decimal number of text[0..length) as strtod gives it, or nothing when it is out of
// a double's range.
std::optional<double> DecimalValue(std::string_view number, std::size_t fractionDigits, bool hasExponent)
{
    // Common case: up to 15 significant digits, no exponent. An integer mantissa below
    // 2^53 divided by an exact power of ten is the correctly rounded value, as strtod's.
    static const double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::size_t digits = number.size() - (number.find('.') != std::string_view::npos ? 1 : 0);
    if (!hasExponent && digits <= 15)
    {
        uint64_t mantissa = 0;
        for (char c : number)
            if (c != '.')
                mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (fractionDigits < std::size(POWERS))
            return static_cast<double>(mantissa) / POWERS[fractionDigits];
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::string SensorKey(int s)
{
    return std::string("T") + static_cast<char>('1' + s) + "=";
}

std::optional<float> ParseReadingGeneral(std::string_view rest)
{
    const std::optional<double> value = ParseReadingExact(rest);
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<double> ParseReadingExact(std::string_view rest)
{
    rest = TrimLeft(rest);

    bool negative = false;
    bool signed_ = false;
    std::string_view body = rest;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
    {
        // Whatever stands between the sign and the first digit is dropped.
        negative = rest[0] == '-';
        signed_ = true;
        std::size_t digit = 1;
        while (digit < rest.size() && !IsDigit(rest[digit]))
            ++digit;
        if (digit == rest.size())
            return std::nullopt;
        body = rest.substr(digit);
    }

    std::size_t fractionDigits = 0;
    bool hasExponent = false;
    const std::size_t length = DecimalNumberLength(body, &fractionDigits, &hasExponent);
    if (length == 0)
        return std::nullopt; // reads as 0, and the text does not begin with the digit 0
    const std::optional<double> value = DecimalValue(body.substr(0, length), fractionDigits, hasExponent);
    if (!value)
        return std::nullopt;
    // A zero counts only when written as one, without a sign.
    if (*value == 0 && (signed_ || body[0] != '0'))
        return std::nullopt;
    const double reading = negative ? -*value : *value;
    // What a float cannot hold is no reading, here as on the chart.
    if (!std::isfinite(static_cast<float>(reading)))
        return std::nullopt;
    return reading;
}

std::optional<float> ParseReading(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos || key.empty())
        return std::nullopt;
    return ParseReadingAfterKey(text.substr(at + key.size()));
}
