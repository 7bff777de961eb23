/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/RecordParserTest.cpp
// Purpose:     Finding records in received text, without a grid
/////////////////////////////////////////////////////////////////////////////

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "measure/RecordParser.h"

TEST(RecordNumber, OnlyAWholeDecimalNumberAfterTheKey)
{
    const struct
    {
        std::string field;
        std::optional<uint32_t> number;
    } cases[] = {
        {"N:42", 42u},
        {"N:0", 0u},
        {"N:007", 7u},
        {"N:4294967295", 4294967295u},
        {"N:4294967296", std::nullopt}, // beyond the counter
        {"N:", std::nullopt},
        {"", std::nullopt},
        {"N:12a", std::nullopt},
        {"N:-1", std::nullopt},
        {"N: 5", std::nullopt},
        {"T1=21.5C", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordNumber(c.field), c.number) << '"' << c.field << '"';
}

TEST(PendingRecordStart, KeepsFromTheRecordKeyOrItsFirstBytes)
{
    // What stays after the complete records were taken, when a conversation begins.
    const struct
    {
        std::string left;
        std::string start;
    } cases[] = {
        {"", ""},
        {"OK\r", ""},
        {"\r\nN:7 Time:14:05", "N:7 Time:14:05"},
        {"noise N:7", "N:7"},
        {"N", "N"},                    // the record's first byte alone
        {"\r\nN", "N"},
        {"T1=21.5C T2", "T1=21.5C T2"}, // a record without a number
        {"T1", "T1"},
        {"T", "T"},
        {"INTO", ""},                   // "N" and "T" inside a word are no record
        {"NT", "T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PendingRecordStart(c.left), c.start) << '"' << c.left << '"';
}
