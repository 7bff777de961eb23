/////////////////////////////////////////////////////////////////////////////
// Name:        service/TrybSerwisowy.cpp
// Purpose:     Service conversations with the logger and the control page actions
/////////////////////////////////////////////////////////////////////////////

#include "service/TrybSerwisowy.h"

#include <cstring>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/LoggerTextWx.h"
#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "measure/RecordParser.h"

namespace
{
// Appends at the end of the box instead of replacing its text, so the callers rely on the box
// having been cleared or found empty beforehand to show just the one value.
void Write(wxTextCtrl* box, const wxString& text)
{
    box->SetInsertionPointEnd();
    box->WriteText(text);
}

// Covers the six controls that change the logger's settings; startCheck is not among them and is
// switched on its own.
void EnableSettingControls(bool enable)
{
    for (wxWindow* control : std::initializer_list<wxWindow*>{rtcAcceptButton, startStopEnabledCheck, hoursText,
                                                              minutesText, secondsText, periodAcceptButton})
        control->Enable(enable);
}

void DisableControlPage()
{
    startCheck->Enable(false);
    EnableSettingControls(false);
}

// With a mask of several bits this is true when any one of them is set.
bool StatusBit(uint16_t bit)
{
    return (statusFlags & bit) != 0;
}

// The logger's status and period as last read from it or written to it: what a refused
// write puts back.
uint16_t gs_loggerStatus = 0;
// Hours, minutes and seconds, in that order, as RefuseWrite puts them back into the period boxes
// and the period values.
uint8_t gs_loggerPeriod[3] = {0, 0, 0};

// Whether the two start check boxes were enabled when a conversation held them.
bool gs_checksHeld = false;
bool gs_startCheckWasEnabled = false;
bool gs_buttonCheckWasEnabled = false;

// The four answer steps where a reply without "OK" means the logger refused the write, not that
// the answer has yet to come.
bool IsWriteAnswer(uint8_t code)
{
    return code == SVC_WRITE_STATUS_OK || code == SVC_WRITE_PERIOD_OK || code == SVC_SET_TIME_OK ||
           code == SVC_SET_DATE_OK;
}

/// A line that cannot be the reply to the command just sent: a measurement record, or the
/// rest of a line that had begun before the command went out.
bool NotThisCommandsReply(const char* line)
{
    // A line begun before the command, or a complete measurement record, must neither be taken as
    // the reply nor be read as a refusal.
    return replyLineBegunBeforeCommand || ScanMeasurementRecord(line, std::strlen(line)).complete;
}

void RememberLoggerPeriod()
{
    gs_loggerPeriod[0] = periodHours;
    gs_loggerPeriod[1] = periodMinutes;
    gs_loggerPeriod[2] = periodSeconds;
}
} // namespace

// With no cycle running it yields 12 codes: escape, then period, clock time, clock date, the
// display step, and back on line. With a cycle running and all four boxes filled it also yields
// 12: escape, measurement number, time, date, display, "ATO". With all boxes empty it yields 20.
std::vector<uint8_t> RefreshCodes(bool cycleRuns, bool hoursEmpty, bool startDateEmpty, bool startTimeEmpty,
                                  bool fileEmpty)
{
    std::vector<uint8_t> codes = {SVC_SEND_ESCAPE, SVC_ESCAPE_OK};
    auto add = [&codes](std::initializer_list<uint8_t> more) { codes.insert(codes.end(), more); };
    // A stopped logger has no cycle start, number or file to read, so only the period and the
    // clock are fetched.
    if (!cycleRuns)
    {
        add({SVC_SEND_READ_PERIOD, SVC_PERIOD_REPLY, SVC_SEND_READ_TIME, SVC_TIME_REPLY, SVC_SEND_READ_DATE,
             SVC_DATE_REPLY, SVC_SHOW_REFRESH, SVC_SEND_ONLINE, SVC_ONLINE_OK, SEQUENCE_END});
        return codes;
    }
    if (hoursEmpty)
        add({SVC_SEND_READ_PERIOD, SVC_PERIOD_REPLY});
    if (startDateEmpty)
        add({SVC_SEND_READ_START_DATE, SVC_START_DATE_REPLY});
    if (startTimeEmpty)
        add({SVC_SEND_READ_START_TIME, SVC_START_TIME_REPLY});
    add({SVC_SEND_READ_NUMBER, SVC_NUMBER_REPLY, SVC_SEND_READ_TIME, SVC_TIME_REPLY, SVC_SEND_READ_DATE,
         SVC_DATE_REPLY});
    if (fileEmpty)
        add({SVC_SEND_READ_FILE, SVC_FILE_REPLY});
    add({SVC_SHOW_REFRESH, SVC_SEND_ONLINE, SVC_ONLINE_OK, SEQUENCE_END});
    return codes;
}

