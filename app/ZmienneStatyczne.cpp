/////////////////////////////////////////////////////////////////////////////
// Name:        app/ZmienneStatyczne.cpp
// Purpose:     Definitions and first values of the program-wide variables
/////////////////////////////////////////////////////////////////////////////

#include "app/ZmienneStatyczne.h"

#include <algorithm>
#include <iterator>

// Puts back the program-start values of the three folders and the command sequence only; the
// timers, port and baud settings, search phase, measurement table and control pointers keep their
// values.
void ResetApplicationState()
{
    defaultSaveDir.clear();
    savePath.clear();
    startDir.clear();
    // All COMMAND_SEQUENCE_SIZE (64) entries become zero and the cursor returns to the first
    // entry.
    std::fill(std::begin(commandSequence), std::end(commandSequence), uint8_t{0});
    commandCursor = 0;
}

// These stay null until the timers are created; StartTimer refuses a null timer and StopTimer
// skips it.
wxTimer* searchTimer = nullptr;
wxTimer* replyTimer = nullptr;
wxTimer* chartTimer = nullptr;

wxString defaultSaveDir;
wxString savePath;
wxString startDir;
int32_t portNumber = 0;
int32_t baudIndex = 0;
// baudIndex 0 to 7 picks a rate here; BAUD_INDEX_NONE (8) lies one past the table's end.
const int32_t baudTable[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

uint8_t searchPhase = SEARCH_FRESH;

uint8_t commandSequence[COMMAND_SEQUENCE_SIZE] = {};
int commandCursor = 0;

// measurementCount is the next row written; while measurementTableWrapped is false, rows 0 to
// measurementCount-1 hold the records in order.
int32_t measurementCount = 0;
bool measurementTableWrapped = false;

uint32_t sensorMask = 0;
wxColour savedCellColour;

// Each control pointer stays null until the frame's controls are published into it.
wxGrid* measurementGrid = nullptr;
wxPanel* textPage = nullptr;
wxPanel* chartPanel = nullptr;
wxPanel* statisticsPanel = nullptr;
wxGauge* progressGauge = nullptr;
wxNotebook* notebook = nullptr;
wxCheckBox* startCheck = nullptr;
wxTextCtrl* portText = nullptr;
wxTextCtrl* baudText = nullptr;
wxTextCtrl* cycleStartDateText = nullptr;
wxTextCtrl* cycleStartTimeText = nullptr;
wxTextCtrl* cycleFileText = nullptr;
wxTextCtrl* measurementNumberText = nullptr;
wxTextCtrl* rtcDateText = nullptr;
wxTextCtrl* rtcTimeText = nullptr;
wxTextCtrl* rtcWeekdayText = nullptr;
wxButton* rtcAcceptButton = nullptr;
wxCheckBox* startStopEnabledCheck = nullptr;
wxTextCtrl* hoursText = nullptr;
wxTextCtrl* minutesText = nullptr;
wxTextCtrl* secondsText = nullptr;
wxButton* periodAcceptButton = nullptr;
wxTextCtrl* deviceNumberText = nullptr;
wxTextCtrl* versionText = nullptr;
wxTextCtrl* statusText = nullptr;
wxGrid* fileGrid = nullptr;
wxButton* refreshFilesButton = nullptr;
wxButton* importButton = nullptr;
wxTextCtrl* importFileText = nullptr;
wxTextCtrl* importStartText = nullptr;
wxTextCtrl* importEndText = nullptr;
wxTextCtrl* fromNumberText = nullptr;
wxTextCtrl* toNumberText = nullptr;
