/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementTableFile.h
// Purpose:     The program-wide measurement table as a measurement text file: the
//              file read into the table, and the table's rows as the file's text
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>

#include <wx/string.h>

// The table is measurementGrid's MeasurementTable, which the grid must have.

/// Reads the whole file into text. A file that cannot be opened or read shows
/// "Błąd otwarcia pliku" and gives false.
bool ReadMeasurementFileBytes(const wxString& path, std::string& text);

/// Stores the rows of a measurement file's text into the table from row
/// measurementCount on, each field as it stands, moving progressGauge meanwhile.
void StoreMeasurementFileText(const std::string& text);

/// ReadMeasurementFileBytes, then StoreMeasurementFileText when it succeeded.
void ReadMeasurementFile(const wxString& path);

/// The rows of measurementGrid that hold records, oldest first: [firstBegin, firstEnd)
/// then [secondBegin, secondEnd). Before a wrap that is rows 0..measurementCount-1;
/// after one, rows measurementCount..(last row holding a record), then 0..measurementCount-1.
struct StoredRowSpans
{
    int firstBegin = 0, firstEnd = 0;
    int secondBegin = 0, secondEnd = 0;
    int Count() const { return (firstEnd - firstBegin) + (secondEnd - secondBegin); }
};
StoredRowSpans StoredRowsInOrder();

/// The measurement text file's bytes for the rows that hold records, oldest first
/// (StoredRowsInOrder).
std::string MeasurementFileText();