// ============================================================================
// control page actions
// ============================================================================

void TrybSerwisowy::StartSequence(std::initializer_list<uint8_t> codes)
{
    // The codes are copied from position 0; entries past them keep older codes but are never
    // reached, because each list here ends with SEQUENCE_END.
    int position = 0;
    for (uint8_t code : codes)
        commandSequence[position++] = code;
    commandCursor = 0;
    // Every list passed here begins with a send step, so the empty line is never parsed: the
    // escape goes out at once, and the dispatcher then waits for the logger's answer.
    RunServiceSequence("");
}

void TrybSerwisowy::ConnectDevice()
{
    for (wxTextCtrl* box : {cycleStartDateText, cycleStartTimeText, measurementNumberText, cycleFileText, statusText,
                            rtcDateText, rtcTimeText, rtcWeekdayText, hoursText, minutesText, secondsText,
                            deviceNumberText, versionText})
        box->Clear();
    DisableControlPage();

    // On line, the status is read first, and CheckDeviceMode decides from it whether the identity
    // reads follow; otherwise SearchStep takes over and nothing is sent here.
    if (CurrentLinkState() == LINK_ONLINE)
    {
        WriteNumber(portText, portNumber);
        // The baud box is filled only for an index inside baudTable.
        if (baudIndex >= 0 && baudIndex < BAUD_INDEX_NONE)
            WriteNumber(baudText, baudTable[baudIndex]);
        StartSequence({SVC_SEND_ESCAPE, SVC_ESCAPE_OK, SVC_SEND_READ_STATUS, SVC_STATUS_REPLY, SVC_SEND_ONLINE,
                       SVC_ONLINE_OK, SVC_CHECK_MODE, SEQUENCE_END});
        return;
    }
    SearchStep();
}

void TrybSerwisowy::DisableControls()
{
    DisableControlPage();
}

void TrybSerwisowy::RefreshStatus()
{
    if (CurrentLinkState() != LINK_ONLINE)
        return;
    // With a cycle running, the start date, start time and file boxes keep their text, and
    // RefreshCodes then skips reading those three again.
    if (!StatusBit(STATUS_CYCLE_RUNS))
        for (wxTextCtrl* box : {cycleStartDateText, cycleStartTimeText, cycleFileText})
            box->Clear();
    for (wxTextCtrl* box : {measurementNumberText, statusText, rtcDateText, rtcTimeText, rtcWeekdayText})
        box->Clear();
    DisableControlPage();
    // The status is read in a first command-mode phase; BUILD_REFRESH at position 6 then writes a
    // second phase from RefreshCodes behind itself, starting at position 7, chosen by the status
    // just read.
    StartSequence({SVC_SEND_ESCAPE, SVC_ESCAPE_OK, SVC_SEND_READ_STATUS, SVC_STATUS_REPLY, SVC_SEND_ONLINE,
                   SVC_ONLINE_OK, SVC_BUILD_REFRESH, SEQUENCE_END});
}

