/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/RecordText.h
// Purpose:     Records as the logger sends them
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "measure/RecordParser.h"

/// The ten field texts of the n-th measurement; values vary with n so that rows differ.
inline std::array<std::string, MEASUREMENT_COLUMNS> RecordFields(int n)
{
    std::array<std::string, MEASUREMENT_COLUMNS> fields;
    char text[32];
    std::snprintf(text, sizeof text, "N:2024-03-%02d", 1 + n % 28);
    fields[0] = text;
    std::snprintf(text, sizeof text, "Time:%02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    fields[1] = text;
    for (int t = 0; t < 8; ++t)
    {
        std::snprintf(text, sizeof text, "T%d=%d.%dC", t + 1, 15 + (n + t) % 20 - 5 * (t == 7), (n * 7 + t) % 10);
        fields[2 + t] = text;
    }
    return fields;
}

/// The n-th record as received: fields joined by one blank, then CR LF.
inline std::string RecordText(int n)
{
    std::string text;
    for (const std::string& field : RecordFields(n))
        text += field + ' ';
    text.back() = '\r';
    return text + '\n';
}

/// The record number of the saved line that starts at `at` in `text` ("N:<number>...").
/// from_chars reads only the digits; atol under ASan's strict string checks would read
/// the whole rest of a long text for every line.
inline long RecordNumberAt(const std::string& text, std::size_t at)
{
    long n = 0;
    std::from_chars(text.data() + at + 2, text.data() + text.size(), n);
    return n;
}
