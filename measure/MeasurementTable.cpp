/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementTable.cpp
// Purpose:     Compact grid table behind the measurement grid
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementTable.h"

#include <algorithm>
#include <cstring>

#include "app/LoggerTextWx.h"

namespace
{

/// Handed out for changes to one cell's attribute: when the last reference goes, its
/// background colour becomes the cell's mark.
class MarkEditAttr : public wxGridCellAttr
{
public:
    // A marked cell starts out red, so that a caller reading its background colour sees red.
    MarkEditAttr(MeasurementTable* table, int row, int col, bool marked) : m_table(table), m_row(row), m_col(col)
    {
        if (marked)
            SetBackgroundColour(*wxRED);
    }

protected:
    // wxGridCellAttr is reference counted, and this runs when the last DecRef drops it. Only a
    // pure red background marks the cell; any other colour, or none, unmarks it. The table must
    // outlive the attribute.
    ~MarkEditAttr() override
    {
        m_table->SetMarked(m_row, m_col, HasBackgroundColour() && GetBackgroundColour() == *wxRED);
    }

private:
    MeasurementTable* m_table;
    int m_row;
    int m_col;
};

} // namespace

// A negative row count gives an empty table. The serial comes from a counter shared by every table
// of the run.
MeasurementTable::MeasurementTable(int rows)
    : m_rows(static_cast<std::size_t>(std::max(rows, 0)), Row{}),
      m_marks(m_rows.size(), 0),
      m_markAttr(new wxGridCellAttr)
{
    static std::uint64_t tablesMade = 0;
    m_serial = ++tablesMade;
    // This makes the first TakeChanges report every row.
    m_changes.all = true;
    m_markAttr->SetBackgroundColour(*wxRED);
}

MeasurementTable::Changes MeasurementTable::TakeChanges()
{
    // The stored changes are reset to none: first INT_MAX and last -1, which makes Any false.
    const Changes changes = m_changes;
    m_changes = Changes();
    return changes;
}

MeasurementTable::~MeasurementTable() = default;

int MeasurementTable::GetNumberRows()
{
    return static_cast<int>(m_rows.size());
}

int MeasurementTable::GetNumberCols()
{
    return MEASUREMENT_COLUMNS;
}

bool MeasurementTable::IsInside(int row, int col) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() && col >= 0 &&
           col < MEASUREMENT_COLUMNS;
}

// ----------------------------------------------------------------------------
// cell values
// ----------------------------------------------------------------------------

bool MeasurementTable::IsEmptyCell(int row, int col)
{
    // A cell outside the table reads as empty rather than failing.
    return !IsInside(row, col) || m_rows[row][col].length == 0;
}

wxString MeasurementTable::GetValue(int row, int col)
{
    // Each byte maps to one character, so any stored byte survives the round trip through
    // SetValue.
    return Latin1ToWx(GetCellBytes(row, col));
}

void MeasurementTable::SetValue(int row, int col, const wxString& value)
{
    const std::string bytes = WxToLatin1(value);
    SetCellBytes(row, col, bytes.data(), bytes.size());
}

std::uint32_t MeasurementTable::LongIndex(const Cell& cell)
{
    std::uint32_t index;
    // The index is copied byte by byte because the slot follows a one-byte length and may not be
    // aligned for a uint32_t.
    std::memcpy(&index, cell.text, sizeof index);
    return index;
}

void MeasurementTable::ReleaseLongText(Cell& cell)
{
    if (cell.length != LONG_TEXT)
        return;
    const std::uint32_t index = LongIndex(cell);
    // Swapping with an empty string frees the text's capacity. The index then goes on the free
    // list for reuse.
    std::string().swap(m_longTexts[index]);
    m_freeLongTexts.push_back(index);
    cell.length = 0;
}

void MeasurementTable::ReleaseLongTexts(std::size_t first, std::size_t count)
{
    // When every out-of-line slot is on the free list, no cell can have the LONG_TEXT length, so
    // there is nothing to scan.
    if (m_longTexts.size() == m_freeLongTexts.size())
        return; // none in use: the common case costs nothing
    for (std::size_t row = first; row < first + count; ++row)
        for (Cell& cell : m_rows[row])
            ReleaseLongText(cell);
}

