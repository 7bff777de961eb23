/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementFileDialogs.cpp
// Purpose:     Saving and loading the measurement table through file dialogs
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementFileDialogs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "link/ObslugaUART.h"
#include "app/SafeFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"

namespace
{
const char FILE_FILTER[] = "format TXT (*.txt)|*.txt";
const char PROPOSED_NAME[] = "TRM4810_pomiary";

/// Writes the text to the chosen file; tells the user when that failed.
void WriteChosenFile(const wxString& path, const std::string& text)
{
    if (WriteFileReplacing(std::string(path.fn_str()), text))
        return;
    ShowModalBox(wxString::FromUTF8("Nie udało się zapisać pliku:\n") + path, wxString::FromUTF8("BŁĄD"),
                 wxOK | wxICON_ERROR);
}
} // namespace

wxString ChosenFilePath(const wxFileDialog& dialog)
{
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

void SaveMeasurementFile(const wxString& directory)
{
    if (measurementCount == 0)
    {
        ShowModalBox(wxString::FromUTF8("Brak danych do zapisu"), wxT("Informacja"), wxOK | wxICON_INFORMATION);
        return;
    }

    // The table must not change while its text is built and the dialogs are open;
    // records that arrive meanwhile wait in the driver.
    ObslugaUART uart;
    const bool linkUp = portOpen.load();
    if (linkUp)
    {
        Timery().StopPollTimer();
        uart.PauseReceiver();
    }

    const std::string text = MeasurementFileText();

    wxDirDialog dirDialog(textPage, wxString::FromUTF8("Wybór katalogu do zapisu\ndanych pliku z buforu"), directory);
    if (ShowModalDialog(dirDialog) == wxID_OK)
    {
        const wxString chosenDir = dirDialog.GetPath().empty() ? directory : dirDialog.GetPath();
        wxFileDialog fileDialog(textPage, wxString::FromUTF8("Zapis pomiarów w formacie pliku tekstowego na dysk"),
                                chosenDir, PROPOSED_NAME, FILE_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (ShowModalDialog(fileDialog) == wxID_OK)
        {
            wxFileName target(ChosenFilePath(fileDialog));
            if (!target.HasExt())
                target.SetExt("txt");
            savePath = target.GetPath();
            WriteChosenFile(target.GetFullPath(), text);
        }
    }

    if (linkUp)
    {
        // The ring keeps the partial record that was pending before the save, so the
        // record whose rest waits in the driver is not lost.
        if (portOpen.load() && pollTimer)
            pollTimer->Start(5, wxTIMER_CONTINUOUS);
        uart.ResumeReceiver();
    }
}

bool StopLinkForLoad()
{
    const int answer = ShowModalBox(
        wxString::FromUTF8("Odczyt pliku spowoduje przerwanie bieżących pomiarów\ni usunięcie dotychczasowych "
                           "wyników. Czy kontynuować?"),
        wxT("Pytanie"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (answer != wxYES)
        return false;

    Timery timers;
    timers.StopChartTimer();
    timers.StopPollTimer();
    // A conversation cut short here must not end in a "no response" box later.
    timers.StopReplyTimer();
    wxMilliSleep(100);
    ObslugaUART().StopReceiver();
    wxMilliSleep(400);
    linkState = LINK_NONE;
    if (deviceNumberText)
        deviceNumberText->Clear();
    if (versionText)
        versionText->Clear();
    return true;
}

void LoadMeasurementFile(const wxString& directory)
{
    wxFileDialog dialog(textPage, wxString::FromUTF8("Wybór pliku do odczytu"), directory, PROPOSED_NAME, FILE_FILTER,
                        wxFD_OPEN);
    // A cancelled load keeps the table: it is cleared only once a file was chosen.
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    const wxString path = ChosenFilePath(dialog);
    ClearMeasurementTable(measurementCount);
    savePath = wxFileName(path).GetPath();
    ReadMeasurementFile(path);
}
