/////////////////////////////////////////////////////////////////////////////
// Name:        import/TrybPolecen.cpp
// Purpose:     File commands of the logger's card
/////////////////////////////////////////////////////////////////////////////

#include "import/TrybPolecen.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "text/LoggerText.h"
#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "import/ImportLogic.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "measure/RecordParser.h"
#include "service/TrybSerwisowy.h"

namespace
{
const char FILE_LIST_COMMAND[] = "PLIK_LIST\r";
const char FILE_ACK_COMMAND[] = "OKF\r";

bool SendCommand(const char* bytes, size_t length)
{
    return ObslugaUART().SendCommand(bytes, length);
}

bool EndsConversation(const char* line)
{
    return std::strstr(line, "OK") != nullptr;
}

// The number the file's first record carries, until a line of the transfer has come: the
// logger may finish a measurement of the stream first.
std::optional<uint32_t> gs_firstFileRecord;

/// A whole record that cannot be the file's first and that continues the live stream: the
/// measurement that fell due as the command came in.
bool IsLiveRecordBeforeTransfer(const char* line)
{
    if (!gs_firstFileRecord)
        return false;
    const RecordScan scan = ScanMeasurementRecord(line, std::strlen(line));
    const std::optional<uint32_t> number = RecordNumber(scan.fields[0]);
    const std::optional<uint32_t> lastLive = LastLiveRecordNumber();
    return scan.complete && number && lastLive && *number != *gs_firstFileRecord &&
           static_cast<uint64_t>(*number) == static_cast<uint64_t>(*lastLive) + 1;
}
} // namespace

void ResetFileConversationState()
{
    gs_firstFileRecord.reset();
}

void TrybPolecen::RunFileSequence(const char* line)
{
    if (!line)
        line = "";
    for (;;)
    {
        const uint8_t code = commandSequence[commandCursor];
        switch (code)
        {
        case FILE_SEND_LIST:
        case FILE_SEND_RETRY:
            // The link leaves the stream once the command has gone out; one that could not
            // go out has already ended the conversation.
            if (code == FILE_SEND_LIST ? SendFileList() : SendFileRetry())
                ++commandCursor;
            return;
        case FILE_LIST_REPLY:
        case FILE_RECORD_REPLY:
            if (!(code == FILE_LIST_REPLY ? HandleListReply(line) : HandleRecordReply(line)))
                return;
            EndConversation(ConversationEnd::Done);
            ++commandCursor;
            continue;
        case SEQUENCE_END:
            if (CurrentLinkState() == LINK_FILE)
                EndConversation(ConversationEnd::Done);
            ProceduryOgolne().ResetProgressGauge();
            // An import that brought fewer records than it made room for leaves no empty
            // rows of its own below them.
            ReleaseReservedRows();
            TrybSerwisowy().ReleaseStartChecks();
            return;
        default:
            return;
        }
    }
}

void TrybPolecen::GiveUpStep()
{
    ObslugaUART().DropLink(LINK_LOST);
    TellUser(MSG_NO_RESPONSE);
}

bool TrybPolecen::SendFileList()
{
    return BeginConversation(LINK_FILE, FILE_LIST_COMMAND, std::strlen(FILE_LIST_COMMAND));
}

bool TrybPolecen::SendFileRetry()
{
    const std::string command =
        FileRetryCommand(BoxBytes(importFileText), BoxBytes(fromNumberText), BoxBytes(toNumberText));
    if (command.size() > TX_BUFFER_SIZE)
    {
        // Only a name longer than any reply line could do this; nothing is sent.
        ResetCommandSequence();
        EndConversation(ConversationEnd::NotStarted);
        ReleaseReservedRows();
        TrybSerwisowy().ReleaseStartChecks();
        TellUser(MSG_BAD_PARAMETER);
        return false;
    }
    if (!BeginConversation(LINK_FILE, command.data(), command.size()))
        return false;
    // A first number of 0 asks for the file from its first record, which is number 1.
    const int32_t first = AtoiLike(BoxBytes(fromNumberText));
    gs_firstFileRecord = static_cast<uint32_t>(std::max<int32_t>(first, 1));
    return true;
}

bool TrybPolecen::SendFileAck()
{
    return SendCommand(FILE_ACK_COMMAND, std::strlen(FILE_ACK_COMMAND));
}

bool TrybPolecen::HandleListReply(const char* line)
{
    if (EndsConversation(line))
        return true;
    // The acknowledgement first, so that the logger sends the next line while this one
    // is stored; the line is copied before, whoever owns its buffer.
    const std::string entry(line);
    SendFileAck();
    ZakladkaImportu().ParseFileEntry(entry.c_str());
    return false;
}

bool TrybPolecen::HandleRecordReply(const char* line)
{
    if (EndsConversation(line))
        return true;
    if (IsLiveRecordBeforeTransfer(line))
    {
        // Stored as the stream's; the step still waits for the file's first record.
        StoreLiveRecord(line, static_cast<int>(std::strlen(line)));
        ObslugaUART().ReplyNotAccepted();
        return false;
    }
    gs_firstFileRecord.reset();
    const std::string record(line);
    SendFileAck();
    // A line that is no complete record stores nothing; the transfer goes on.
    ParseMeasurementRecord(record.data(), static_cast<int>(record.size()));
    if (progressGauge && fromNumberText && toNumberText)
    {
        const std::optional<int> value =
            ImportProgress(progressGauge->GetRange(), measurementCount, AtoiLike(BoxBytes(fromNumberText)),
                           AtoiLike(BoxBytes(toNumberText)));
        if (value && *value != progressGauge->GetValue())
            progressGauge->SetValue(*value);
    }
    return false;
}