void MeasurementTable::SetCellBytes(int row, int col, const char* bytes, std::size_t length)
{
    wxCHECK_RET(IsInside(row, col), "measurement cell out of range");
    // The row counts as changed even when the bytes written are the same as before.
    Changed(row);
    Cell& cell = m_rows[row][col];
    if (length <= sizeof cell.text)
    {
        // A long text is released before its index bytes in the slot are overwritten; otherwise
        // its string would never be freed.
        ReleaseLongText(cell);
        std::memcpy(cell.text, bytes, length);
        cell.length = static_cast<unsigned char>(length);
        return;
    }
    // A cell that already holds a long text reuses its own string.
    if (cell.length == LONG_TEXT)
    {
        m_longTexts[LongIndex(cell)].assign(bytes, length);
        return;
    }
    std::uint32_t index;
    // The most recently freed index is taken first; without one a new string is appended.
    if (!m_freeLongTexts.empty())
    {
        index = m_freeLongTexts.back();
        m_freeLongTexts.pop_back();
        m_longTexts[index].assign(bytes, length);
    }
    else
    {
        index = static_cast<std::uint32_t>(m_longTexts.size());
        m_longTexts.emplace_back(bytes, length);
    }
    std::memcpy(cell.text, &index, sizeof index);
    cell.length = LONG_TEXT;
}

std::string_view MeasurementTable::GetCellBytes(int row, int col) const
{
    wxCHECK_MSG(IsInside(row, col), std::string_view(), "measurement cell out of range");
    const Cell& cell = m_rows[row][col];
    // The view points into m_longTexts or into the cell itself. Any change to the table can
    // invalidate it.
    if (cell.length == LONG_TEXT)
        return m_longTexts[LongIndex(cell)];
    return std::string_view(cell.text, cell.length);
}

// ----------------------------------------------------------------------------
// marks
// ----------------------------------------------------------------------------

void MeasurementTable::SetMarked(int row, int col, bool marked)
{
    wxCHECK_RET(IsInside(row, col), "measurement cell out of range");
    // Example: column 3 gives the bit 0x0008. Columns stay below 16 by the static_assert.
    const uint16_t bit = static_cast<uint16_t>(1u << col);
    const uint16_t old = m_marks[row];
    m_marks[row] = marked ? static_cast<uint16_t>(old | bit) : static_cast<uint16_t>(old & ~bit);
    // Only a real change counts, so setting an unchanged mark does not dirty the row.
    if (m_marks[row] != old)
        Changed(row);
    // The grid caches the attribute it last looked up; that one may now be wrong.
    if (m_marks[row] != old && GetView())
        GetView()->RefreshAttr(row, col);
}

namespace
{
// Shared by every table: one rule and one colour for the whole program.
MeasurementTable::Highlight gs_highlight = nullptr;
wxColour gs_highlightColour;
} // namespace

void MeasurementTable::SetHighlight(Highlight highlight, const wxColour& colour)
{
    gs_highlight = highlight;
    gs_highlightColour = colour;
}

wxGridCellAttr* MeasurementTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind)
{
    if (!IsInside(row, col))
        return wxGridTableBase::GetAttr(row, col, kind);
    const bool marked = IsMarked(row, col);
    switch (kind)
    {
    case wxGridCellAttr::Cell:
        // Each call makes a fresh attribute, and the caller holds its only reference. Its
        // destruction writes the mark back.
        return new MarkEditAttr(this, row, col, marked);
    case wxGridCellAttr::Any:
    {
        // A row or column attribute set through the base class takes precedence over the
        // highlight.
        wxGridCellAttr* attr = wxGridTableBase::GetAttr(row, col, kind);
        if (!marked && !attr && gs_highlight && gs_highlight(GetCellBytes(row, col)))
        {
            // The cached attribute is rebuilt when the colour has changed, or when it was made
            // without a view and so has no bold font yet.
            if (!m_highlightAttr || m_highlightAttr->GetBackgroundColour() != gs_highlightColour ||
                (!m_highlightAttr->HasFont() && GetView()))
            {
                m_highlightAttr = wxGridCellAttrPtr(new wxGridCellAttr);
                m_highlightAttr->SetBackgroundColour(gs_highlightColour);
                if (GetView())
                    m_highlightAttr->SetFont(GetView()->GetDefaultCellFont().Bold());
            }
            // The grid DecRefs what it receives, so the cached attribute gets one reference added
            // for it.
            m_highlightAttr->IncRef();
            return m_highlightAttr.get();
        }
        if (!marked)
            return attr;
        if (!attr)
        {
            // Every marked cell without another attribute shares this one red attribute, with a
            // reference added for the caller.
            m_markAttr->IncRef();
            return m_markAttr.get();
        }
        // A row or column attribute as well (the program sets none): red over it.
        wxGridCellAttr* merged = attr->Clone();
        // The clone carries its own reference. The base attribute's reference, received from the
        // base GetAttr, is dropped.
        attr->DecRef();
        merged->SetBackgroundColour(*wxRED);
        return merged;
    }
    default:
        return wxGridTableBase::GetAttr(row, col, kind);
    }
}

