/////////////////////////////////////////////////////////////////////////////
// Name:        import/ZakladkaImportu.cpp
// Purpose:     The import page: the card's files and the import of a range
/////////////////////////////////////////////////////////////////////////////

#include "import/ZakladkaImportu.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include "text/LoggerText.h"
#include "app/LoggerTextWx.h"
#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "import/TrybPolecen.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "measure/RecordParser.h"
#include "service/TrybSerwisowy.h"

int32_t fileCount = 0;
wxString selectedStartText;
wxString selectedEndText;
int32_t selectedCount = 0;
std::optional<int64_t> fileStartTime;
std::optional<int64_t> fileEndTime;
StampFields rangeStartStamp;
StampFields rangeEndStamp;
int32_t measurementInterval = 0;

namespace
{
/// Rows of fileGrid at creation; a refresh cuts the list back to them.
constexpr int FILE_GRID_ROWS = 8;

/// The buttons follow the link once the page check has enabled them.
bool gs_buttonsFollowLink = false;

// Idle-time update of the two buttons: off while a conversation runs, on again when it
// ends, and off until the next page check once the link has dropped.
void FollowLink(wxUpdateUIEvent& event)
{
    if (!gs_buttonsFollowLink)
        return;
    if (CurrentLinkState() == LINK_ONLINE)
    {
        event.Enable(true);
        return;
    }
    event.Enable(false);
    if (CurrentLinkState() != LINK_FILE && CurrentLinkState() != LINK_SERVICE)
    {
        // The link is gone: both stay off, whichever of them hears of it first.
        gs_buttonsFollowLink = false;
        for (wxButton* button : {importButton, refreshFilesButton})
            if (button)
                button->Enable(false);
    }
}

void WatchLink(wxWindow* button)
{
    button->SetExtraStyle(button->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    button->Unbind(wxEVT_UPDATE_UI, &FollowLink);
    button->Bind(wxEVT_UPDATE_UI, &FollowLink);
}

void LoadSequence(uint8_t send, uint8_t reply)
{
    TrybSerwisowy().HoldStartChecks();
    commandSequence[0] = send;
    commandSequence[1] = reply;
    commandSequence[2] = SEQUENCE_END;
    commandCursor = 0;
    TrybPolecen().RunFileSequence("");
}
} // namespace

void ResetImportPageState()
{
    fileCount = 0;
    selectedStartText.clear();
    selectedEndText.clear();
    selectedCount = 0;
    fileStartTime.reset();
    fileEndTime.reset();
    rangeStartStamp = StampFields();
    rangeEndStamp = StampFields();
    measurementInterval = 0;
    gs_buttonsFollowLink = false;
    ResetFileConversationState();
}

std::string BoxBytes(const wxTextCtrl* box)
{
    return box ? WxToLatin1(box->GetValue()) : std::string();
}

// ----------------------------------------------------------------------------
// ZakladkaImportu
// ----------------------------------------------------------------------------

void ZakladkaImportu::CheckImportPage()
{
    wxCHECK_RET(importButton && refreshFilesButton, "no import page");
    // A conversation under way (a transfer of this page among them) is no reason for a
    // box, and its end gives the buttons back by itself.
    if (CurrentLinkState() == LINK_SERVICE || CurrentLinkState() == LINK_FILE)
        return;
    const bool online = CurrentLinkState() == LINK_ONLINE;
    importButton->Enable(online);
    refreshFilesButton->Enable(online);
    gs_buttonsFollowLink = online;
    if (online)
    {
        WatchLink(importButton);
        WatchLink(refreshFilesButton);
    }
    else
        TellUser(MSG_TAB_INACTIVE);
}

void ZakladkaImportu::RefreshFileList()
{
    wxCHECK_RET(fileGrid, "no import page");
    // A press that raced the buttons' disabling: no conversation may start now.
    if (CurrentLinkState() != LINK_ONLINE)
        return;
    fileCount = 0;
    fileGrid->ClearGrid();
    if (fileGrid->GetNumberRows() > FILE_GRID_ROWS)
        fileGrid->DeleteRows(0, fileGrid->GetNumberRows() - FILE_GRID_ROWS);
    for (wxTextCtrl* box : {importFileText, importStartText, importEndText, fromNumberText, toNumberText})
        box->Clear();
    LoadSequence(FILE_SEND_LIST, FILE_LIST_REPLY);
}

void ZakladkaImportu::ParseFileEntry(const char* line)
{
    wxCHECK_RET(fileGrid && line, "no import page");
    const FileEntryParts parts = SplitFileEntry(line);
    if (fileGrid->GetNumberRows() <= fileCount)
        fileGrid->AppendRows(fileCount - fileGrid->GetNumberRows() + 1);
    fileGrid->SetCellValue(fileCount, 0, Latin1ToWx(parts.name));
    fileGrid->SetCellValue(fileCount, 1, Latin1ToWx(DisplayStamp(parts.start)));
    fileGrid->SetCellValue(fileCount, 2, Latin1ToWx(DisplayStamp(parts.end)));
    fileGrid->SetCellValue(fileCount, 3, Latin1ToWx(parts.count));
    fileGrid->SetCellValue(fileCount, 4, Latin1ToWx(parts.size));
    ++fileCount;
    if (fileCount >= fileGrid->GetNumberRows())
        fileGrid->AppendRows(1);
}

void ZakladkaImportu::SelectImportFile(int row)
{
    wxCHECK_RET(fileGrid, "no import page");
    if (row < 0 || row >= fileCount)
        return;
    fileGrid->SelectRow(row, false);
    importFileText->ChangeValue(fileGrid->GetCellValue(row, 0));

    selectedStartText = fileGrid->GetCellValue(row, 1);
    importStartText->ChangeValue(selectedStartText);
    rangeStartStamp = StampFromDisplayLoose(WxToLatin1(selectedStartText));

    selectedEndText = fileGrid->GetCellValue(row, 2);
    importEndText->ChangeValue(selectedEndText);
    rangeEndStamp = StampFromDisplayLoose(WxToLatin1(selectedEndText));

    const wxString count = fileGrid->GetCellValue(row, 3);
    selectedCount = AtoiLike(WxToLatin1(count));
    fromNumberText->ChangeValue("0");
    toNumberText->ChangeValue(count);

    fileStartTime = StampTime(rangeStartStamp);
    fileEndTime = StampTime(rangeEndStamp);
}

bool ZakladkaImportu::ParseImportRange()
{
    const std::optional<StampFields> start = StampFromDisplayStrict(BoxBytes(importStartText));
    if (!start)
        return false;
    rangeStartStamp = *start;
    const std::optional<StampFields> end = StampFromDisplayStrict(BoxBytes(importEndText));
    if (!end)
        return false;
    rangeEndStamp = *end;
    return true;
}

bool ZakladkaImportu::ComputeImportNumbers()
{
    const ImportNumbers numbers =
        ::ComputeImportNumbers(rangeStartStamp, rangeEndStamp, SelectedFile{fileStartTime, fileEndTime, selectedCount});
    measurementInterval = numbers.interval;
    if (!numbers.ok)
        return false;
    WriteNumber(fromNumberText, numbers.first);
    WriteNumber(toNumberText, numbers.last);
    return true;
}

void ZakladkaImportu::StartImport()
{
    wxCHECK_RET(measurementGrid && importStartText, "no import page");
    // A press that raced the buttons' disabling: no conversation may start now.
    if (CurrentLinkState() != LINK_ONLINE)
        return;
    if (ParseImportRange() && ComputeImportNumbers())
    {
        // Records that came in since the last notice belong to the table being replaced.
        ObslugaUART().PollMeasurementStream();
        ClearMeasurementTable(measurementGrid->GetNumberRows());
        // 0 and 1 both stand for the file's first measurement; 64 bits for a count near 2^31.
        const int64_t first = std::max<int64_t>(AtoiLike(BoxBytes(fromNumberText)), 1);
        const int64_t last = AtoiLike(BoxBytes(toNumberText));
        ReserveMeasurementRows(static_cast<int>(std::clamp<int64_t>(last - first + 1, 0, MEASUREMENT_ROWS_MAX)));
        LoadSequence(FILE_SEND_RETRY, FILE_RECORD_REPLY);
        return;
    }
    TellUser(MSG_BAD_PARAMETER);
    importStartText->ChangeValue(selectedStartText);
    importEndText->ChangeValue(selectedEndText);
}
