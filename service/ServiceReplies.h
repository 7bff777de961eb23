/////////////////////////////////////////////////////////////////////////////
// Name:        service/ServiceReplies.h
// Purpose:     The logger's command-mode replies taken apart into device values,
//              and the command texts built from them; plain functions, no windows
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// ----------------------------------------------------------------------------
// device values (filled by the parsers, shown on the control page)
// ----------------------------------------------------------------------------

/// Status word of the logger; bits 0..6 are the items 1..7 of its status register.
extern uint16_t statusFlags;
extern uint8_t periodHours, periodMinutes, periodSeconds;
extern uint16_t cycleStartYear;
extern uint8_t cycleStartMonth, cycleStartDay;
extern uint8_t cycleStartHour, cycleStartMinute, cycleStartSecond;
extern uint16_t measurementNumber;
// Texts as the logger sent them (8-bit); the weekday names are UTF-8.
extern std::string cycleFileName;
extern std::string deviceTimeText;
extern std::string deviceDateText;
extern std::string deviceWeekdayText;
extern std::string deviceNumberValue;
extern std::string versionValue;

/// statusFlags bits as the program uses them.
enum : uint16_t
{
    STATUS_CYCLE_RUNS = 1u << 0,
    STATUS_TRM4810_MODE = 1u << 1,
    STATUS_REGISTRATION = 1u << 2,
    STATUS_BUTTON_ACTIVE = 1u << 3,
    STATUS_SD_WRITE_ERROR = 1u << 4,
    STATUS_THERMOMETER_ERROR = 1u << 5,
    STATUS_CYCLES_SKIPPED = 1u << 6,
};

/// Puts every device value back to its first value (numbers 0, texts one blank).
void ResetDeviceValues();

// ----------------------------------------------------------------------------
// reply parsers: true when the line was the expected reply and has been taken over,
// false when the step should go on waiting (nothing is stored then)
// ----------------------------------------------------------------------------
bool ParseStatusReply(const char* line);
bool ParsePeriodReply(const char* line);
bool ParseCycleStartDateReply(const char* line);
bool ParseCycleStartTimeReply(const char* line);
bool ParseMeasurementNumberReply(const char* line);
bool ParseCycleFileReply(const char* line);
bool ParseClockTimeReply(const char* line);
/// Reads the numbers from the line's start when the tag is missing; always true.
bool ParseClockDateReply(const char* line);
bool ParseDeviceNumberReply(const char* line);
bool ParseVersionReply(const char* line);

/// Polish weekday name (UTF-8) for 1 = Monday .. 7 = Sunday; any other number as itself.
std::string WeekdayName(long weekday);

// ----------------------------------------------------------------------------
// command texts (exact bytes, carriage return included)
// ----------------------------------------------------------------------------
/// "ATS500=" and the seven items " k=v", then CR: 36 bytes whatever the flags.
std::string StatusWriteCommand(uint16_t flags);
/// "ATS501=HH:MM:SS" CR.
std::string PeriodWriteCommand(unsigned hours, unsigned minutes, unsigned seconds);
/// "AT$S230=HH:MM:SS" CR of the given local time.
std::string ClockTimeCommand(const std::tm& local);
/// "AT$S231=YYYY-MM-DD-W" CR of the given local date; W is 1 for Monday .. 7 for Sunday.
std::string ClockDateCommand(const std::tm& local);
/// The PC's local time now.
std::tm LocalTimeNow();

// ----------------------------------------------------------------------------
// control page checks
// ----------------------------------------------------------------------------
/// A period box's text: white space trimmed, then a whole decimal number (an optional
/// sign and digits, nothing else) within 0..limit. False for anything else.
bool ParsePeriodBox(const std::string& text, int limit, int& value);
