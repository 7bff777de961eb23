/////////////////////////////////////////////////////////////////////////////
// Name:        import/ZakladkaImportu.h
// Purpose:     The import page: the card's files and the import of a range
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <wx/string.h>

#include "import/ImportLogic.h"

class wxTextCtrl;

// ----------------------------------------------------------------------------
// state of the page (GUI thread only)
// ----------------------------------------------------------------------------

/// File entries in fileGrid since the last refresh: the row of the next entry.
extern int32_t fileCount;
/// Start and end stamp of the file selected last, as the list shows them.
extern wxString selectedStartText;
extern wxString selectedEndText;
/// Measurements of the file selected last.
extern int32_t selectedCount;
/// Start and end of the file selected last; nothing before the first selection.
extern std::optional<int64_t> fileStartTime;
extern std::optional<int64_t> fileEndTime;
/// The stamps taken apart last (selection or import).
extern StampFields rangeStartStamp;
extern StampFields rangeEndStamp;
/// Seconds between two measurements of the selected file, computed at import.
extern int32_t measurementInterval;

/// Puts the page's state back to its first values (no file listed or selected).
void ResetImportPageState();

/// A box's text as the 8-bit bytes the logger uses (WxToLatin1); empty without a box.
std::string BoxBytes(const wxTextCtrl* box);

class ZakladkaImportu
{
public:
    virtual ~ZakladkaImportu() = default;

    /// Enables both buttons on line, else disables them and says why; while enabled
    /// they follow the link: off during a conversation, off for good when it drops.
    void CheckImportPage();
    void RefreshFileList();
    /// Adds one entry line of the logger's list as the next row of fileGrid.
    void ParseFileEntry(const char* line);
    void SelectImportFile(int row);
    void StartImport();
    /// Takes the two stamp boxes apart into rangeStartStamp and rangeEndStamp.
    bool ParseImportRange();
    /// Checks the range against the selected file and writes the two number boxes.
    bool ComputeImportNumbers();
};
