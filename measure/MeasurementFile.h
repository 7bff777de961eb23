/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementFile.h
// Purpose:     The measurement text file: its text and its reader
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "measure/RecordParser.h"

/// Appends the file line of one table row: each cell text followed by ";", then CR LF.
void AppendMeasurementLine(std::string& out,
                           const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells);

/// The whole file text for rows 0..rowCount-1; cellText gives the bytes of one cell.
std::string BuildMeasurementFileText(int rowCount,
                                     const std::function<std::string_view(int row, int column)>& cellText);

/// Column of a file field: the first key of the record key table, in table order, that
/// occurs anywhere in the field; -1 when it holds none.
int MeasurementFieldColumn(std::string_view field);

/// Called for each field that names a column. row counts from 0 and moves on after
/// every "T8=" field and at every line end that follows a stored field; field is
/// trimmed at both ends.
using MeasurementFieldSink = std::function<void(int row, int column, std::string_view field)>;

/// Called after each field is split off: done bytes of total, both in the text up to its
/// first NUL.
using MeasurementProgressSink = std::function<void(std::size_t done, std::size_t total)>;

/// Reads file text: fields end at ";" or at a line end (CR or LF); text after the last
/// of these and from the first NUL on is ignored. Returns the number of rows completed
/// (by a "T8=" field or by a line end).
int ReadMeasurementText(std::string_view text, const MeasurementFieldSink& onField,
                        const MeasurementProgressSink& onProgress = {});