void MeasurementTable::SetAttr(wxGridCellAttr* attr, int row, int col)
{
    // The table takes over the caller's reference and keeps only the mark: red marks the cell,
    // anything else or null unmarks it.
    const bool marked = attr && attr->HasBackgroundColour() && attr->GetBackgroundColour() == *wxRED;
    if (attr)
        attr->DecRef();
    if (IsInside(row, col))
        SetMarked(row, col, marked);
}

// ----------------------------------------------------------------------------
// rows; the messages are the ones wxGridStringTable sends
// ----------------------------------------------------------------------------

void MeasurementTable::Notify(int id, int first, int second)
{
    // Without a view there is no grid to tell.
    if (!GetView())
        return;
    wxGridTableMessage msg(this, id, first, second);
    GetView()->ProcessTableMessage(msg);
}

void MeasurementTable::Clear()
{
    // Long-text cells are zeroed too, so no cell still points into m_longTexts once it is emptied
    // below. Marks are kept.
    for (Row& row : m_rows)
        for (Cell& cell : row)
            cell.length = 0;
    m_changes.all = true;
    m_longTexts.clear();
    m_freeLongTexts.clear();
}

bool MeasurementTable::InsertRows(size_t pos, size_t numRows)
{
    // A position at or past the end appends instead. Appended rows report no change.
    if (pos >= m_rows.size())
        return AppendRows(numRows);
    m_rows.insert(m_rows.begin() + pos, numRows, Row{});
    // Marks are inserted at the same position so that they stay row for row with m_rows.
    m_marks.insert(m_marks.begin() + pos, numRows, 0);
    m_changes.all = true;
    Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

bool MeasurementTable::AppendRows(size_t numRows)
{
    // No Changed call here, because empty appended rows count as no change. The message carries
    // the count as its first argument, as wxGridStringTable sends it.
    m_rows.resize(m_rows.size() + numRows, Row{});
    m_marks.resize(m_rows.size(), 0);
    Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows));
    return true;
}

bool MeasurementTable::DeleteRows(size_t pos, size_t numRows)
{
    const std::size_t rows = m_rows.size();
    if (pos >= rows)
    {
        wxFAIL_MSG(wxString::Format("Called MeasurementTable::DeleteRows(pos=%zu, N=%zu)\n"
                                    "Pos value is invalid for present table with %zu rows",
                                    pos, numRows, rows));
        return false;
    }
    // Example: 30 rows, pos 25 and numRows 10 delete only 5 rows.
    numRows = std::min(numRows, rows - pos);
    // Long texts are released before their rows are erased, so that their slots return to the free
    // list.
    ReleaseLongTexts(pos, numRows);
    m_rows.erase(m_rows.begin() + pos, m_rows.begin() + pos + numRows);
    m_marks.erase(m_marks.begin() + pos, m_marks.begin() + pos + numRows);
    m_changes.all = true;
    Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

// ----------------------------------------------------------------------------
// labels
// ----------------------------------------------------------------------------

wxString MeasurementTable::GetColLabelValue(int col)
{
    if (col < 0 || static_cast<std::size_t>(col) >= m_colLabels.size())
        return wxGridTableBase::GetColLabelValue(col);
    return m_colLabels[col];
}

void MeasurementTable::SetColLabelValue(int col, const wxString& label)
{
    if (col < 0 || col >= MEASUREMENT_COLUMNS)
        return;
    // Earlier columns are filled with their default labels so that the vector index stays equal to
    // the column.
    while (m_colLabels.size() <= static_cast<std::size_t>(col))
        m_colLabels.push_back(wxGridTableBase::GetColLabelValue(static_cast<int>(m_colLabels.size())));
    m_colLabels[col] = label;
}

MeasurementTable* MeasurementTableOf(wxGrid* grid)
{
    // Returns null for a null grid, or for a grid whose table is of another type.
    return grid ? dynamic_cast<MeasurementTable*>(grid->GetTable()) : nullptr;
}
