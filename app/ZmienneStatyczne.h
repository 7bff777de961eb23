/////////////////////////////////////////////////////////////////////////////
// Name:        app/ZmienneStatyczne.h
// Purpose:     Program-wide variables shared by the operation groups
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/string.h>

class wxTimer;
class wxGrid;
class wxPanel;
class wxGauge;
class wxNotebook;
class wxCheckBox;
class wxTextCtrl;
class wxButton;
class MyThread_UART_Rx;

/// The application's own program-wide variables (folders, the conversation script) as at
/// program start.
void ResetApplicationState();

/// Empty holder kept for the program-wide variables; it has no data of its own.
class ZmienneStatyczne
{
public:
    virtual ~ZmienneStatyczne() = default;
};

// ----------------------------------------------------------------------------
// timers (owned by the main frame)
// ----------------------------------------------------------------------------
enum : int
{
    SEARCH_TIMER_ID = 6000,
    REPLY_TIMER_ID = 6001,
    CHART_TIMER_ID = 6003
};

extern wxTimer* searchTimer;
extern wxTimer* replyTimer;
extern wxTimer* chartTimer;

// ----------------------------------------------------------------------------
// directories and settings
// ----------------------------------------------------------------------------
extern wxString defaultSaveDir;
extern wxString savePath;
extern wxString startDir;
extern int32_t portNumber;
extern int32_t baudIndex;

constexpr int BAUD_INDEX_NONE = 8;
constexpr int PORT_NUMBER_LAST = 254;
extern const int32_t baudTable[8];

// ----------------------------------------------------------------------------
// link state
// ----------------------------------------------------------------------------
enum : uint8_t
{
    LINK_NONE = 0,
    LINK_LOST = 1,
    LINK_ONLINE = 2,
    LINK_SERVICE = 3,
    LINK_FILE = 4,
    LINK_SEARCH = 5
};

enum : uint8_t
{
    SEARCH_FRESH = 0,
    SEARCH_STORED_TRIED = 1,
    SEARCH_SCANNING = 2
};

extern uint8_t searchPhase;

// ----------------------------------------------------------------------------
// conversation script
// ----------------------------------------------------------------------------
constexpr uint8_t SEQUENCE_END = 127;
constexpr int COMMAND_SEQUENCE_SIZE = 64;
extern uint8_t commandSequence[COMMAND_SEQUENCE_SIZE];
extern int commandCursor;

// ----------------------------------------------------------------------------
// measurement table
// ----------------------------------------------------------------------------
extern int32_t measurementCount;
/// measurementCount has gone back to row 0 since the table was last cleared, so the
/// oldest records stand from row measurementCount on.
extern bool measurementTableWrapped;

// ----------------------------------------------------------------------------
// chart and marks
// ----------------------------------------------------------------------------
extern uint32_t sensorMask;
extern wxColour savedCellColour;

// ----------------------------------------------------------------------------
// controlRegistry: copies of the frame's controls for the operation groups
// ----------------------------------------------------------------------------
extern wxGrid* measurementGrid;
extern wxPanel* textPage;
extern wxPanel* chartPanel;
/// The statistics under the chart (hidden until asked for).
extern wxPanel* statisticsPanel;
extern wxGauge* progressGauge;
extern wxNotebook* notebook;
extern wxCheckBox* startCheck;
extern wxTextCtrl* portText;
extern wxTextCtrl* baudText;
extern wxTextCtrl* cycleStartDateText;
extern wxTextCtrl* cycleStartTimeText;
extern wxTextCtrl* cycleFileText;
extern wxTextCtrl* measurementNumberText;
extern wxTextCtrl* rtcDateText;
extern wxTextCtrl* rtcTimeText;
extern wxTextCtrl* rtcWeekdayText;
extern wxButton* rtcAcceptButton;
extern wxCheckBox* startStopEnabledCheck;
extern wxTextCtrl* hoursText;
extern wxTextCtrl* minutesText;
extern wxTextCtrl* secondsText;
extern wxButton* periodAcceptButton;
extern wxTextCtrl* deviceNumberText;
extern wxTextCtrl* versionText;
extern wxTextCtrl* statusText;
extern wxGrid* fileGrid;
extern wxButton* refreshFilesButton;
extern wxButton* importButton;
extern wxTextCtrl* importFileText;
extern wxTextCtrl* importStartText;
extern wxTextCtrl* importEndText;
extern wxTextCtrl* fromNumberText;
extern wxTextCtrl* toNumberText;
