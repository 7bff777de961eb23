/////////////////////////////////////////////////////////////////////////////
// Name:        service/TrybSerwisowy.h
// Purpose:     Service conversations with the logger and the control page actions
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>

/// Status word of the logger; bits 0..6 are the items 1..7 of its status register.
extern uint16_t statusFlags;

class TrybSerwisowy
{
public:
    virtual ~TrybSerwisowy() = default;

    /// Tool 1000: clears the control page and reads the device, or searches for it.
    void ConnectDevice();
    /// Tool 1001: reads the device's state again (only on line).
    void RefreshStatus();
    /// Writes the status items; false when the link is not on line.
    bool WriteStatusFlags();
    /// Sets the device clock from the PC's.
    void SyncClock();
    /// Sets the measurement period from the three period boxes.
    void WritePeriod();
    /// Works through the conversation script with one reply line.
    void RunServiceSequence(const char* line);
    /// Enables the import page's buttons on line, otherwise disables them and says why.
    void CheckImportPage();
};
