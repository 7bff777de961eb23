/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartCsv.h
// Purpose:     The measurement table as a spreadsheet file (CSV)
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "charts/ChartScale.h"
#include "measure/RecordParser.h"

/// The eight readings of a table row as the chart reads them: for each thermometer the
/// first cell (in column order) that holds its key; none when that cell is marked (bit c
/// of marks: the cell of column c), unreadable, or when no cell holds the key.
std::array<std::optional<float>, SENSOR_COUNT> RowReadings(const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells,
                                                           unsigned marks);

/// The first line: "N;Czas;T1;T2;T3;T4;T5;T6;T7;T8", CR LF.
std::string CsvHeader();

/// Appends the line of one table row, CR LF at its end: the text after "N:", the time
/// as hh:mm:ss (the text after "Time:" as it stands when it is no time), then the eight
/// readings of RowReadings as plain numbers with `decimal` as their decimal separator,
/// empty where there is none. Fields are separated by ";"; one that holds ";", a quote
/// or a line end is quoted. Cell bytes are ISO-8859-1 and written as UTF-8.
void AppendCsvLine(std::string& out, const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells, unsigned marks,
                   char decimal);

/// The shortest plain decimal (no exponent) that reads back as v, `decimal` as its point.
void AppendCsvNumber(std::string& out, float v, char decimal);
