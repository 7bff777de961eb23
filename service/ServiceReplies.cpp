/////////////////////////////////////////////////////////////////////////////
// Name:        service/ServiceReplies.cpp
// Purpose:     The logger's command-mode replies and the command texts
/////////////////////////////////////////////////////////////////////////////

#include "service/ServiceReplies.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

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
    for (std::string* text :
         {&cycleFileName, &deviceTimeText, &deviceDateText, &deviceWeekdayText, &deviceNumberValue, &versionValue})
        *text = " ";
}

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/// atoi without its undefined overflow: white space, a sign, digits; 0 without digits.
long AtoiLike(const char* p)
{
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long value = 0;
    for (; IsDigit(*p); ++p)
        value = value > (INT_MAX - 9) / 10 ? INT_MAX : value * 10 + (*p - '0');
    return negative ? -value : value;
}

/// The text after the tag, or nullptr when the line does not hold it.
const char* AfterTag(const char* line, const char* tag)
{
    const char* at = std::strstr(line, tag);
    return at ? at + std::strlen(tag) : nullptr;
}

/// Numbers separated by any non-digits; 0 once the text has ended.
class NumberReader
{
public:
    explicit NumberReader(const char* text) : m_p(text) {}
    long Next()
    {
        while (*m_p && !IsDigit(*m_p))
            ++m_p;
        const long value = AtoiLike(m_p);
        while (IsDigit(*m_p))
            ++m_p;
        return value;
    }

private:
    const char* m_p;
};

std::string Trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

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
    if (h > 23 || m > 59 || s > 59)
        return false;
    hours = static_cast<uint8_t>(h);
    minutes = static_cast<uint8_t>(m);
    seconds = static_cast<uint8_t>(s);
    return true;
}

long Signed8(long value)
{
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
    std::string items = Trimmed(rest);
    for (;;)
    {
        const size_t equals = items.find('=');
        if (equals == std::string::npos)
            break;
        const long k = AtoiLike(items.substr(0, equals).c_str());
        if (k == 0 || k > 7)
            break;
        const long v = AtoiLike(items.c_str() + equals + 1);
        if (v != 0 && v != 1)
            break;
        if (k > 0)
        {
            const uint16_t bit = static_cast<uint16_t>(1u << (k - 1));
            statusFlags = v == 1 ? static_cast<uint16_t>(statusFlags | bit) : static_cast<uint16_t>(statusFlags & ~bit);
        }
        // Past the "=" and the value digit.
        items.erase(0, std::min(items.size(), equals + 2));
        size_t first = 0;
        while (first < items.size() && IsSpace(items[first]))
            ++first;
        items.erase(0, first);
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
    measurementNumber = static_cast<uint16_t>(static_cast<unsigned long>(AtoiLike(rest)) & 0xFFFF);
    return true;
}

bool ParseCycleFileReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S505<");
    if (!rest)
        return false;
    cycleFileName = Trimmed(rest);
    return true;
}

bool ParseClockTimeReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S230<");
    if (!rest)
        return false;
    NumberReader numbers(rest);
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
    return std::to_string(weekday);
}

bool ParseClockDateReply(const char* line)
{
    const char* rest = AfterTag(line, "AT$S231<");
    NumberReader numbers(rest ? rest : line);
    const long y = numbers.Next(), m = numbers.Next(), d = numbers.Next(), w = numbers.Next();
    const long year = y <= 1979 ? 1980 : 1980 + Signed8(y - 1980);
    const long month = m > 0 ? Signed8(m) : 1;
    const long day = d > 0 ? Signed8(d) : 1;
    deviceDateText = Format("%04ld-%02ld-%02ld", year, month, day);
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
    const int weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    return "AT$S231=" + Format("%04ld-%02ld-%02ld", local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday) + "-" +
           std::to_string(weekday) + '\r';
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// ----------------------------------------------------------------------------
// period boxes
// ----------------------------------------------------------------------------

bool ParsePeriodBox(const std::string& text, int limit, int& value)
{
    const std::string number = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        negative = number[i++] == '-';
    if (i == number.size())
        return false;
    long magnitude = 0;
    for (; i < number.size(); ++i)
    {
        if (!IsDigit(number[i]))
            return false;
        magnitude = magnitude > 100000 ? magnitude : magnitude * 10 + (number[i] - '0');
    }
    const long v = negative ? -magnitude : magnitude;
    if (v < 0 || v > limit)
        return false;
    value = static_cast<int>(v);
    return true;
}
