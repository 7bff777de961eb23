/////////////////////////////////////////////////////////////////////////////
// Name:        app/Timery.h
// Purpose:     Start and stop operations of the four frame timers
/////////////////////////////////////////////////////////////////////////////
#pragma once

class Timery
{
public:
    virtual ~Timery() = default;

    void StartSearchTimer(int ms);
    void StopSearchTimer();
    void StartReplyTimer(int ms);
    void StopReplyTimer();
    /// Also puts the receive ring back to empty, so the poll begins on a clean ring.
    void StartPollTimer(int ms);
    void StopPollTimer();
    /// Repeating; 5000 ms unless told otherwise.
    void StartChartTimer(int ms = 5000);
    void StopChartTimer();
};
