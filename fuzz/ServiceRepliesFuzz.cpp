// Every reply parser of the command mode on any line from the serial line, the period
// box check on any text, and the display decoding of the logger's texts. A refused line stores nothing; a taken one leaves the device values
// within their ranges. The command texts the program builds, turned into the logger's reply
// form, read back as the values they were built from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>

#include "text/LoggerText.h"
#include "fuzz/FuzzCheck.h"
#include "service/ServiceReplies.h"

namespace
{
/// Every device value, to see what a parser changed.
auto Snapshot()
{
    return std::make_tuple(statusFlags, periodHours, periodMinutes, periodSeconds, cycleStartYear, cycleStartMonth,
                           cycleStartDay, cycleStartHour, cycleStartMinute, cycleStartSecond, measurementNumber,
                           cycleFileName, deviceTimeText, deviceDateText, deviceWeekdayText, deviceNumberValue,
                           versionValue);
}

/// "dd:dd:dd" where each part is an optional '-' and at least two digits.
bool IsClockText(const std::string& text)
{
    size_t i = 0;
    for (int part = 0; part < 3; ++part)
    {
        if (part > 0 && (i >= text.size() || text[i++] != ':'))
            return false;
        if (i < text.size() && text[i] == '-')
            ++i;
        const size_t digits = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i - digits < 1 || i - digits > 3)
            return false;
    }
    return i == text.size();
}

void CheckParsers(const char* line)
{
    using Parser = bool (*)(const char*);
    static const Parser parsers[] = {ParseStatusReply,    ParsePeriodReply,         ParseCycleStartDateReply,
                                     ParseCycleStartTimeReply, ParseMeasurementNumberReply, ParseCycleFileReply,
                                     ParseClockTimeReply, ParseClockDateReply,      ParseDeviceNumberReply,
                                     ParseVersionReply};
    for (const Parser parse : parsers)
    {
        const auto before = Snapshot();
        const uint16_t flagsBefore = statusFlags;
        if (!parse(line))
        {
            FUZZ_CHECK(Snapshot() == before);
            continue;
        }
        // Only the seven items of register 500 are ever changed.
        FUZZ_CHECK((statusFlags & 0xFF80u) == (flagsBefore & 0xFF80u));
    }
    FUZZ_CHECK(periodHours <= 23 && periodMinutes <= 59 && periodSeconds <= 59);
    FUZZ_CHECK(cycleStartHour <= 23 && cycleStartMinute <= 59 && cycleStartSecond <= 59);
    FUZZ_CHECK(cycleStartYear == 0 || (cycleStartYear >= 1980 && cycleStartYear <= 2107));
    FUZZ_CHECK(cycleStartMonth <= 12 && cycleStartDay <= 31);
    FUZZ_CHECK(cycleFileName.empty() || cycleFileName == " "
               || (!IsSpace(cycleFileName.front()) && !IsSpace(cycleFileName.back())));
    FUZZ_CHECK(deviceTimeText == " " || IsClockText(deviceTimeText));
    // "YYYY-MM-DD" with the year 1852..2107 and month and day -128..127 at most.
    FUZZ_CHECK(deviceDateText == " " || (deviceDateText.size() >= 10 && deviceDateText.size() <= 14));
    FUZZ_CHECK(!deviceWeekdayText.empty());
    // The texts taken as they stand end at the line's end.
    for (const std::string* text : {&deviceNumberValue, &versionValue})
        FUZZ_CHECK(*text == " " || text->size() <= std::strlen(line));
}

/// A command's text with its "WRITE=" head and CR replaced by the reply's tag.
std::string AsReply(const std::string& command, const char* tag)
{
    const size_t equals = command.find('=');
    FUZZ_CHECK(equals != std::string::npos && !command.empty() && command.back() == '\r');
    return tag + command.substr(equals + 1, command.size() - equals - 2);
}

void CheckRoundTrips(const uint8_t* data, size_t size)
{
    uint8_t b[8] = {};
    std::memcpy(b, data, std::min(size, sizeof b));

    const uint16_t flags = static_cast<uint16_t>(b[0] | b[1] << 8);
    const uint16_t high = static_cast<uint16_t>(statusFlags & 0xFF80u);
    const std::string statusCommand = StatusWriteCommand(flags);
    FUZZ_CHECK(statusCommand.size() == 36);
    FUZZ_CHECK(ParseStatusReply(AsReply(statusCommand, "AT$S500<").c_str()));
    FUZZ_CHECK(statusFlags == (high | (flags & 0x7Fu)));

    const unsigned h = b[2] % 24, m = b[3] % 60, s = b[4] % 60;
    FUZZ_CHECK(ParsePeriodReply(AsReply(PeriodWriteCommand(h, m, s), "AT$S501< ").c_str()));
    FUZZ_CHECK(periodHours == h && periodMinutes == m && periodSeconds == s);

    std::tm local{};
    local.tm_hour = static_cast<int>(h);
    local.tm_min = static_cast<int>(m);
    local.tm_sec = static_cast<int>(s);
    local.tm_year = 80 + b[5] % 128; // 1980..2107, the years the date reply shows as they are
    local.tm_mon = b[6] % 12;
    local.tm_mday = 1 + b[7] % 28;
    local.tm_wday = b[7] % 7;
    const std::string time = ClockTimeCommand(local);
    FUZZ_CHECK(ParseClockTimeReply(AsReply(time, "AT$S230< ").c_str()));
    FUZZ_CHECK(deviceTimeText == time.substr(8, 8));
    const std::string date = ClockDateCommand(local);
    FUZZ_CHECK(ParseClockDateReply(AsReply(date, "AT$S231< ").c_str()));
    FUZZ_CHECK(deviceDateText == date.substr(8, 10));
    FUZZ_CHECK(deviceWeekdayText == WeekdayName(local.tm_wday == 0 ? 7 : local.tm_wday));
}

/// What the control page shows of a logger text: valid UTF-8 always, the text itself when
/// it was UTF-8 already, every other byte one character.
void CheckDisplayText(const std::string& bytes)
{
    const std::string shown = DisplayTextUtf8(bytes);
    FUZZ_CHECK(IsValidUtf8(shown));
    FUZZ_CHECK(shown.size() >= bytes.size() && shown.size() <= 3 * bytes.size());
    if (IsValidUtf8(bytes))
        FUZZ_CHECK(shown == bytes);
}

void CheckPeriodBox(const std::string& text)
{
    for (const int limit : {23, 59})
    {
        int value = -1;
        if (!ParsePeriodBox(text, limit, value))
        {
            FUZZ_CHECK(value == -1);
            continue;
        }
        FUZZ_CHECK(value >= 0 && value <= limit);
        int again = -1;
        FUZZ_CHECK(ParsePeriodBox(std::to_string(value), limit, again) && again == value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A line reaches the parsers as a C string: it ends at its first NUL.
    const std::string line(reinterpret_cast<const char*>(data), size);
    ResetDeviceValues();
    CheckParsers(line.c_str());
    // Once more on top of what the line left, as in a conversation's later steps.
    CheckParsers(line.c_str());
    CheckRoundTrips(data, size);
    CheckPeriodBox(line);
    CheckDisplayText(line);
    return 0;
}
