/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementTable.h
// Purpose:     Compact grid table behind the measurement grid
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/grid.h>

#include "measure/RecordParser.h"

/// The measurement table: ten text columns, each cell a fixed slot of up to
/// FIELD_TEXT_MAX bytes. A full table of 65,535 rows takes about 13 MB, where the
/// grid's string table needs about 90 MB. A longer text (only a file can bring one)
/// is kept out of line, and its slot holds the index of that text.
///
/// Cell texts are the 8-bit bytes received from the logger. They are shown as
/// ISO-8859-1, so every byte maps to one character and back unchanged.
///
/// A cell's only attribute is its mark: one bit per cell, shown to the grid as a pure red
/// background through one shared attribute. wxGrid::SetCellBackgroundColour marks a cell
/// with red and unmarks it with any other colour; GetCellBackgroundColour reads red for a
/// marked cell. Marks move with their rows and survive Clear(). Other per-cell attributes
/// (fonts, text colours) are not kept; row and column attributes are the base class's.
class MeasurementTable : public wxGridTableBase
{
public:
    explicit MeasurementTable(int rows = 20);
    ~MeasurementTable() override;

    int GetNumberRows() wxOVERRIDE;
    int GetNumberCols() wxOVERRIDE;
    bool IsEmptyCell(int row, int col) wxOVERRIDE;
    wxString GetValue(int row, int col) wxOVERRIDE;
    /// Characters beyond U+00FF become '?'; any length is kept.
    void SetValue(int row, int col, const wxString& value) wxOVERRIDE;

    /// Empties every cell; the rows stay.
    void Clear() wxOVERRIDE;
    bool InsertRows(size_t pos = 0, size_t numRows = 1) wxOVERRIDE;
    bool AppendRows(size_t numRows = 1) wxOVERRIDE;
    bool DeleteRows(size_t pos = 0, size_t numRows = 1) wxOVERRIDE;

    wxString GetColLabelValue(int col) wxOVERRIDE;
    void SetColLabelValue(int col, const wxString& label) wxOVERRIDE;

    /// Stores length bytes, any length, without touching the view: the caller refreshes
    /// the grid.
    void SetCellBytes(int row, int col, const char* bytes, std::size_t length);
    /// The bytes of a cell; valid until the table is next changed.
    std::string_view GetCellBytes(int row, int col) const;

    /// The mark of a cell (shown as a pure red background).
    bool IsMarked(int row, int col) const
    {
        return row >= 0 && static_cast<std::size_t>(row) < m_marks.size() && col >= 0 && col < MEASUREMENT_COLUMNS &&
               (m_marks[row] >> col & 1u) != 0;
    }
    /// Sets or clears a mark without repainting; the grid's attribute cache is told.
    void SetMarked(int row, int col, bool marked);

    /// The mark as an attribute: the shared red one for Any on a marked cell; for Cell an
    /// attribute of its own that the caller may change, whose background colour decides
    /// the mark when the caller releases it (that is how SetCellBackgroundColour works).
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) wxOVERRIDE;
    /// Cells to colour without storing anything per cell (temperature alarms): asked with
    /// the text of each unmarked cell whenever the grid wants its attribute, so that new
    /// rules show at the next repaint. Null: none. Their text is bold as well, so that
    /// they are told from marked cells without their colours.
    using Highlight = bool (*)(std::string_view text);
    static void SetHighlight(Highlight highlight, const wxColour& colour);
    /// A red background marks the cell, anything else (or no attribute) unmarks it.
    void SetAttr(wxGridCellAttr* attr, int row, int col) wxOVERRIDE;

    /// Rows whose texts or marks changed: rows first..last, or every row (`all`) once
    /// rows were inserted or deleted or the table was cleared. Rows appended empty are
    /// no change.
    struct Changes
    {
        int first = INT_MAX;
        int last = -1;
        bool all = false;
        bool Any() const { return all || first <= last; }
    };
    /// The changes since the last call (at first: all rows); the chart keeps its copy of
    /// the readings up to date with them.
    Changes TakeChanges();
    /// Tells this table from every other one made during the run.
    std::uint64_t Serial() const { return m_serial; }

private:
    struct Cell
    {
        unsigned char length; // LONG_TEXT: text holds the index of an out-of-line text
        char text[FIELD_TEXT_MAX];
    };
    using Row = std::array<Cell, MEASUREMENT_COLUMNS>;
    static_assert(sizeof(Row) == MEASUREMENT_COLUMNS * (FIELD_TEXT_MAX + 1), "a cell is one 20-byte slot");
    static constexpr unsigned char LONG_TEXT = 0x7F;
    static_assert(FIELD_TEXT_MAX < LONG_TEXT, "a slot length never reads as the long-text mark");

    bool IsInside(int row, int col) const;
    static std::uint32_t LongIndex(const Cell& cell);
    void ReleaseLongText(Cell& cell);
    void ReleaseLongTexts(std::size_t first, std::size_t count);
    void Notify(int id, int first, int second = -1);

    std::vector<Row> m_rows;
    std::vector<std::string> m_longTexts; // out-of-line cell texts; freed slots are empty
    std::vector<std::uint32_t> m_freeLongTexts;
    /// Bit c of m_marks[r]: cell (r, c) is marked. Kept beside m_rows, row for row.
    std::vector<uint16_t> m_marks;
    static_assert(MEASUREMENT_COLUMNS <= 16, "a row's marks fit one word");
    wxGridCellAttrPtr m_markAttr; // the shared red background of every marked cell
    wxGridCellAttrPtr m_highlightAttr;
    Changes m_changes;
    std::uint64_t m_serial;
    void Changed(int row)
    {
        m_changes.first = std::min(m_changes.first, row);
        m_changes.last = std::max(m_changes.last, row);
    }
    std::vector<wxString> m_colLabels; // only the labels that were set, as wxGridStringTable
};

/// The compact table of grid, or nullptr when the grid uses another table.
MeasurementTable* MeasurementTableOf(wxGrid* grid);
