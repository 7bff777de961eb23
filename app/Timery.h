/////////////////////////////////////////////////////////////////////////////
// Name:        app/Timery.h
// Purpose:     Start and stop operations of the frame's timers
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
    /// Repeating; 5000 ms unless told otherwise.
    void StartChartTimer(int ms = 5000);
    void StopChartTimer();
};
