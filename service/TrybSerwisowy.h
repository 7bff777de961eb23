/////////////////////////////////////////////////////////////////////////////
// Name:        service/TrybSerwisowy.h
// Purpose:     Service conversations with the logger and the control page actions
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "service/ServiceReplies.h"

/// Step codes of the service conversations.
enum : uint8_t
{
    SVC_SEND_ESCAPE = 0,
    SVC_ESCAPE_OK = 1,
    SVC_SEND_ONLINE = 2,
    SVC_ONLINE_OK = 3,
    SVC_SEND_WRITE_STATUS = 4,
    SVC_WRITE_STATUS_OK = 5,
    SVC_SEND_READ_STATUS = 6,
    SVC_STATUS_REPLY = 7,
    SVC_CHECK_MODE = 8,
    SVC_SEND_WRITE_PERIOD = 9,
    SVC_WRITE_PERIOD_OK = 10,
    SVC_SEND_READ_PERIOD = 11,
    SVC_PERIOD_REPLY = 12,
    SVC_SHOW_CONNECT = 13,
    SVC_SEND_READ_START_DATE = 14,
    SVC_START_DATE_REPLY = 15,
    SVC_SEND_READ_START_TIME = 16,
    SVC_START_TIME_REPLY = 17,
    SVC_SEND_READ_NUMBER = 18,
    SVC_NUMBER_REPLY = 19,
    SVC_SEND_SET_TIME = 20,
    SVC_SET_TIME_OK = 21,
    SVC_SEND_READ_TIME = 22,
    SVC_TIME_REPLY = 23,
    SVC_SEND_SET_DATE = 24,
    SVC_SET_DATE_OK = 25,
    SVC_SEND_READ_DATE = 26,
    SVC_DATE_REPLY = 27,
    SVC_SEND_READ_DEVICE_NUMBER = 28,
    SVC_DEVICE_NUMBER_REPLY = 29,
    SVC_SEND_READ_VERSION = 30,
    SVC_VERSION_REPLY = 31,
    SVC_FINISH_STATUS_WRITE = 32,
    SVC_FINISH_CLOCK_WRITE = 33,
    SVC_FINISH_PERIOD_WRITE = 34,
    SVC_BUILD_REFRESH = 35,
    SVC_SHOW_REFRESH = 36,
    SVC_SEND_READ_FILE = 37,
    SVC_FILE_REPLY = 38,
    /// The logger refused a setting: ends the conversation (its "ATO" answered), then says so.
    SVC_FINISH_REFUSED = 39,
    /// A step given up in command mode: ends the conversation once "ATO" is answered.
    SVC_FINISH_GIVE_UP = 40
};

/// The codes that a refresh writes behind its own step: a second command-mode phase
/// that reads what the page lacks (with a cycle running: the period only when the hours
/// box is empty, the cycle's start and file only when their boxes are empty).
std::vector<uint8_t> RefreshCodes(bool cycleRuns, bool hoursEmpty, bool startDateEmpty, bool startTimeEmpty,
                                  bool fileEmpty);

/// The logger's last known status and period and the hold on the start checks as at
/// program start.
void ResetServiceState();

class TrybSerwisowy
{
public:
    virtual ~TrybSerwisowy() = default;

    // control page actions
    /// Tool 1000: clears the control page and reads the device, or searches for it.
    void ConnectDevice();
    /// Tool 1001: reads the device's state again (only on line).
    void RefreshStatus();
    /// The logger is gone: the page's controls, which would write to it, are disabled.
    void DisableControls();
    /// Writes the status items; false when the link is not on line.
    bool WriteStatusFlags();
    /// Sets the device clock from the PC's.
    void SyncClock();
    /// Sets the measurement period from the three period boxes.
    void WritePeriod();

    /// Works through the conversation script with one reply line.
    void RunServiceSequence(const char* line);
    /// The step under way has seen only lines it did not take for too long: in command
    /// mode the conversation goes back to streaming ("ATO"); otherwise the link is dropped
    /// with MSG_NO_RESPONSE.
    void GiveUpStep();

    /// The two check boxes of the logger's cycle and button are off while a conversation
    /// runs (a click would flip them and send nothing); Release puts back what Hold found.
    void HoldStartChecks();
    void ReleaseStartChecks();
    /// The conversation ended with the link: its hold goes, and the two boxes stay off
    /// until a connection shows the logger's state again.
    void ForgetStartChecksHold();

    // senders: each puts its command at the start of txBuffer and starts the transaction
    bool SendEscape();
    bool SendOnline();
    bool SendWriteStatus();
    bool SendReadStatus();
    bool SendWritePeriod();
    bool SendReadPeriod();
    bool SendReadCycleStartDate();
    bool SendReadCycleStartTime();
    bool SendReadMeasurementNumber();
    bool SendSetClockTime();
    bool SendReadClockTime();
    bool SendSetClockDate();
    bool SendReadClockDate();
    bool SendReadDeviceNumber();
    bool SendReadVersion();
    bool SendReadCycleFile();

    // sequence actions
    bool CheckDeviceMode();
    bool BuildRefreshSequence();
    bool FinishStatusWrite();
    bool FinishClockWrite();
    bool FinishPeriodWrite();
    bool FinishRefused();
    bool FinishGiveUp();

    // display
    bool ShowConnectResult();
    bool ShowRefreshResult();

private:
    void StartSequence(std::initializer_list<uint8_t> codes);
    void EndSequence();
    bool Send(const char* command, int32_t length);
    /// What follows the cursor becomes "ATO", its answer, then the given finish action.
    void ContinueToOnline(uint8_t finish);
    void RefuseWrite();
};
