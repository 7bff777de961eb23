/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementStream.h
// Purpose:     The logger's records stored into the program-wide measurement table
/////////////////////////////////////////////////////////////////////////////
#pragma once

// Records go straight into the bytes of measurementGrid's MeasurementTable: the grid must
// have that table.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

/// Rows of the measurement grid at start and after a clear.
constexpr int MEASUREMENT_GRID_ROWS = 20;

/// An empty table as at program start: no record stored, no wrap.
void ResetMeasurementState();

/// Records stored reach the grid's view (layout and repaint) at most this long after.
constexpr int MEASUREMENT_VIEW_BATCH_MS = 300;
/// Lays out and repaints the grid now with every row stored so far (also when its frame
/// goes).
void ReleaseMeasurementView();

/// Rows the stream fills before it starts again at row 0: MEASUREMENT_ROWS_MAX, or one
/// more than the rows of a loaded file that has as many or more, so that its rows keep
/// their order and the stream starts after them.
extern int32_t measurementRingRows;

/// Test seam: when set, sees the fields of every record stored into the table (stream,
/// import and file load alike), on the GUI thread. The program never sets it.
extern void (*measurementStoreHook)(const std::array<std::string_view, 10>& fields);

/// Stores the first complete record of text[0..length) into row measurementCount of
/// measurementGrid, appending a row first when the grid has no such row, and moves
/// measurementCount on (after row 65534 back to 0). Returns whether a complete record
/// was found. Used for one line at a time by the card import.
bool ParseMeasurementRecord(const char* text, int length);

/// The poll's entry: stores every complete record of text[0..length) in order, the
/// same way, and returns how many bytes were consumed. The caller keeps the bytes from
/// that offset on as the pending text of the next tick.
int StoreMeasurementRecords(const char* text, int length);

/// Sees the row of every record stored from the live stream (not of an import or a load),
/// once it is in the table; set by the frame for the recording. GUI thread.
extern void (*liveRecordStored)(int row);
/// ParseMeasurementRecord and StoreMeasurementRecords for records of the live stream: each
/// row stored is also handed to liveRecordStored.
bool StoreLiveRecord(const char* text, int length);
int StoreLiveRecords(const char* text, int length);
/// The number of the last record stored from the live stream, kept through clears, imports
/// and loads; nothing before the first, or when the last had no readable number.
std::optional<uint32_t> LastLiveRecordNumber();

/// Gives measurementGrid at least `rows` rows (at most MEASUREMENT_ROWS_MAX) in one step,
/// for a transfer that knows how many records it brings: appending a row per record
/// makes GTK lay out and repaint the whole window each time.
void ReserveMeasurementRows(int rows);
/// The rows that ReserveMeasurementRows made and no record filled go again (the grid keeps
/// its usual 20 rows at least).
void ReleaseReservedRows();

/// Empties every cell text; when rowsInUse > 20 deletes rowsInUse-20 rows from the top
/// (the cell colours move with their rows); measurementCount becomes 0.
void ClearMeasurementTable(int rowsInUse);
