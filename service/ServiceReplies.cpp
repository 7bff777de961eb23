/////////////////////////////////////////////////////////////////////////////
// Name:        service/ServiceReplies.cpp
// Purpose:     The logger's command-mode replies and the command texts
/////////////////////////////////////////////////////////////////////////////

#include "service/ServiceReplies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "text/LoggerText.h"

// Holds the logger's settings as global values and turns its command-mode reply lines into them.
// Each Parse function finds its tag in the line and reads the numbers after it with NumberReader.
// Most of them check the numbers' ranges and store them only when the check passes. The command
// functions build the texts sent to the logger, each ending in CR. ResetDeviceValues returns every
// value to its start state, and ParsePeriodBox checks a typed number against a limit.
uint16_t statusFlags = 0;
uint8_t periodHours = 0, periodMinutes = 0, periodSeconds = 0;
uint16_t cycleStartYear = 0;
uint8_t cycleStartMonth = 0, cycleStartDay = 0;
uint8_t cycleStartHour = 0, cycleStartMinute = 0, cycleStartSecond = 0;
uint16_t measurementNumber = 0;
std::string cycleFileName = " ";
std::string deviceTimeText = " ";
std::string deviceDateText = " ";
std::string deviceWeekdayText = " ";
std::string deviceNumberValue = " ";
std::string versionValue = " ";

void ResetDeviceValues()
{
    statusFlags = 0;
    periodHours = periodMinutes = periodSeconds = 0;
    cycleStartYear = 0;
    cycleStartMonth = cycleStartDay = 0;
    cycleStartHour = cycleStartMinute = cycleStartSecond = 0;
    measurementNumber = 0;
    // The text values go back to the same single space they start with.
    for (std::string* text :
         {&cycleFileName, &deviceTimeText, &deviceDateText, &deviceWeekdayText, &deviceNumberValue, &versionValue})
        *text = " ";
}

namespace
{
/// The text after the tag, or nullptr when the line does not hold it.
const char* AfterTag(const char* line, const char* tag)
{
    // strstr finds the first occurrence of the tag anywhere in the line, so bytes before the tag
    // do no harm.
    const char* at = std::strstr(line, tag);
    return at ? at + std::strlen(tag) : nullptr;
}

/// Numbers separated by any non-digits; 0 once the text has ended. A number is never
/// negative (a sign is a separator) and stops growing at INT32_MAX.
class NumberReader
{
public:
    explicit NumberReader(std::string_view text) : m_rest(text) {}
    long Next()
    {
        // Separators are skipped first, so in "12:05:30" the calls give 12, 5 and 30, and 0 after
        // that.
        SkipWhile(false);
        const long value = AtoiLike(m_rest);
        // AtoiLike does not move m_rest, so the digits it read are skipped here and the next call
        // starts at a separator.
        SkipWhile(true);
        return value;
    }

private:
    void SkipWhile(bool digits)
    {
        std::size_t i = 0;
        while (i < m_rest.size() && IsDigit(m_rest[i]) == digits)
            ++i;
        m_rest.remove_prefix(i);
    }

    std::string_view m_rest;
};

std::string Format(const char* format, long a, long b, long c)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

/// Three numbers within 0..23, 0..59, 0..59, or false.
bool ReadTimeOfDay(const char* text, uint8_t& hours, uint8_t& minutes, uint8_t& seconds)
{
    NumberReader numbers(text);
    const long h = numbers.Next(), m = numbers.Next(), s = numbers.Next();
    // NumberReader never yields a negative value, so only the upper bounds need checking; a
    // missing number reads as 0, so "12" gives 12:00:00.
    if (h > 23 || m > 59 || s > 59)
        return false;
    hours = static_cast<uint8_t>(h);
    minutes = static_cast<uint8_t>(m);
    seconds = static_cast<uint8_t>(s);
    return true;
}

long Signed8(long value)
{
    // Keeps the low byte as a signed value: 200 gives -56 and 300 gives 44.
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}
} // namespace

// ----------------------------------------------------------------------------
// parsers
// ----------------------------------------------------------------------------

bool ParseStatusReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S500<");
    if (!rest)
        return false;
    std::string_view items = Trim(rest);
    for (;;)
    {
        const size_t equals = items.find('=');
        if (equals == std::string_view::npos)
            break;
        const long k = AtoiLike(items.substr(0, equals));
        // A key of 0, which includes text that is not a number, or a key above 7 ends the list,
        // and the flags set so far are kept.
        if (k == 0 || k > 7)
            break;
        const long v = AtoiLike(items.substr(equals + 1));
        // A value other than 0 or 1 also ends the list; the reply still counts as parsed.
        if (v != 0 && v != 1)
            break;
        if (k > 0)
        {
            // Key k maps to bit k-1, so "3=1" sets 0x0004.
            const uint16_t bit = static_cast<uint16_t>(1u << (k - 1));
            statusFlags = v == 1 ? static_cast<uint16_t>(statusFlags | bit) : static_cast<uint16_t>(statusFlags & ~bit);
        }
        // Past the "=" and the value digit.
        items = TrimLeft(items.substr(std::min(items.size(), equals + 2)));
    }
    return true;
}

bool ParsePeriodReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S501<");
    return rest && ReadTimeOfDay(rest, periodHours, periodMinutes, periodSeconds);
}

