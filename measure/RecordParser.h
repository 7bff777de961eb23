/////////////////////////////////////////////////////////////////////////////
// Name:        measure/RecordParser.h
// Purpose:     Finding measurement records in the text received from the logger
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// Longest cell text, key included.
constexpr int FIELD_TEXT_MAX = 19;

/// Columns of the measurement table, one for each record key.
constexpr int MEASUREMENT_COLUMNS = 10;

/// Column of the "T8=" field, the one that ends a record and a file row.
constexpr int LAST_MEASUREMENT_COLUMN = MEASUREMENT_COLUMNS - 1;

/// The stream fills rows 0..MEASUREMENT_ROWS_MAX-1, then starts again at row 0.
constexpr int32_t MEASUREMENT_ROWS_MAX = 65535;

/// The record key table, in column order.
inline constexpr std::array<std::string_view, MEASUREMENT_COLUMNS> RECORD_KEYS = {
    "N:", "Time:", "T1=", "T2=", "T3=", "T4=", "T5=", "T6=", "T7=", "T8="};

/// A right-trimmed field as a cell holds it: cut to FIELD_TEXT_MAX bytes, and trimmed
/// again (TrimRight) so that a cut never leaves white space at the end of a cell.
std::string_view FitCellText(std::string_view field);

/// Result of looking for the first record in a run of received bytes.
struct RecordScan
{
    /// A record with "T8=" closed by a "C" or by a line end (CR or LF) was found, or one
    /// whose "T8=" is damaged and which the next record's "N:" (before that record's
    /// "T8=") ends.
    bool complete = false;

    /// Bytes the caller may drop: through the record's "C" (or closing CR or LF), or up to
    /// the next record's "N:", when complete; through the first NUL when the text before
    /// it holds no complete record (such text can never complete); otherwise 0.
    std::size_t consumed = 0;

    /// The field texts of the record, views into the scanned bytes, right-trimmed and
    /// at most FIELD_TEXT_MAX long. An empty view is a cell the record leaves alone.
    std::array<std::string_view, MEASUREMENT_COLUMNS> fields{};
};

/// Finds the first complete record in text[0..length), which need not be terminated.
/// A NUL byte ends the text for every search.
RecordScan ScanMeasurementRecord(const char* text, std::size_t length);

/// The measurement number of a record's "N:" field as a cell holds it ("N:42" gives 42), or
/// nothing when the field is missing or holds anything but decimal digits after its key.
std::optional<uint32_t> RecordNumber(std::string_view field);

/// The start of a record still on the line in the text left after the complete records
/// were taken: from its "N:" (or "T1=" without one) to the end, or the end of the text
/// when it is the first bytes of such a key ("N", "T1"); empty when no record has begun.
std::string_view PendingRecordStart(std::string_view text);

/// Hands every complete record in text[0..length) to store, in order, and returns how
/// many bytes were consumed; the bytes from that offset on are the pending tail.
template <typename Store>
std::size_t ForEachMeasurementRecord(const char* text, std::size_t length, Store&& store)
{
    std::size_t offset = 0;
    while (offset < length)
    {
        const RecordScan scan = ScanMeasurementRecord(text + offset, length - offset);
        if (scan.consumed == 0)
            break;
        if (scan.complete)
            store(scan);
        offset += scan.consumed;
    }
    return offset;
}
