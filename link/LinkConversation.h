/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkConversation.h
// Purpose:     The link's state and its conversations: who may change them, what the
//              layers above are told
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstddef>
#include <cstdint>

/// The link's state (LINK_NONE ... LINK_SEARCH). Only link/ changes it.
uint8_t CurrentLinkState();

/// A conversation runs: its script has steps left. A box that a conversation's last step
/// shows finds none running; so does a drop of the link, which ends the script.
bool ConversationRuns();

/// How a conversation ended.
enum class ConversationEnd : uint8_t
{
    Done,        ///< the logger streams again
    NotStarted,  ///< given up before its first command went out
    LinkDropped, ///< the link ended under it (DropLink)
};

/// How the link was lost.
enum class LinkLoss : uint8_t
{
    LineHungUp,     ///< the receive thread found the line hung up (an unplugged adapter)
    PortWontOpen,   ///< a reconnection's port did not open; why is in receiverOpenError
};

/// A lost link: why, the state it was in when the loss came, and the port and rate it
/// had (a drop to LINK_LOST forgets them).
struct LinkLossReport
{
    LinkLoss reason = LinkLoss::LineHungUp;
    uint8_t stateBefore = 0;
    int32_t port = 0;
    int32_t baudIndex = 0;
};

/// What link/ tells the layers above. Set once by the main frame; a test may set its own.
/// Every call comes on the GUI thread.
class LinkObserver
{
public:
    virtual ~LinkObserver() = default;
    /// The receive thread holds the port of a found or reconnected logger, and the link is
    /// on line: the connect conversation is due.
    virtual void Opened() = 0;
    /// The link is lost, and already dropped to LINK_LOST.
    virtual void Lost(const LinkLossReport& loss) = 0;
    /// A conversation ended; with the link (LinkDropped) whatever it held on the page goes,
    /// and no logger is known any more.
    virtual void ConversationEnded(ConversationEnd reason) = 0;
    /// A catalogue message for the user: a box, or the status bar while the program
    /// reconnects by itself.
    virtual void Message(unsigned code) = 0;
};

/// Sets the observer (nullptr: none). Without one a message shows its box, and a lost
/// line shows MSG_NO_RESPONSE.
void SetLinkObserver(LinkObserver* observer);
LinkObserver* CurrentLinkObserver();

/// Tells the user a catalogue message through the observer (its box when none is set).
void TellUser(unsigned code);

/// What the conversations of one kind register with the link: their reply lines, and the
/// give-up of a step that has seen only lines it did not take for STEP_GIVE_UP_MS.
struct ConversationHandler
{
    void (*line)(const char* line) = nullptr;
    void (*giveUp)() = nullptr;
};

/// Registers the handler of the conversations in @a state (LINK_SERVICE or LINK_FILE).
/// Set once by the main frame; a test may put in its own for a while.
void SetConversationHandler(uint8_t state, const ConversationHandler& handler);
ConversationHandler ConversationHandlerOf(uint8_t state);

/// The only way a conversation begins: sends its first command (ObslugaUART::SendCommand)
/// and, once that has gone out, the link's state becomes @a state (LINK_SERVICE or
/// LINK_FILE), whose handler gets the reply lines. False when the command could not be
/// sent (the link is dropped then, as with any send).
bool BeginConversation(uint8_t state, const char* bytes, size_t length);

/// The only way a conversation ends short of the link's drop: the logger streams again
/// (LINK_ONLINE) and the observer hears @a reason.
void EndConversation(ConversationEnd reason);

/// Test seam: puts the link's state as a test needs it without a logger. The program
/// never calls it.
void SetLinkStateForTest(uint8_t state);
