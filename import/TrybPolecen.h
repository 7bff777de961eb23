/////////////////////////////////////////////////////////////////////////////
// Name:        import/TrybPolecen.h
// Purpose:     File commands of the logger's card
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>

/// Step codes of the file conversations (the script ends with SEQUENCE_END).
enum : uint8_t
{
    FILE_SEND_LIST = 0,
    FILE_LIST_REPLY = 1,
    FILE_SEND_RETRY = 2,
    FILE_RECORD_REPLY = 3
};

/// Forgets what the record conversation under way expects (program start).
void ResetFileConversationState();

class TrybPolecen
{
public:
    virtual ~TrybPolecen() = default;

    /// Works through the file conversation script with one reply line (an empty text
    /// starts a conversation just loaded into commandSequence).
    void RunFileSequence(const char* line);

    /// Each sends its command; false when it could not be sent (the link is gone, or
    /// the record command does not fit the transmit buffer).
    bool SendFileList();
    bool SendFileRetry();
    bool SendFileAck();

    /// A step that waited too long seeing only lines it did not take: the link is dropped.
    void GiveUpStep();

    /// True when the line ends the conversation.
    bool HandleListReply(const char* line);
    bool HandleRecordReply(const char* line);
};
