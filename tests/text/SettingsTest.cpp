/////////////////////////////////////////////////////////////////////////////
// Name:        tests/text/SettingsTest.cpp
// Purpose:     The settings text: reader cases and the exact bytes written
/////////////////////////////////////////////////////////////////////////////

#include <cstdint>

#include <gtest/gtest.h>

#include "text/SettingsText.h"

namespace
{
// One reader case: the settings text fed to ParseSettingsText, with the port number, rate index,
// path and the two found flags it must give; where a key is never read, the cases expect port 1,
// rate index 0 and an empty path.
struct ReadCase
{
    const char* name;
    std::string text;
    int32_t port;
    int32_t baud;
    std::string path;
    // The flag is set when the key with its blank is read, even if no digits follow: letters_only
    // gives a port of 0 and true, while key_without_blank gives 1 and false.
    bool portFound;
    bool baudFound;
};

// gtest prints a parameter with this in failure messages, so a failing case shows by its name
// alone rather than as its raw text.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SettingsRead, Yields)
{
    const ReadCase& c = GetParam();
    const SettingsValues v = ParseSettingsText(c.text);
    EXPECT_EQ(v.portNumber, c.port);
    EXPECT_EQ(v.baudIndex, c.baud);
    EXPECT_EQ(v.savePath, c.path);
    EXPECT_EQ(v.portFound, c.portFound);
    EXPECT_EQ(v.baudFound, c.baudFound);
}

// The cases fix these rules: a key counts anywhere in a line, the first occurrence wins, a rate
// index outside 0..7 stops the reading before the path, and a path loses trailing blanks but keeps
// a second leading blank.
const ReadCase READ_CASES[] = {
    {"as_written", ">com 3\n>baud 3\n>path /home/u/Pomiary\n\n", 3, 3, "/home/u/Pomiary", true, true},
    {"crlf", ">com 3\r\n>baud 7\r\n>path /home/u/Pomiary\r\n\r\n", 3, 7, "/home/u/Pomiary", true, true},
    {"reverse_order", ">path /d\n>baud 2\n>com 9\n", 9, 2, "/d", true, true},
    {"keys_anywhere", "junk >com 4 more\nx>baud 1\n", 4, 1, "", true, true},
    {"first_occurrence_wins", ">com 5\n>com 6\n>path /a\n>path /b\n", 5, 0, "/a", true, false},
    {"digits_then_letters", ">com 12x\n", 12, 0, "", true, false},
    {"letters_only", ">com abc\n", 0, 0, "", true, false},
    {"key_without_blank", ">com3\n>baud 2\n", 1, 2, "", false, true},
    // A rate index out of range stops the reading: the path is not looked at.
    {"baud_8_stops", ">com 7\n>baud 8\n>path /x\n\n", 7, 0, "", true, false},
    {"baud_negative_stops", ">baud -1\n>path /x\n", 1, 0, "", false, false},
    // Numbers beyond 32 bits read as the limit on their side: a rate index that once
    // wrapped into 0..7 (4294967299 gave 3) now stops the reading like any other.
    {"port_one_past_limit", ">com 2147483648\n", INT32_MAX, 0, "", true, false},
    {"port_huge", ">com 99999999999\n", INT32_MAX, 0, "", true, false},
    {"port_huge_negative", ">com -99999999999\n", INT32_MIN, 0, "", true, false},
    {"baud_huge_stops", ">com 2\n>baud 4294967299\n>path /x\n", 2, 0, "", true, false},
    {"path_trailing_blanks", ">path /a b  \t \n", 1, 0, "/a b", false, false},
    {"path_leading_blank_kept", ">path  /a\n", 1, 0, " /a", false, false},
    {"path_empty", ">path \n", 1, 0, "", false, false},
    {"empty_file", "", 1, 0, "", false, false},
};

// Each case's name becomes its test's name, so names must stay unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead, ::testing::ValuesIn(READ_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsWrite, ExactBytes)
{
    const std::string text = BuildSettingsText(1, 0, "");
    // The 23 bytes are ">com 1\n" (7), ">baud 0\n" (8), ">path \n" (7) and one closing "\n" (1).
    EXPECT_EQ(text, ">com 1\n>baud 0\n>path \n\n");
    EXPECT_EQ(text.size(), 23u);
    // A path with an inner blank is written as it is, with no quoting.
    EXPECT_EQ(BuildSettingsText(12, 8, "/d ir"), ">com 12\n>baud 8\n>path /d ir\n\n");
}

TEST(SettingsWrite, ReadsBackWhatItWrote)
{
    // Values in range and a path with a blank come back unchanged from the reader.
    const SettingsValues v = ParseSettingsText(BuildSettingsText(17, 7, "/tmp/a b"));
    EXPECT_EQ(v.portNumber, 17);
    EXPECT_EQ(v.baudIndex, 7);
    EXPECT_EQ(v.savePath, "/tmp/a b");
}
} // namespace
