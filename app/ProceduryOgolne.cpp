/////////////////////////////////////////////////////////////////////////////
// Name:        app/ProceduryOgolne.cpp
// Purpose:     User messages, the About box and the progress gauge
/////////////////////////////////////////////////////////////////////////////

#include "app/ProceduryOgolne.h"

#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/ZmienneStatyczne.h"

namespace
{
const char CAPTION_ERROR[] = "BŁĄD!";
const char CAPTION_INFO[] = "INFORMACJA";
constexpr long STYLE_ERROR = wxOK | wxICON_ERROR;
constexpr long STYLE_INFO = wxOK | wxICON_INFORMATION;

// Codes are not consecutive (5 to 7 and 10 have no entry), so lookup goes by the stored code, not
// by position.
struct CatalogueRow
{
    unsigned code;
    MessageEntry entry;
};

// Row order does not matter for lookup, but if a code appeared twice, the first row would hide the
// later one.
const CatalogueRow CATALOGUE[] = {
    {MSG_CONNECT_FAILED,
     {CAPTION_ERROR,
      "Połączenie z urządzeniem nie zostało ustanowione.\nProszę sprawdzić urządzenie kabel ponownie je "
      "podłączyć\ni jeszcze raz wybrać zakładkę Pomiary Rozszerzone.",
      STYLE_ERROR}},
    {MSG_TRM4810_MODE,
     {CAPTION_INFO,
      "Urządzenie pracuje w trybie TRM4810.\nPowinno zostać skonfigurowane do pracy \nw Trybie Rozszerzonym i "
      "ponownie włączone.",
      STYLE_INFO}},
    {MSG_REGISTRATION_RUNNING,
     {CAPTION_INFO,
      "Trwa rejestracja termometrów, po jej zakończeniu\nmożna ponownie wybrać zakładkę Pomiary Rozszerzone.",
      STYLE_INFO}},
    {MSG_SETTINGS_CHANGED, {CAPTION_INFO, "Ustawienia zostały zmienione", STYLE_INFO}},
    {MSG_BAD_PARAMETER, {CAPTION_ERROR, "Błędny parametr", STYLE_ERROR}},
    {MSG_NO_RESPONSE, {CAPTION_ERROR, "Urządzenie nie odpowiada,\nnależy sprawdzić podłączenie.", STYLE_ERROR}},
    {MSG_TAB_INACTIVE,
     {CAPTION_INFO,
      "Funkcje na tej zakładce staną się aktywne\npo nawiązaniu połączenia z płytką rejestratora.\nW tym celu "
      "należy otworzyć zakładkę Tryb Rozszerzony",
      STYLE_INFO}},
    {MSG_SETTING_REFUSED,
     {CAPTION_ERROR, "Urządzenie nie przyjęło nowego ustawienia,\npozostaje poprzednie.", STYLE_ERROR}},
};

const char ABOUT_TEXT[] = "Termowid program sterujący\n"
                          "dla urządzeń pomiarowych typu LKT4\n"
                          "v.2.06-0\n"
                          "\n"
                          "Autorzy: zespół projektu Termowid\n"
                          "Dokumentacja: plik README.md projektu";
} // namespace

// A linear scan over the static table. The returned pointer stays valid for the whole program run,
// and unknown codes give nullptr.
const MessageEntry* FindMessage(unsigned code)
{
    for (const CatalogueRow& row : CATALOGUE)
        if (row.code == code)
            return &row.entry;
    return nullptr;
}

// A null box is ignored. The box is cleared before writing, so the number replaces the old text
// instead of being inserted at the caret.
void WriteNumber(wxTextCtrl* box, long number)
{
    if (!box)
        return;
    box->Clear();
    box->WriteText(wxString::Format("%li", number));
}

void ResetCommandSequence()
{
    // Only the first slot is reset. An end marker at index 0 makes the script empty whatever the
    // later slots hold, and the cursor goes back to the start.
    commandSequence[0] = SEQUENCE_END;
    commandCursor = 0;
}

// Every modal dialog of the program goes through here, so the program has one place that shows
// dialogs modally.
int ShowModalDialog(wxDialog& dialog)
{
    return dialog.ShowModal();
}

int ShowModalBox(const wxString& text, const wxString& caption, long style)
{
    // No parent window is passed, so the box is not tied to any frame.
    return wxMessageBox(text, caption, style, nullptr);
}

void ProceduryOgolne::ShowMessage(unsigned code)
{
    // Codes without a catalogue entry show nothing, with no error.
    const MessageEntry* entry = FindMessage(code);
    if (!entry)
        return;
    ShowModalBox(wxString::FromUTF8(entry->text), wxString::FromUTF8(entry->caption), entry->style);
}

void ProceduryOgolne::ResetProgressGauge()
{
    // Does nothing while no gauge exists.
    if (progressGauge)
        progressGauge->SetValue(0);
}

void ProceduryOgolne::ShowAboutBox()
{
    // A message dialog with no parent, shown through ShowModalDialog like every other dialog.
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(ABOUT_TEXT), wxString::FromUTF8("Informacja o programie"),
                           wxOK | wxICON_INFORMATION);
    ShowModalDialog(dialog);
}
