/////////////////////////////////////////////////////////////////////////////
// Name:        tests/text/LoggerTextTest.cpp
// Purpose:     The logger's 8-bit text and numbers: character classes, trimming, atoi,
//              the display decoding, and the byte-exact text in wx strings
/////////////////////////////////////////////////////////////////////////////

#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "text/LoggerText.h"
#include "app/LoggerTextWx.h"

namespace
{

// ----------------------------------------------------------------------------
// character classes and trimming
// ----------------------------------------------------------------------------

static_assert(IsDigit('7') && !IsSpace('7') && IsSpace('\v'), "usable where constants are needed");

TEST(LoggerText, CharacterClassesAreTheCLocalesForEveryByte)
{
    // The tests run in the C locale, so the C library is the reference.
    for (int b = 0; b < 256; ++b)
    {
        const char c = static_cast<char>(b);
        EXPECT_EQ(IsDigit(c), std::isdigit(b) != 0) << b;
        EXPECT_EQ(IsSpace(c), std::isspace(b) != 0) << b;
    }
}

TEST(LoggerText, TrimsWhiteSpaceOnlyAtTheChosenEnds)
{
    struct Case
    {
        std::string_view text, left, right, both;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n\v\f", "", "", ""},
        {"a", "a", "a", "a"},
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"\r\nT1=20.5C\r\n", "T1=20.5C\r\n", "\r\nT1=20.5C", "T1=20.5C"},
        // A no-break space (0xA0) and NUL are text, not white space.
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        {std::string_view(" x\0 ", 4), std::string_view("x\0 ", 3), std::string_view(" x\0", 3),
         std::string_view("x\0", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(TrimLeft(c.text), c.left);
        EXPECT_EQ(TrimRight(c.text), c.right);
        EXPECT_EQ(Trim(c.text), c.both);
    }
}

// ----------------------------------------------------------------------------
// atoi
// ----------------------------------------------------------------------------

TEST(LoggerText, AtoiLikeReadsAsAtoiAndSaturatesAt32Bits)
{
    struct Case
    {
        std::string_view text;
        int32_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  \t42abc", 42},
        {"  \t7x", 7},
        {"\v\f\r\n 12", 12},
        {"12 34", 12},
        {"-7", -7},
        {"-07", -7},
        {"+5", 5},
        {"+3", 3},
        {"", 0},
        {"x1", 0},
        {"abc", 0},
        {"- 3", 0},
        {"+-1", 0},
        {"\xA0" "5", 0}, // no byte above 0x7F is white space
        {"00000000000000000042", 42}, // leading zeros are no overflow
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"4294967299", INT32_MAX}, // a 32-bit register would wrap it to 3
        {"99999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999", INT32_MIN},
        {std::string_view("123456", 3), 123}, // only the view, no terminator needed
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtoiLike(c.text), c.value) << std::string(c.text);
}

// ----------------------------------------------------------------------------
// display decoding
// ----------------------------------------------------------------------------

TEST(LoggerText, DisplayTextIsUtf8WhenValidElseCp1250)
{
    struct Case
    {
        const char* name;
        std::string_view bytes;
        bool validUtf8;
        const char* shown; // UTF-8
    };
    const Case cases[] = {
        {"empty", "", true, ""},
        {"ascii", "LKT4-0042 v2.06", true, "LKT4-0042 v2.06"},
        {"cp1250_lower", "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF", false, "ąćęłńóśźż"},
        {"cp1250_upper", "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF", false, "ĄĆĘŁŃÓŚŹŻ"},
        {"cp1250_in_text", "POM\xB3\xF3\xB9.TXT", false, "POMłóą.TXT"},
        {"cp1250_euro", "12\x80", false, "12€"},
        {"utf8_polish", "\xC5\x82\xC3\xB3\xC4\x85", true, "łóą"},
        {"utf8_four_bytes", "T=\xF0\x9F\x8C\xA1", true, "T=🌡"},
        // Valid UTF-8 mixed with one CP1250 byte: the whole text is CP1250.
        {"mixed", "\xC5\x82\xF3", false, "Ĺ‚ó"},
        {"cut_short", "abc\xC5", false, "abcĹ"},
        {"overlong", "\xC0\xAF", false, "ŔŻ"},
        {"surrogate", "\xED\xA0\x80", false, "í\u00A0€"},
        {"above_10ffff", "\xF4\x90\x80\x80", false, "ô\uFFFD€€"},
        {"undefined_bytes", "\x81\x83\x88\x90\x98", false, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.validUtf8);
        EXPECT_EQ(DisplayTextUtf8(c.bytes), c.shown);
        EXPECT_EQ(DisplayTextToWx(c.bytes), wxString::FromUTF8(c.shown));
    }
}

TEST(LoggerText, EveryHighByteShowsAsItsOwnCharacter)
{
    // One character each, all different but for the five bytes CP1250 leaves undefined.
    std::set<std::string> shown;
    int replaced = 0;
    for (int b = 0x80; b <= 0xFF; ++b)
    {
        const std::string text = DisplayTextUtf8(std::string(1, static_cast<char>(b)));
        EXPECT_TRUE(IsValidUtf8(text)) << b;
        EXPECT_EQ(wxString::FromUTF8(text.data(), text.size()).length(), 1u) << b;
        if (text == "\uFFFD")
            ++replaced;
        else
            EXPECT_TRUE(shown.insert(text).second) << b;
    }
    EXPECT_EQ(replaced, 5);
}

// ----------------------------------------------------------------------------
// byte-exact text in wx strings
// ----------------------------------------------------------------------------

TEST(LoggerTextWx, EveryByteIsOneCharacterAndComesBack)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    const wxString text = Latin1ToWx(bytes);
    ASSERT_EQ(text.length(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].GetValue(), static_cast<wxUniChar::value_type>(b));
    EXPECT_EQ(WxToLatin1(text), bytes);

    // Only a user can type a character beyond 8 bits; it goes out as '?'.
    EXPECT_EQ(WxToLatin1(wxString::FromUTF8("T1=20,5°C €ł")), "T1=20,5\xB0" "C ??");
    EXPECT_EQ(WxToLatin1(wxString()), "");
    EXPECT_TRUE(Latin1ToWx("").empty());
}

} // namespace
