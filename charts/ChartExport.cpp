/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartExport.cpp
// Purpose:     The chart as a picture (PNG file, clipboard) and the table as a
//              spreadsheet file (CSV)
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartExport.h"

#include <array>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "app/ChosenFile.h"
#include "app/ProceduryOgolne.h"
#include "text/SafeFile.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartCsv.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"
#include "measure/MeasurementTable.h"

namespace
{

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

void AddButtons(wxDialog* dialog, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons)
{
    // The row of buttons is laid out right-aligned under the dialog's content. wxID_OK and
    // wxID_CANCEL need no handler of their own, because a wxDialog already ends its modal loop
    // with those ids.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& button_ : buttons)
    {
        const int id = button_.first;
        const char* label = button_.second;
        auto* button = new wxButton(dialog, id, Utf8(label));
        row->Add(button, 0, wxALL, 5);
        // Buttons other than OK and Cancel end the dialog with their own id.
        if (id != wxID_OK && id != wxID_CANCEL)
            button->Bind(wxEVT_BUTTON, [dialog, id](wxCommandEvent&) { dialog->EndModal(id); });
    }
    sizer->Add(row, 0, wxALIGN_RIGHT | wxALL, 5);
}

/// The folder asked before replacing the name it returned; a name that got its
/// extension only now is asked about here.
bool MayReplace(const wxFileName& target)
{
    // When no file has that name there is nothing to ask, so the save may go ahead.
    if (!target.Exists())
        return true;
    // wxNO_DEFAULT makes Enter keep the existing file. Only an explicit wxYES allows it to be
    // replaced.
    return ShowModalBox(Utf8("Plik ") + target.GetFullPath() + Utf8(" już istnieje.\nCzy zastąpić go?"),
                        wxT("Pytanie"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
}

/// A path from a save dialog, with `extension` when the name has none; empty when the
/// user cancelled or would not replace a file.
wxString AskSavePath(const wxString& title, const wxString& directory, const wxString& name, const wxString& filter,
                     const wxString& extension)
{
    // wxFD_OVERWRITE_PROMPT only checks the name as the user typed it. If "pomiary" was typed, the
    // dialog checks "pomiary", but the file written is "pomiary.csv", which MayReplace checks
    // below.
    wxFileDialog dialog(chartPanel ? chartPanel->GetParent() : nullptr, title, directory, name, filter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ShowModalDialog(dialog) != wxID_OK)
        return wxString();
    wxFileName target(ChosenFilePath(dialog));
    // The extension is added only to a name that has none. A typed "wykres.jpg" keeps its own
    // extension and is not asked about twice.
    const bool extended = !target.HasExt();
    if (extended)
        target.SetExt(extension);
    if (extended && !MayReplace(target))
        return wxString();
    return target.GetFullPath();
}

void WriteOrTell(const wxString& path, std::string_view bytes)
{
    // The folder is remembered before the write, so it is kept whether or not the write succeeds.
    savePath = wxFileName(path).GetPath();
    // fn_str gives the path in the file system's encoding. A false result from the write is the
    // only failure reported, through the box below.
    if (WriteFileReplacing(std::string(path.fn_str()), bytes))
        return;
    ShowModalBox(Utf8("Nie udało się zapisać pliku:\n") + path, Utf8("BŁĄD!"), wxOK | wxICON_ERROR);
}

void TellNoData()
{
    ShowModalBox(Utf8("Brak danych do zapisu"), wxT("Informacja"), wxOK | wxICON_INFORMATION);
}

} // namespace

// ----------------------------------------------------------------------------
// dialogs
// ----------------------------------------------------------------------------

ChartImageDialog::ChartImageDialog(wxWindow* parent, int panelWidth, int panelHeight)
    : wxDialog(parent, wxID_ANY, Utf8("Obraz wykresu")), m_panel(panelWidth, panelHeight)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The order of the choices matters: index 0 is the panel's size and index 1 is the wide size,
    // and ImageSize relies on exactly these positions.
    const wxString choices[] = {
        wxString::Format(Utf8("jak na ekranie (%d × %d)"), panelWidth, panelHeight),
        wxString::Format(Utf8("%d × %d"), CHART_IMAGE_WIDE_WIDTH, CHART_IMAGE_WIDE_HEIGHT)};
    m_size = new wxRadioBox(this, wxID_ANY, Utf8("rozmiar obrazu"), wxDefaultPosition, wxDefaultSize, 2, choices, 1,
                            wxRA_SPECIFY_COLS, wxDefaultValidator, wxT("size"));
    sizer->Add(m_size, 0, wxEXPAND | wxALL, 10);
    // Save and copy end the dialog with wxID_SAVE and wxID_COPY through AddButtons' handler.
    // Cancel ends it with wxID_CANCEL.
    AddButtons(this, sizer,
               {{wxID_SAVE, "zapisz jako PNG…"}, {wxID_COPY, "kopiuj do schowka"}, {wxID_CANCEL, "anuluj"}});
    SetSizerAndFit(sizer);
    CentreOnParent();
}

wxSize ChartImageDialog::ImageSize() const
{
    // Any selection other than 1 gives the panel size that was passed to the constructor. That
    // size is not read again from the screen.
    if (m_size->GetSelection() == 1)
        return wxSize(CHART_IMAGE_WIDE_WIDTH, CHART_IMAGE_WIDE_HEIGHT);
    return m_panel;
}

CsvExportDialog::CsvExportDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, Utf8("Eksport do arkusza (CSV)"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Index 0 is the comma and index 1 the point; Decimal maps the selection in this order.
    const wxString choices[] = {Utf8("przecinek (21,5)"), Utf8("kropka (21.5)")};
    m_decimal = new wxRadioBox(this, wxID_ANY, Utf8("separator dziesiętny"), wxDefaultPosition, wxDefaultSize, 2,
                               choices, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, wxT("decimal"));
    sizer->Add(m_decimal, 0, wxEXPAND | wxALL, 10);
    AddButtons(this, sizer, {{wxID_OK, "dalej…"}, {wxID_CANCEL, "anuluj"}});
    SetSizerAndFit(sizer);
    CentreOnParent();
}

char CsvExportDialog::Decimal() const
{
    // The comma is returned for every selection other than 1.
    return m_decimal->GetSelection() == 1 ? '.' : ',';
}

// ----------------------------------------------------------------------------
// CSV
// ----------------------------------------------------------------------------

std::string MeasurementCsvText(char decimal)
{
    // The header is always written, so with no grid the text is just that one line.
    std::string text = CsvHeader();
    if (!measurementGrid)
        return text;
    // The stored rows come oldest first, in at most two stretches of grid rows. There are two when
    // the ring has wrapped; they are written first stretch, then second.
    const StoredRowSpans spans = StoredRowsInOrder();
    // When the grid has no MeasurementTable, the cells are read through the grid's own text and
    // colours instead.
    MeasurementTable* table = MeasurementTableOf(measurementGrid);
    // Columns beyond MEASUREMENT_COLUMNS are ignored, so the cells array and the mark bits never
    // overflow. Columns the grid lacks stay as empty views and unmarked.
    const int columns = std::min(measurementGrid->GetNumberCols(), static_cast<int>(MEASUREMENT_COLUMNS));
    // The reserve assumes about 80 bytes per line; it only avoids repeated growth.
    text.reserve(text.size() + static_cast<std::size_t>(spans.Count()) * 80);
    // scratch lives outside the lambda so the string_views in cells still point at live text when
    // AppendCsvLine reads them. Each column's string is reused from row to row.
    std::array<std::string, MEASUREMENT_COLUMNS> scratch;
    auto line = [&](int row) {
        std::array<std::string_view, MEASUREMENT_COLUMNS> cells{};
        unsigned marks = 0;
        for (int col = 0; col < columns; ++col)
        {
            if (table)
            {
                cells[col] = table->GetCellBytes(row, col);
                marks |= table->IsMarked(row, col) ? 1u << col : 0u;
            }
            else
            {
                // Grid text is turned into one byte per character, as AppendCsvLine expects
                // ISO-8859-1. For example, '°' (U+00B0) becomes byte 0xB0, while 'ł' (U+0142) lies
                // above 0xFF and becomes '?'.
                scratch[col].clear();
                for (const wxUniChar ch : measurementGrid->GetCellValue(row, col))
                    scratch[col].push_back(ch.GetValue() <= 0xFF ? static_cast<char>(ch.GetValue()) : '?');
                cells[col] = scratch[col];
                // On the fallback path, a cell with a red background counts as a marked cell.
                marks |= measurementGrid->GetCellBackgroundColour(row, col) == *wxRED ? 1u << col : 0u;
            }
        }
        AppendCsvLine(text, cells, marks, decimal);
    };
    for (int row = spans.firstBegin; row < spans.firstEnd; ++row)
        line(row);
    for (int row = spans.secondBegin; row < spans.secondEnd; ++row)
        line(row);
    return text;
}

void ExportMeasurementCsv(const wxString& directory)
{
    // With no stored rows the user is told so, and no dialog is shown.
    if (StoredRowsInOrder().Count() == 0)
    {
        TellNoData();
        return;
    }
    CsvExportDialog decimalDialog(chartPanel ? chartPanel->GetParent() : nullptr);
    if (ShowModalDialog(decimalDialog) != wxID_OK)
        return;
    // The rows as they are once the separator is chosen; records go on arriving meanwhile.
    const std::string text = MeasurementCsvText(decimalDialog.Decimal());
    // An empty path means the user cancelled or refused to replace an existing file, so nothing is
    // written.
    const wxString path = AskSavePath(Utf8("Eksport pomiarów do pliku CSV (arkusz kalkulacyjny)"), directory,
                                      wxT("TRM4810_pomiary.csv"), Utf8("arkusz CSV (*.csv)|*.csv"), wxT("csv"));
    if (!path.empty())
        WriteOrTell(path, text);
}

// ----------------------------------------------------------------------------
// picture
// ----------------------------------------------------------------------------

void SaveOrCopyChartImage(const wxString& directory)
{
    if (!chartPanel)
        return;
    // The client size can be zero, for example while the panel is hidden. Raising it to 1 keeps
    // the test render at a real size.
    const wxSize panel = chartPanel->GetClientSize();
    // Nothing to show (no reading) is nothing to save: the same test as the drawing's.
    if (!Wykresy().RenderChartImage(std::max(panel.x, 1), std::max(panel.y, 1)).IsOk())
    {
        ShowModalBox(Utf8("Brak pomiarów na wykresie: nie ma czego zapisać"), wxT("Informacja"),
                     wxOK | wxICON_INFORMATION);
        return;
    }
    ChartImageDialog dialog(chartPanel->GetParent(), panel.x, panel.y);
    const int action = ShowModalDialog(dialog);
    // Any result other than save or copy, such as cancel, ends the tool.
    if (action != wxID_SAVE && action != wxID_COPY)
        return;
    const wxSize size = dialog.ImageSize();
    if (action == wxID_COPY)
    {
        // The image is rendered at the chosen size only now, after the dialog has closed.
        const wxImage image = Wykresy().RenderChartImage(size.x, size.y);
        bool copied = false;
        // Opening the clipboard may fail. The clipboard takes ownership of the data object, and it
        // is closed again whenever it was opened.
        if (image.IsOk() && wxTheClipboard->Open())
        {
            copied = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
            wxTheClipboard->Close();
        }
        // A failed render, a failed open or a failed SetData all lead to the same single message.
        if (!copied)
            ShowModalBox(Utf8("Nie udało się skopiować wykresu do schowka"), Utf8("BŁĄD!"), wxOK | wxICON_ERROR);
        return;
    }
    const wxString path = AskSavePath(Utf8("Zapis wykresu jako obrazu PNG"), directory, wxT("TRM4810_wykres.png"),
                                      Utf8("obraz PNG (*.png)|*.png"), wxT("png"));
    if (path.empty())
        return;
    // Drawn once the name is known: the chart as it is at that moment.
    const wxImage image = Wykresy().RenderChartImage(size.x, size.y);
    // The PNG is encoded into memory first. A failed encoding therefore returns before any file is
    // touched, leaving an existing file intact.
    wxMemoryOutputStream png;
    bool encoded = false;
    {
        // wxLogNull silences wx's own error logging during SaveFile, so the box below is the only
        // message the user sees.
        wxLogNull quiet;
        encoded = image.IsOk() && image.SaveFile(png, wxBITMAP_TYPE_PNG);
    }
    if (!encoded)
    {
        ShowModalBox(Utf8("Nie udało się zapisać pliku:\n") + path, Utf8("BŁĄD!"), wxOK | wxICON_ERROR);
        return;
    }
    // The stream's bytes are copied into a string so the image goes through the same write path as
    // the CSV export.
    std::string bytes(static_cast<std::size_t>(png.GetLength()), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    WriteOrTell(path, bytes);
}
