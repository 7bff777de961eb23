/////////////////////////////////////////////////////////////////////////////
// Name:        measure/RecordParser.cpp
// Purpose:     Finding measurement records in the text received from the logger
/////////////////////////////////////////////////////////////////////////////

#include "measure/RecordParser.h"

#include <algorithm>

#include "text/LoggerText.h"

namespace
{

// Keys are looked for inside the record only, so a key missing there is never taken from
// the record behind it.
void FillFields(std::string_view record, RecordScan& scan)
{
    constexpr std::size_t npos = std::string_view::npos;
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
    {
        const std::size_t at = record.find(RECORD_KEYS[col]);
        if (at == npos)
            continue;
        std::size_t end = record.size();
        if (col < LAST_MEASUREMENT_COLUMN)
        {
            const std::size_t next = record.find(RECORD_KEYS[col + 1], at);
            if (next == npos)
                continue;
            end = next - 1; // the separator before the next key is not part of the field
        }
        scan.fields[col] = FitCellText(TrimRight(record.substr(at, end - at)));
    }
}

} // namespace

std::string_view FitCellText(std::string_view field)
{
    if (field.size() <= static_cast<std::size_t>(FIELD_TEXT_MAX))
        return field;
    return TrimRight(field.substr(0, FIELD_TEXT_MAX));
}

RecordScan ScanMeasurementRecord(const char* text, std::size_t length)
{
    constexpr std::size_t npos = std::string_view::npos;
    RecordScan scan;

    const std::string_view received(text, length);
    const std::size_t nul = received.find('\0');
    const std::string_view live = received.substr(0, nul);

    std::size_t start = live.find(RECORD_KEYS[0]);
    const bool numbered = start != npos;
    if (start == npos)
        start = live.find(RECORD_KEYS[2]);
    const std::size_t t8 = start == npos ? npos : live.find(RECORD_KEYS[LAST_MEASUREMENT_COLUMN], start);
    // A record whose "T8=" is damaged ("T8 20.0C") would run on to the next record's: it
    // ends where the next record begins instead, with the fields it has.
    const std::size_t next = numbered && t8 != npos ? live.find(RECORD_KEYS[0], start + RECORD_KEYS[0].size()) : npos;
    if (next != npos && next < t8)
    {
        scan.complete = true;
        scan.consumed = next;
        FillFields(live.substr(start, next - start), scan);
        return scan;
    }
    // The "T8=" field ends at its "C", or at a line end that comes first: a reading
    // without its unit ("T8=brak") must not swallow the next record.
    const std::size_t close = t8 == npos ? npos : live.find_first_of("C\r\n", t8);
    if (close == npos)
    {
        // Nothing after a NUL can complete what stands before it, so that text would
        // only block the records behind it.
        if (nul != npos)
            scan.consumed = nul + 1;
        return scan;
    }

    scan.complete = true;
    scan.consumed = close + 1;

    // A closing line end is not part of the record.
    const std::size_t end = live[close] == 'C' ? close + 1 : close;
    FillFields(live.substr(start, end - start), scan);
    return scan;
}

std::optional<uint32_t> RecordNumber(std::string_view field)
{
    if (field.substr(0, RECORD_KEYS[0].size()) != RECORD_KEYS[0])
        return std::nullopt;
    const std::string_view digits = field.substr(RECORD_KEYS[0].size());
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::string_view PendingRecordStart(std::string_view text)
{
    for (const std::string_view key : {RECORD_KEYS[0], RECORD_KEYS[2]})
    {
        const std::size_t start = text.find(key);
        if (start != std::string_view::npos)
            return text.substr(start);
    }
    // A record whose first byte has come and whose second has not.
    for (const std::string_view key : {RECORD_KEYS[0], RECORD_KEYS[2]})
    {
        for (std::size_t n = std::min(key.size() - 1, text.size()); n > 0; --n)
        {
            if (text.substr(text.size() - n) == key.substr(0, n))
                return text.substr(text.size() - n);
        }
    }
    return {};
}
