/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/LoggerTextTest.cpp
// Purpose:     The logger's 8-bit text and numbers: character classes, trimming, atoi,
//              and the byte-exact text in wx strings
/////////////////////////////////////////////////////////////////////////////

#include <cctype>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/LoggerText.h"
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