bool TrybSerwisowy::WriteStatusFlags()
{
    if (CurrentLinkState() != LINK_ONLINE)
        return false;
    // Starting a cycle also clears the three error bits in the word that is written, so the logger
    // starts without them.
    if (startCheck->GetValue())
    {
        statusFlags |= STATUS_CYCLE_RUNS;
        statusFlags &= static_cast<uint16_t>(~(STATUS_SD_WRITE_ERROR | STATUS_THERMOMETER_ERROR | STATUS_CYCLES_SKIPPED));
    }
    else
    {
        statusFlags &= static_cast<uint16_t>(~STATUS_CYCLE_RUNS);
    }
    // The checks are held before the send, so a click cannot flip them while the write is under
    // way.
    HoldStartChecks();
    StartSequence({SVC_SEND_ESCAPE, SVC_ESCAPE_OK, SVC_SEND_WRITE_STATUS, SVC_WRITE_STATUS_OK, SVC_SEND_ONLINE,
                   SVC_ONLINE_OK, SVC_FINISH_STATUS_WRITE, SEQUENCE_END});
    return true;
}

void TrybSerwisowy::SyncClock()
{
    HoldStartChecks();
    // The time and the date are sent as two commands, each reading the PC's clock when its own
    // step is sent.
    StartSequence({SVC_SEND_ESCAPE, SVC_ESCAPE_OK, SVC_SEND_SET_TIME, SVC_SET_TIME_OK, SVC_SEND_SET_DATE,
                   SVC_SET_DATE_OK, SVC_SEND_ONLINE, SVC_ONLINE_OK, SVC_FINISH_CLOCK_WRITE, SEQUENCE_END});
}

