/////////////////////////////////////////////////////////////////////////////
// Name:        app/ProceduryOgolne.h
// Purpose:     User messages, the About box and the progress gauge
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/string.h>

enum MessageCode : unsigned
{
    MSG_CONNECT_FAILED = 0,
    MSG_TRM4810_MODE = 1,
    MSG_REGISTRATION_RUNNING = 2,
    MSG_SETTINGS_CHANGED = 3,
    MSG_BAD_PARAMETER = 4,
    MSG_NO_RESPONSE = 8,
    MSG_TAB_INACTIVE = 9,
    MSG_SETTING_REFUSED = 11
};

/// Caption, text and icon style of one catalogue entry.
struct MessageEntry
{
    const char* caption; ///< UTF-8
    const char* text;    ///< UTF-8
    long style;          ///< wxOK plus the icon
};

/// The catalogue entry for a code, or nullptr when the code has none.
const MessageEntry* FindMessage(unsigned code);

/// Puts the conversation script back on a lone end marker: no conversation under way.
void ResetCommandSequence();

class wxTextCtrl;

/// Replaces a box's text by a number in decimal (the box is cleared, then written).
void WriteNumber(wxTextCtrl* box, long number);

class wxDialog;

/// Shows a dialog modally; a conversation under way goes on meanwhile (the modal loop runs
/// the link). Returns what ShowModal returns.
int ShowModalDialog(wxDialog& dialog);

/// Shows a modal message box with no parent; a conversation under way goes on meanwhile.
/// Returns what wxMessageBox returns.
int ShowModalBox(const wxString& text, const wxString& caption, long style);

class ProceduryOgolne
{
public:
    virtual ~ProceduryOgolne() = default;

    /// Shows the catalogue message of code; codes without an entry show nothing.
    void ShowMessage(unsigned code);
    /// Puts the progress gauge back to 0.
    void ResetProgressGauge();
    /// The About box of tool 1005.
    void ShowAboutBox();
};
