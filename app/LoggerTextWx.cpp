/////////////////////////////////////////////////////////////////////////////
// Name:        app/LoggerTextWx.cpp
// Purpose:     The logger's 8-bit text in wx strings
/////////////////////////////////////////////////////////////////////////////

#include "app/LoggerTextWx.h"

#include "text/LoggerText.h"

wxString Latin1ToWx(std::string_view bytes)
{
    // ISO-8859-1 maps each byte to the code point of equal value, so WxToLatin1 gives back the
    // same bytes.
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

std::string WxToLatin1(const wxString& text)
{
    std::string bytes;
    // Each character becomes exactly one byte, so the length is known in advance.
    bytes.reserve(text.length());
    for (const wxUniChar ch : text)
    {
        const wxUniChar::value_type code = ch;
        bytes.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    }
    return bytes;
}

wxString DisplayTextToWx(std::string_view bytes)
{
    // Decoding is decided by DisplayTextUtf8; the UTF-8 result is sized explicitly, so embedded
    // zero bytes are kept.
    const std::string utf8 = DisplayTextUtf8(bytes);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}