bool ParseCycleStartDateReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S502<");
    if (!rest)
        return false;
    NumberReader numbers(rest);
    const long y = numbers.Next(), m = numbers.Next(), d = numbers.Next(), w = numbers.Next();
    // The weekday is checked but not stored; if any check fails, all three stored values stay as
    // they were.
    if (y < 1980 || y > 2107 || m < 1 || m > 12 || d < 1 || d > 31 || w < 1 || w > 7)
        return false;
    cycleStartYear = static_cast<uint16_t>(y);
    cycleStartMonth = static_cast<uint8_t>(m);
    cycleStartDay = static_cast<uint8_t>(d);
    return true;
}

bool ParseCycleStartTimeReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S503<");
    return rest && ReadTimeOfDay(rest, cycleStartHour, cycleStartMinute, cycleStartSecond);
}

bool ParseMeasurementNumberReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S504<");
    if (!rest)
        return false;
    // Only the low 16 bits are kept, so 70000 is stored as 4464.
    measurementNumber = static_cast<uint16_t>(static_cast<uint32_t>(AtoiLike(rest)) & 0xFFFF);
    return true;
}

bool ParseCycleFileReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S505<");
    if (!rest)
        return false;
    // The file name is trimmed, while the device number and version below keep the text as it
    // stands.
    cycleFileName = std::string(Trim(rest));
    return true;
}

bool ParseClockTimeReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S230<");
    if (!rest)
        return false;
    NumberReader numbers(rest);
    // Each part goes through Signed8, so 200 is shown as -56.
    const long h = Signed8(numbers.Next()), m = Signed8(numbers.Next()), s = Signed8(numbers.Next());
    deviceTimeText = Format("%02ld:%02ld:%02ld", h, m, s);
    return true;
}

std::string WeekdayName(long weekday)
{
    static const char* const names[] = {"PONIEDZIAŁEK", "WTOREK", "ŚRODA",    "CZWARTEK",
                                        "PIĄTEK",       "SOBOTA", "NIEDZIELA"};
    if (weekday >= 1 && weekday <= 7)
        return names[weekday - 1];
    // A weekday outside 1..7 is shown as the number itself.
    return std::to_string(weekday);
}

bool ParseClockDateReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S231<");
    // Without the tag, the whole line is read, and the function returns true in every case.
    NumberReader numbers(rest ? rest : line);
    const long y = numbers.Next(), m = numbers.Next(), d = numbers.Next(), w = numbers.Next();
    // Years up to 1979 become 1980; otherwise the offset from 1980 goes through Signed8, so 2100
    // stays 2100 but 2200 gives 1944.
    const long year = y <= 1979 ? 1980 : 1980 + Signed8(y - 1980);
    const long month = m > 0 ? Signed8(m) : 1;
    const long day = d > 0 ? Signed8(d) : 1;
    deviceDateText = Format("%04ld-%02ld-%02ld", year, month, day);
    // A month, day or weekday read as 0 is shown as 1.
    deviceWeekdayText = WeekdayName(w > 0 ? w : 1);
    return true;
}

bool ParseDeviceNumberReply(const char* line)
{
    const char* rest = AfterTag(line, "AT/N<");
    if (!rest)
        return false;
    deviceNumberValue = rest;
    return true;
}

bool ParseVersionReply(const char* line)
{
    const char* rest = AfterTag(line, "AT/V<");
    if (!rest)
        return false;
    versionValue = rest;
    return true;
}

// ----------------------------------------------------------------------------
// command texts
// ----------------------------------------------------------------------------

std::string StatusWriteCommand(uint16_t flags)
{
    std::string command = "ATS500=";
    for (int k = 1; k <= 7; ++k)
    {
        command += ' ';
        command += static_cast<char>('0' + k);
        command += '=';
        // Bit k-1 gives the value for key k: flags 0x0005 give " 1=1 2=0 3=1 4=0 5=0 6=0 7=0".
        command += (flags >> (k - 1)) & 1 ? '1' : '0';
    }
    return command + '\r';
}

std::string PeriodWriteCommand(unsigned hours, unsigned minutes, unsigned seconds)
{
    return "ATS501=" + Format("%02ld:%02ld:%02ld", hours, minutes, seconds) + '\r';
}

std::string ClockTimeCommand(const std::tm& local)
{
    return "AT$S230=" + Format("%02ld:%02ld:%02ld", local.tm_hour, local.tm_min, local.tm_sec) + '\r';
}

std::string ClockDateCommand(const std::tm& local)
{
    // tm_wday counts Sunday as 0; it becomes 7, so Monday to Sunday are sent as 1 to 7, the
    // numbering WeekdayName reads.
    const int weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    return "AT$S231=" + Format("%04ld-%02ld-%02ld", local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday) + "-" +
           std::to_string(weekday) + '\r';
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    return local;
}

// ----------------------------------------------------------------------------
// period boxes
// ----------------------------------------------------------------------------

bool ParsePeriodBox(const std::string& text, int limit, int& value)
{
    const std::string_view number = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        negative = number[i++] == '-';
    // Empty text or a lone sign is rejected.
    if (i == number.size())
        return false;
    long magnitude = 0;
    for (; i < number.size(); ++i)
    {
        if (!IsDigit(number[i]))
            return false;
        // Once the magnitude passes 100000 it stops growing, so "1234567" reads as 123456 and long
        // digit runs cannot overflow.
        magnitude = magnitude > 100000 ? magnitude : magnitude * 10 + (number[i] - '0');
    }
    const long v = negative ? -magnitude : magnitude;
    // "-0" passes as 0, and value is changed only when the number is accepted.
    if (v < 0 || v > limit)
        return false;
    value = static_cast<int>(v);
    return true;
}
