/////////////////////////////////////////////////////////////////////////////
// Name:        app/LoggerText.h
// Purpose:     The logger's 8-bit text and numbers: character classes, trimming and
//              atoi's reading; no wx
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// '0'..'9' only, whatever the locale.
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// White space as isspace() has it in the C locale: blank, \t \n \v \f \r. No byte above
/// 0x7F counts, whatever the locale.
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// text without the white space at its start.
constexpr std::string_view TrimLeft(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    return text.substr(begin);
}

/// text without the white space at its end.
constexpr std::string_view TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

/// text without the white space at either end.
constexpr std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

/// A decimal integer read the way atoi does: white space skipped, an optional sign, the
/// digits up to the first non-digit, 0 when there are none. A number beyond the 32-bit
/// range gives the limit on its side (INT32_MAX or INT32_MIN).
int32_t AtoiLike(std::string_view text);
