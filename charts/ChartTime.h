/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartTime.h
// Purpose:     Times of day of the "Time:" cells, and the rows' places on a time axis
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Seconds in a day.
constexpr int DAY_SECONDS = 86400;

/// The time of day written after the first "Time:" in text, in seconds: blanks skipped,
/// then h:mm:ss or hh:mm:ss (hours below 24, minutes and seconds below 60); what follows
/// the seconds is of no account. Anything else has no time.
std::optional<int> ParseTimeOfDay(std::string_view text);

/// The same for the text just after the key.
std::optional<int> ParseTimeOfDayAfterKey(std::string_view rest);

/// "hh:mm:ss", or "hh:mm" without seconds, of a place on the time axis; whole days
/// beyond the first are left out (the clock reads the same every day).
std::string FormatTimeOfDay(double seconds, bool withSeconds = true);

/// The rows' places on the time axis, in seconds from midnight of the first row's day,
/// for their times of day in logger order (a negative number: no readable time). A time
/// earlier than the last readable one before it is taken as one on the next day. A row
/// without a time stands between its neighbours that have one, evenly spaced with the
/// other rows without a time there; rows before the first readable time stand at it,
/// rows after the last one at that. With no readable time at all every row stands at 0.
std::vector<double> TimeAxisPositions(const std::vector<int>& timesOfDay);
