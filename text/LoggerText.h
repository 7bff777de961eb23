/////////////////////////////////////////////////////////////////////////////
// Name:        text/LoggerText.h
// Purpose:     The logger's 8-bit text and numbers: character classes, trimming,
//              atoi's reading and the display decoding; no wx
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

/// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
/// U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

/// A text of the logger (device number, firmware version, file name, clock) as UTF-8 for
/// display: unchanged when it is valid UTF-8, otherwise every byte decoded as CP1250
/// (Windows-1250); the five bytes that CP1250 leaves undefined show as U+FFFD. Only for
/// showing: what is stored or sent keeps its bytes.
std::string DisplayTextUtf8(std::string_view bytes);
