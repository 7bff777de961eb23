/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartExport.h
// Purpose:     The chart as a picture (PNG file, clipboard) and the table as a
//              spreadsheet file (CSV)
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

class wxRadioBox;

/// Asks the size of the chart's picture and whether to save it or copy it. ShowModal
/// gives wxID_SAVE, wxID_COPY or wxID_CANCEL.
class ChartImageDialog : public wxDialog
{
public:
    /// panelWidth x panelHeight: the chart as it is on the screen.
    ChartImageDialog(wxWindow* parent, int panelWidth, int panelHeight);
    /// The chosen size.
    wxSize ImageSize() const;
    /// The size choice, named "size": 0 the panel's size, 1 1920 x 1080.
    wxRadioBox* SizeChoice() const { return m_size; }

private:
    wxRadioBox* m_size;
    wxSize m_panel;
};

/// Asks the decimal separator of the spreadsheet file. ShowModal gives wxID_OK or
/// wxID_CANCEL.
class CsvExportDialog : public wxDialog
{
public:
    explicit CsvExportDialog(wxWindow* parent);
    /// ',' (the default, as Polish spreadsheets read numbers) or '.'.
    char Decimal() const;
    /// The separator choice, named "decimal": 0 comma, 1 point.
    wxRadioBox* DecimalChoice() const { return m_decimal; }

private:
    wxRadioBox* m_decimal;
};

/// The spreadsheet file's text for every stored row, oldest first (StoredRowsInOrder):
/// CsvHeader, then AppendCsvLine for each row.
std::string MeasurementCsvText(char decimal);

/// The chart tool "obraz wykresu": asks the size, then saves the chart as a PNG file
/// (in `directory` to begin with) or copies it to the clipboard.
void SaveOrCopyChartImage(const wxString& directory);

/// The chart tool "eksport do arkusza": asks the decimal separator and a file name (in
/// `directory` to begin with) and writes the table there as CSV.
void ExportMeasurementCsv(const wxString& directory);
