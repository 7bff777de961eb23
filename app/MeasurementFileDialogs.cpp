/////////////////////////////////////////////////////////////////////////////
// Name:        app/MeasurementFileDialogs.cpp
// Purpose:     Saving and loading the measurement table through file dialogs
/////////////////////////////////////////////////////////////////////////////

#include "app/MeasurementFileDialogs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/ChosenFile.h"
#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "link/ObslugaUART.h"
#include "text/SafeFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"

namespace
{
const char FILE_FILTER[] = "format TXT (*.txt)|*.txt";
const char PROPOSED_NAME[] = "TRM4810_pomiary";

/// Writes the text to the chosen file; tells the user when that failed.
void WriteChosenFile(const wxString& path, const std::string& text)
{
    if (WriteFileReplacing(std::string(path.fn_str()), text))
        return;
    ShowModalBox(wxString::FromUTF8("Nie udało się zapisać pliku:\n") + path, wxString::FromUTF8("BŁĄD!"),
                 wxOK | wxICON_ERROR);
}

/// The dialog asked before replacing the name it returned; a name that got ".txt"
/// only now is asked about here.
bool MayReplace(const wxFileName& target)
{
    if (!target.Exists())
        return true;
    return ShowModalBox(wxString::FromUTF8("Plik ") + target.GetFullPath() +
                            wxString::FromUTF8(" już istnieje.\nCzy zastąpić go?"),
                        wxT("Pytanie"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
}
} // namespace

void SaveMeasurementFile(const wxString& directory)
{
    // The text is taken at the click. Then the link goes on while the dialogs are open
    // (their modal loop runs it), so no record waits for the user and a conversation's
    // reply still reaches its dispatcher.
    const std::string text = MeasurementFileText();
    if (text.empty())
    {
        ShowModalBox(wxString::FromUTF8("Brak danych do zapisu"), wxT("Informacja"), wxOK | wxICON_INFORMATION);
        return;
    }

    wxDirDialog dirDialog(textPage, wxString::FromUTF8("Wybór katalogu do zapisu\ndanych pliku z buforu"), directory);
    if (ShowModalDialog(dirDialog) == wxID_OK)
    {
        const wxString chosenDir = dirDialog.GetPath().empty() ? directory : dirDialog.GetPath();
        wxFileDialog fileDialog(textPage, wxString::FromUTF8("Zapis pomiarów w formacie pliku tekstowego na dysk"),
                                chosenDir, PROPOSED_NAME, FILE_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (ShowModalDialog(fileDialog) == wxID_OK)
        {
            wxFileName target(ChosenFilePath(fileDialog));
            const bool extended = !target.HasExt();
            if (extended)
                target.SetExt("txt");
            if (!extended || MayReplace(target))
            {
                savePath = target.GetPath();
                WriteChosenFile(target.GetFullPath(), text);
            }
        }
    }
}

bool AskToStopLinkForLoad()
{
    const int answer = ShowModalBox(
        wxString::FromUTF8("Odczyt pliku spowoduje przerwanie bieżących pomiarów\ni usunięcie dotychczasowych "
                           "wyników. Czy kontynuować?"),
        wxT("Pytanie"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return answer == wxYES;
}

void LoadMeasurementFile(const wxString& directory)
{
    wxFileDialog dialog(textPage, wxString::FromUTF8("Wybór pliku do odczytu"), directory, PROPOSED_NAME, FILE_FILTER,
                        wxFD_OPEN);
    // A cancelled load keeps the table: it is cleared only once a file was chosen.
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    const wxString path = ChosenFilePath(dialog);
    savePath = wxFileName(path).GetPath();
    // The table is replaced only by a file that could be read, and the link stops only
    // then: a cancelled or failed load leaves the records coming.
    std::string text;
    if (!ReadMeasurementFileBytes(path, text))
        return;
    if (receiveThread)
    {
        Timery().StopChartTimer();
        ObslugaUART().DropLink(LINK_NONE);
    }
    // After a wrap every row may hold a record: all of them go.
    ClearMeasurementTable(measurementTableWrapped ? measurementGrid->GetNumberRows() : measurementCount);
    StoreMeasurementFileText(text);
}