void TrybSerwisowy::WritePeriod()
{
    struct Box
    {
        wxTextCtrl* box;
        int limit;
        // A reference to the period value itself, so the loop below can store into it without
        // naming it again.
        uint8_t& value;
    };
    const Box boxes[] = {{hoursText, 23, periodHours}, {minutesText, 59, periodMinutes}, {secondsText, 59, periodSeconds}};
    int values[3] = {0, 0, 0};
    // All three boxes are checked before anything is stored, so a bad box leaves the period values
    // as they were. For example, "00", "00", "00" passes each box, then fails at the seconds with
    // MSG_BAD_PARAMETER.
    for (int i = 0; i < 3; ++i)
    {
        // No measurement can follow the last one without any time between them.
        if (!ParsePeriodBox(std::string(boxes[i].box->GetValue().utf8_str()), boxes[i].limit, values[i]) ||
            (i == 2 && values[0] == 0 && values[1] == 0 && values[2] == 0))
        {
            TellUser(MSG_BAD_PARAMETER);
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
        boxes[i].value = static_cast<uint8_t>(values[i]);
    HoldStartChecks();
    StartSequence({SVC_SEND_ESCAPE, SVC_ESCAPE_OK, SVC_SEND_WRITE_PERIOD, SVC_WRITE_PERIOD_OK, SVC_SEND_ONLINE,
                   SVC_ONLINE_OK, SVC_FINISH_PERIOD_WRITE, SEQUENCE_END});
}

// ============================================================================
// dispatcher
// ============================================================================

void TrybSerwisowy::RunServiceSequence(const char* line)
{
    for (;;)
    {
        // With the cursor outside the script, a line has no step to feed and is dropped.
        if (commandCursor < 0 || commandCursor >= COMMAND_SEQUENCE_SIZE)
            return;
        const uint8_t code = commandSequence[commandCursor];

        bool (TrybSerwisowy::*sender)() = nullptr;
        bool (*parser)(const char*) = nullptr;
        bool (TrybSerwisowy::*action)() = nullptr;
        bool expectOk = false;
        switch (code)
        {
        case SVC_SEND_ESCAPE: sender = &TrybSerwisowy::SendEscape; break;
        case SVC_SEND_ONLINE: sender = &TrybSerwisowy::SendOnline; break;
        case SVC_SEND_WRITE_STATUS: sender = &TrybSerwisowy::SendWriteStatus; break;
        case SVC_SEND_READ_STATUS: sender = &TrybSerwisowy::SendReadStatus; break;
        case SVC_SEND_WRITE_PERIOD: sender = &TrybSerwisowy::SendWritePeriod; break;
        case SVC_SEND_READ_PERIOD: sender = &TrybSerwisowy::SendReadPeriod; break;
        case SVC_SEND_READ_START_DATE: sender = &TrybSerwisowy::SendReadCycleStartDate; break;
        case SVC_SEND_READ_START_TIME: sender = &TrybSerwisowy::SendReadCycleStartTime; break;
        case SVC_SEND_READ_NUMBER: sender = &TrybSerwisowy::SendReadMeasurementNumber; break;
        case SVC_SEND_SET_TIME: sender = &TrybSerwisowy::SendSetClockTime; break;
        case SVC_SEND_READ_TIME: sender = &TrybSerwisowy::SendReadClockTime; break;
        case SVC_SEND_SET_DATE: sender = &TrybSerwisowy::SendSetClockDate; break;
        case SVC_SEND_READ_DATE: sender = &TrybSerwisowy::SendReadClockDate; break;
        case SVC_SEND_READ_DEVICE_NUMBER: sender = &TrybSerwisowy::SendReadDeviceNumber; break;
        case SVC_SEND_READ_VERSION: sender = &TrybSerwisowy::SendReadVersion; break;
        case SVC_SEND_READ_FILE: sender = &TrybSerwisowy::SendReadCycleFile; break;

        case SVC_ESCAPE_OK:
        case SVC_ONLINE_OK:
        case SVC_WRITE_STATUS_OK:
        case SVC_WRITE_PERIOD_OK:
        case SVC_SET_TIME_OK:
        case SVC_SET_DATE_OK: expectOk = true; break;

        case SVC_STATUS_REPLY: parser = ParseStatusReply; break;
        case SVC_PERIOD_REPLY: parser = ParsePeriodReply; break;
        case SVC_START_DATE_REPLY: parser = ParseCycleStartDateReply; break;
        case SVC_START_TIME_REPLY: parser = ParseCycleStartTimeReply; break;
        case SVC_NUMBER_REPLY: parser = ParseMeasurementNumberReply; break;
        case SVC_TIME_REPLY: parser = ParseClockTimeReply; break;
        case SVC_DATE_REPLY: parser = ParseClockDateReply; break;
        case SVC_DEVICE_NUMBER_REPLY: parser = ParseDeviceNumberReply; break;
        case SVC_VERSION_REPLY: parser = ParseVersionReply; break;
        case SVC_FILE_REPLY: parser = ParseCycleFileReply; break;

        case SVC_CHECK_MODE: action = &TrybSerwisowy::CheckDeviceMode; break;
        case SVC_SHOW_CONNECT: action = &TrybSerwisowy::ShowConnectResult; break;
        case SVC_BUILD_REFRESH: action = &TrybSerwisowy::BuildRefreshSequence; break;
        case SVC_SHOW_REFRESH: action = &TrybSerwisowy::ShowRefreshResult; break;
        case SVC_FINISH_STATUS_WRITE: action = &TrybSerwisowy::FinishStatusWrite; break;
        case SVC_FINISH_CLOCK_WRITE: action = &TrybSerwisowy::FinishClockWrite; break;
        case SVC_FINISH_PERIOD_WRITE: action = &TrybSerwisowy::FinishPeriodWrite; break;
        case SVC_FINISH_REFUSED: action = &TrybSerwisowy::FinishRefused; break;
        case SVC_FINISH_GIVE_UP: action = &TrybSerwisowy::FinishGiveUp; break;

        case SEQUENCE_END: ProceduryOgolne().ResetProgressGauge(); return;
        // An unknown code stops the script where it stands.
        default: return;
        }

        // A send step always returns after sending, since its reply comes in a later call; a
        // failed send leaves the cursor where it is.
        if (sender)
        {
            // A refused send (the link is gone) has already ended the conversation.
            if ((this->*sender)())
                ++commandCursor;
            return;
        }
        if (expectOk || parser)
        {
            // "OK" may stand anywhere in the line, so a longer line that contains it counts as the
            // answer.
            const bool accepted = expectOk ? std::strstr(line, "OK") != nullptr : parser(line);
            // A refusal is only possible at a write answer, and only with a line that belongs to
            // this command; any other unaccepted line leaves the cursor on the step and waits for
            // the next line.
            if (!accepted && IsWriteAnswer(code) && !NotThisCommandsReply(line))
            {
                // A write answered without "OK": the logger refused the setting.
                RefuseWrite();
                // RefuseWrite has already moved the cursor onto the new "ATO" step, so the loop
                // goes on without the usual increment.
                continue;
            }
            if (!accepted)
            {
                ObslugaUART().ReplyNotAccepted();
                return;
            }
            // The conversation is ended before the cursor moves on, so the finish action that
            // follows runs with the link back in streaming.
            if (code == SVC_ONLINE_OK)
                EndConversation(ConversationEnd::Done);
            // These two replies keep the logger's own values, which RefuseWrite falls back to
            // after a refusal.
            if (code == SVC_STATUS_REPLY)
                gs_loggerStatus = statusFlags;
            if (code == SVC_PERIOD_REPLY)
                RememberLoggerPeriod();
            ++commandCursor;
            continue;
        }
        // The cursor is taken afresh: a modal box or a finish action may have moved it.
        (this->*action)();
        ++commandCursor;
    }
}

void TrybSerwisowy::EndSequence()
{
    // The dispatcher moves on by one after the action: it lands on position 1. Position 0
    // is an end marker too, so that a box the action shows next finds no conversation.
    commandSequence[0] = SEQUENCE_END;
    commandSequence[1] = SEQUENCE_END;
    commandCursor = 0;
}

void TrybSerwisowy::ContinueToOnline(uint8_t finish)
{
    // The four codes go to positions cursor+1..cursor+4, so cursor+4 must be inside the array. For
    // example, a status write refused at position 3 writes ATO, its OK, FINISH_REFUSED and the end
    // at 4..7, and the cursor moves to 4.
    wxCHECK_RET(commandCursor + 4 < COMMAND_SEQUENCE_SIZE, "script too long");
    const uint8_t codes[] = {SVC_SEND_ONLINE, SVC_ONLINE_OK, finish, SEQUENCE_END};
    std::memcpy(commandSequence + commandCursor + 1, codes, sizeof codes);
    // The cursor is moved here instead of by the dispatcher, which continues after RefuseWrite
    // without its own increment.
    ++commandCursor;
}

void TrybSerwisowy::RefuseWrite()
{
    // The program's values and the page go back to the logger's own; the logger leaves
    // command mode as after any write.
    if (commandSequence[commandCursor] == SVC_WRITE_PERIOD_OK)
    {
        // Only a refused period write restores the three boxes; ChangeValue sets their text
        // without sending text events.
        hoursText->ChangeValue(wxString::Format("%02i", gs_loggerPeriod[0]));
        minutesText->ChangeValue(wxString::Format("%02i", gs_loggerPeriod[1]));
        secondsText->ChangeValue(wxString::Format("%02i", gs_loggerPeriod[2]));
    }
    // The status word and the period both go back whichever write was refused, and the two check
    // boxes follow the restored status bits.
    statusFlags = gs_loggerStatus;
    periodHours = gs_loggerPeriod[0];
    periodMinutes = gs_loggerPeriod[1];
    periodSeconds = gs_loggerPeriod[2];
    startCheck->SetValue(StatusBit(STATUS_CYCLE_RUNS));
    startStopEnabledCheck->SetValue(StatusBit(STATUS_BUTTON_ACTIVE));
    ContinueToOnline(SVC_FINISH_REFUSED);
}

void TrybSerwisowy::GiveUpStep()
{
    const uint8_t code = commandSequence[commandCursor];
    // Waiting for the escape's OK means the logger never entered command mode; waiting for the
    // ATO's OK means it did not leave it. Either way no "ATO" can bring it back.
    if (code == SVC_ESCAPE_OK || code == SVC_ONLINE_OK)
    {
        // Not in command mode, or not out of it: the logger cannot be reached.
        ObslugaUART().DropLink(LINK_LOST);
        TellUser(MSG_NO_RESPONSE);
        return;
    }
    // In command mode: the rest of the conversation becomes "ATO" from this step on.
    wxCHECK_RET(commandCursor + 4 <= COMMAND_SEQUENCE_SIZE, "script too long");
    const uint8_t codes[] = {SVC_SEND_ONLINE, SVC_ONLINE_OK, SVC_FINISH_GIVE_UP, SEQUENCE_END};
    std::memcpy(commandSequence + commandCursor, codes, sizeof codes);
    // Running with an empty line sends the ATO at once, since the step under the cursor is now a
    // send.
    RunServiceSequence("");
}

void TrybSerwisowy::HoldStartChecks()
{
    // A second hold before the release keeps the states found by the first, so the release puts
    // back what the page had before any conversation, not the disabled state.
    if (!gs_checksHeld)
    {
        gs_startCheckWasEnabled = startCheck->IsEnabled();
        gs_buttonCheckWasEnabled = startStopEnabledCheck->IsEnabled();
        gs_checksHeld = true;
    }
    startCheck->Enable(false);
    startStopEnabledCheck->Enable(false);
}

void TrybSerwisowy::ForgetStartChecksHold()
{
    gs_checksHeld = false;
}

// A free function, not a member: it resets the file's own state for a fresh program start.
void ResetServiceState()
{
    gs_loggerStatus = 0;
    gs_loggerPeriod[0] = gs_loggerPeriod[1] = gs_loggerPeriod[2] = 0;
    gs_checksHeld = false;
    gs_startCheckWasEnabled = false;
    gs_buttonCheckWasEnabled = false;
}

void TrybSerwisowy::ReleaseStartChecks()
{
    // Without a hold there is nothing to restore, and the boxes keep their current state.
    if (!gs_checksHeld)
        return;
    gs_checksHeld = false;
    startCheck->Enable(gs_startCheckWasEnabled);
    startStopEnabledCheck->Enable(gs_buttonCheckWasEnabled);
}

// ============================================================================
// senders
// ============================================================================

bool TrybSerwisowy::Send(const char* command, int32_t length)
{
    // The length is the command's byte count with its CR included. For example, "ATS500>\r" is 8
    // bytes and "AT/N\r" is 5.
    return ObslugaUART().SendCommand(command, static_cast<size_t>(length));
}

bool TrybSerwisowy::SendEscape()
{
    // The escape has no CR and goes through BeginConversation instead of Send, as the first step
    // of each conversation.
    return BeginConversation(LINK_SERVICE, "+++", 3);
}

bool TrybSerwisowy::SendOnline() { return Send("ATO\r", 4); }
bool TrybSerwisowy::SendReadStatus() { return Send("ATS500>\r", 8); }
bool TrybSerwisowy::SendReadPeriod() { return Send("ATS501>\r", 8); }
bool TrybSerwisowy::SendReadCycleStartDate() { return Send("ATS502>\r", 8); }
bool TrybSerwisowy::SendReadCycleStartTime() { return Send("ATS503>\r", 8); }
bool TrybSerwisowy::SendReadMeasurementNumber() { return Send("ATS504>\r", 8); }
bool TrybSerwisowy::SendReadCycleFile() { return Send("ATS505>\r", 8); }
bool TrybSerwisowy::SendReadClockTime() { return Send("ATS230>\r", 8); }
bool TrybSerwisowy::SendReadClockDate() { return Send("ATS231>\r", 8); }
bool TrybSerwisowy::SendReadDeviceNumber() { return Send("AT/N\r", 5); }
bool TrybSerwisowy::SendReadVersion() { return Send("AT/V\r", 5); }

bool TrybSerwisowy::SendWriteStatus()
{
    const std::string command = StatusWriteCommand(statusFlags);
    return Send(command.data(), static_cast<int32_t>(command.size()));
}

bool TrybSerwisowy::SendWritePeriod()
{
    const std::string command = PeriodWriteCommand(periodHours, periodMinutes, periodSeconds);
    return Send(command.data(), static_cast<int32_t>(command.size()));
}

bool TrybSerwisowy::SendSetClockTime()
{
    const std::string command = ClockTimeCommand(LocalTimeNow());
    return Send(command.data(), static_cast<int32_t>(command.size()));
}

bool TrybSerwisowy::SendSetClockDate()
{
    const std::string command = ClockDateCommand(LocalTimeNow());
    return Send(command.data(), static_cast<int32_t>(command.size()));
}

// ============================================================================
// sequence actions
// ============================================================================

bool TrybSerwisowy::CheckDeviceMode()
{
    // A logger in either mode is streaming again after the ATO of the connect script, so the
    // identity reads are skipped.
    if (StatusBit(STATUS_TRM4810_MODE) || StatusBit(STATUS_REGISTRATION))
    {
        // The logger is back on line already: end here rather than send a status read
        // into its measurement stream, and say why only once the conversation is over.
        EndSequence();
        TellUser(StatusBit(STATUS_TRM4810_MODE) ? MSG_TRM4810_MODE : MSG_REGISTRATION_RUNNING);
        return true;
    }
    // The 12 codes form a second command-mode phase. In the connect script CHECK_MODE sits at
    // position 6, so they fill positions 7..18; the period read there also updates the value a
    // refused write falls back to.
    const uint8_t identity[] = {SVC_SEND_ESCAPE,       SVC_ESCAPE_OK,   SVC_SEND_READ_PERIOD,    SVC_PERIOD_REPLY,
                                SVC_SEND_READ_DEVICE_NUMBER, SVC_DEVICE_NUMBER_REPLY, SVC_SEND_READ_VERSION,
                                SVC_VERSION_REPLY,     SVC_SHOW_CONNECT, SVC_SEND_ONLINE,         SVC_ONLINE_OK,
                                SEQUENCE_END};
    std::memcpy(commandSequence + commandCursor + 1, identity, sizeof identity);
    return true;
}

bool TrybSerwisowy::BuildRefreshSequence()
{
    const std::vector<uint8_t> codes =
        RefreshCodes(StatusBit(STATUS_CYCLE_RUNS), hoursText->IsEmpty(), cycleStartDateText->IsEmpty(),
                     cycleStartTimeText->IsEmpty(), cycleFileText->IsEmpty());
    // The codes go behind this step, and the dispatcher's increment then lands on their escape.
    std::memcpy(commandSequence + commandCursor + 1, codes.data(), codes.size());
    return true;
}

bool TrybSerwisowy::FinishStatusWrite()
{
    // The page shows what the logger now holds: the flags just written.
    gs_loggerStatus = statusFlags;
    ReleaseStartChecks();
    startCheck->SetValue(StatusBit(STATUS_CYCLE_RUNS));
    startStopEnabledCheck->SetValue(StatusBit(STATUS_BUTTON_ACTIVE));
    // The setting controls are usable only while no cycle runs, and the start check is enabled in
    // either case.
    EnableSettingControls(!StatusBit(STATUS_CYCLE_RUNS));
    startCheck->Enable(true);
    EndSequence();
    TellUser(MSG_SETTINGS_CHANGED);
    return true;
}

bool TrybSerwisowy::FinishClockWrite()
{
    ReleaseStartChecks();
    EndSequence();
    TellUser(MSG_SETTINGS_CHANGED);
    return true;
}

bool TrybSerwisowy::FinishPeriodWrite()
{
    // The period just written becomes the logger's own, so a later refused write falls back to it.
    RememberLoggerPeriod();
    ReleaseStartChecks();
    EndSequence();
    TellUser(MSG_SETTINGS_CHANGED);
    return true;
}

bool TrybSerwisowy::FinishRefused()
{
    ReleaseStartChecks();
    EndSequence();
    TellUser(MSG_SETTING_REFUSED);
    return true;
}

// No message is shown here: giving up only returns the logger to streaming and gives back the
// checks.
bool TrybSerwisowy::FinishGiveUp()
{
    ReleaseStartChecks();
    EndSequence();
    return true;
}

// ============================================================================
// display
// ============================================================================

bool TrybSerwisowy::ShowConnectResult()
{
    // ConnectDevice cleared these boxes, so appending shows just the values read.
    Write(deviceNumberText, DisplayTextToWx(deviceNumberValue));
    Write(versionText, DisplayTextToWx(versionValue));
    startCheck->Enable(true);
    if (StatusBit(STATUS_CYCLE_RUNS))
    {
        startCheck->SetValue(true);
    }
    else
    {
        EnableSettingControls(true);
        startCheck->SetValue(false);
    }
    startStopEnabledCheck->SetValue(StatusBit(STATUS_BUTTON_ACTIVE));
    return true;
}

bool TrybSerwisowy::ShowRefreshResult()
{
    // The period is shown only in an empty hours box, so the text typed there by the user is not
    // overwritten.
    if (hoursText->IsEmpty())
    {
        Write(hoursText, wxString::Format("%02i", periodHours));
        Write(minutesText, wxString::Format("%02i", periodMinutes));
        Write(secondsText, wxString::Format("%02i", periodSeconds));
    }
    Write(rtcTimeText, DisplayTextToWx(deviceTimeText));
    Write(rtcDateText, DisplayTextToWx(deviceDateText));
    // The weekday name is already UTF-8 and is converted as such, while the other device texts are
    // 8-bit.
    Write(rtcWeekdayText, wxString::FromUTF8(deviceWeekdayText.c_str()));
    if (!StatusBit(STATUS_CYCLE_RUNS))
    {
        EnableSettingControls(true);
        startCheck->SetValue(false);
    }
    else
    {
        if (cycleStartDateText->IsEmpty())
            Write(cycleStartDateText,
                  wxString::Format("%04d-%02d-%02d", cycleStartYear, cycleStartMonth, cycleStartDay));
        if (cycleStartTimeText->IsEmpty())
            Write(cycleStartTimeText,
                  wxString::Format("%02d:%02d:%02d", cycleStartHour, cycleStartMinute, cycleStartSecond));
        if (cycleFileText->IsEmpty())
            Write(cycleFileText, DisplayTextToWx(cycleFileName));
        Write(measurementNumberText, wxString::Format("%i", measurementNumber));
        startStopEnabledCheck->SetValue(StatusBit(STATUS_BUTTON_ACTIVE));
        // The combined mask is tested as a whole, so "no errors" is shown only when none of the
        // three error bits is set.
        if (!StatusBit(STATUS_SD_WRITE_ERROR | STATUS_THERMOMETER_ERROR | STATUS_CYCLES_SKIPPED))
        {
            Write(statusText, wxString::FromUTF8("BRAK BŁĘDÓW"));
        }
        else
        {
            wxString text;
            // Each set error adds its own line; with several set, all of them are listed in the
            // order of their bits.
            if (StatusBit(STATUS_SD_WRITE_ERROR))
                text += wxString::FromUTF8("błąd zapisu na kartę SD\n");
            if (StatusBit(STATUS_THERMOMETER_ERROR))
                text += wxString::FromUTF8("błąd odczytu termometru\n");
            if (StatusBit(STATUS_CYCLES_SKIPPED))
                text += wxString::FromUTF8("pominięcie 1 lub więcej cyklu pomiarów");
            Write(statusText, text);
        }
        startCheck->SetValue(true);
    }
    startCheck->Enable(true);
    return true;
}
