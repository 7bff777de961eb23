/////////////////////////////////////////////////////////////////////////////
// Name:        app/Timery.cpp
// Purpose:     Start and stop operations of the frame's timers
/////////////////////////////////////////////////////////////////////////////

#include "app/Timery.h"

#include <wx/timer.h>

#include "app/ZmienneStatyczne.h"

namespace
{
// Starts a timer: one-shot fires once after ms milliseconds, otherwise it repeats every ms
// milliseconds.
void StartTimer(wxTimer* timer, int ms, bool oneShot)
{
    // A null timer means the timers were not created yet; wxCHECK_RET reports it and returns
    // without starting anything.
    wxCHECK_RET(timer, "timers are created at start-up");
    timer->Start(ms, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

void StopTimer(wxTimer* timer)
{
    // A null timer is skipped, so a stop before the timers exist does nothing.
    if (timer)
        timer->Stop();
}
} // namespace

// The search and reply timers are one-shot, so each expiry needs another Start.
void Timery::StartSearchTimer(int ms) { StartTimer(searchTimer, ms, true); }
void Timery::StopSearchTimer() { StopTimer(searchTimer); }
void Timery::StartReplyTimer(int ms) { StartTimer(replyTimer, ms, true); }
void Timery::StopReplyTimer() { StopTimer(replyTimer); }

void Timery::StartChartTimer(int ms) { StartTimer(chartTimer, ms, false); }
void Timery::StopChartTimer() { StopTimer(chartTimer); }
