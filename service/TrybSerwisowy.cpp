/////////////////////////////////////////////////////////////////////////////
// Name:        service/TrybSerwisowy.cpp
// Purpose:     Service conversations with the logger and the control page actions
/////////////////////////////////////////////////////////////////////////////

#include "service/TrybSerwisowy.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkSearch.h"

uint16_t statusFlags = 0;

void TrybSerwisowy::ConnectDevice()
{
    for (wxTextCtrl* box : {cycleStartDateText, cycleStartTimeText, measurementNumberText, cycleFileText, statusText,
                            rtcDateText, rtcTimeText, rtcWeekdayText, hoursText, minutesText, secondsText,
                            deviceNumberText, versionText})
        box->Clear();
    for (wxWindow* control : std::initializer_list<wxWindow*>{startCheck, rtcAcceptButton, startStopEnabledCheck,
                                                              hoursText, minutesText, secondsText, periodAcceptButton})
        control->Enable(false);

    if (linkState == LINK_ONLINE)
    {
        WriteNumber(portText, portNumber);
        if (baudIndex >= 0 && baudIndex < BAUD_INDEX_NONE)
            WriteNumber(baudText, baudTable[baudIndex]);
        return;
    }
    SearchStep();
}

void TrybSerwisowy::RefreshStatus()
{
    if (linkState != LINK_ONLINE)
        return;
}

bool TrybSerwisowy::WriteStatusFlags()
{
    return linkState == LINK_ONLINE;
}

void TrybSerwisowy::SyncClock() {}

void TrybSerwisowy::WritePeriod() {}

void TrybSerwisowy::RunServiceSequence(const char* /*line*/) {}

void TrybSerwisowy::CheckImportPage()
{
    const bool online = linkState == LINK_ONLINE;
    importButton->Enable(online);
    refreshFilesButton->Enable(online);
    if (!online)
        ProceduryOgolne().ShowMessage(MSG_TAB_INACTIVE);
}
