/////////////////////////////////////////////////////////////////////////////
// Name:        app/LoggerTextWx.h
// Purpose:     The logger's 8-bit text in wx strings
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

/// Byte-exact text for what is stored or sent (table cells, files, card file names): every
/// byte one character U+0000..U+00FF and back unchanged.
wxString Latin1ToWx(std::string_view bytes);
/// The bytes of such a text; a character beyond U+00FF (only a user can type one) becomes '?'.
std::string WxToLatin1(const wxString& text);

/// A text of the logger for display only (DisplayTextUtf8): UTF-8 when it is, else CP1250.
/// Never for what is stored or sent.
wxString DisplayTextToWx(std::string_view bytes);
