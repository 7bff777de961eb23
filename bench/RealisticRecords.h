/////////////////////////////////////////////////////////////////////////////
// Name:        bench/RealisticRecords.h
// Purpose:     Measurement records shaped like the logger's, for the benchmarks
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdio>
#include <string>

/// The n-th record as the logger sends it: ten fields, single blanks, CR LF.
inline std::string RealisticRecord(int n)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "N:2024-%02d-%02d Time:%02d:%02d:%02d T1=%d.%dC T2=%d.%dC T3=-%d.%dC T4=%d.%dC "
                  "T5=%d.%dC T6=%d.%dC T7=%d.%dC T8=%d.%dC\r\n",
                  1 + n / 2419200 % 12, 1 + n / 86400 % 28, n / 3600 % 24, n / 60 % 60, n % 60,
                  18 + n % 7, n % 10, 20 + n % 5, (n + 3) % 10, 2 + n % 3, (n + 1) % 10, 19 + n % 4,
                  (n + 7) % 10, 21 + n % 6, (n + 2) % 10, 80 + n % 9, (n + 5) % 10, n % 2, (n + 4) % 10,
                  17 + n % 8, (n + 6) % 10);
    return text;
}

/// The file line the program writes for the same record.
inline std::string RealisticFileLine(int n)
{
    std::string line = RealisticRecord(n);
    line.resize(line.size() - 2);
    for (char& c : line)
        if (c == ' ')
            c = ';';
    return line + ";\r\n";
}
