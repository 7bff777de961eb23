/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkConversation.cpp
// Purpose:     The link's state and its conversations: who may change them, what the
//              layers above are told
/////////////////////////////////////////////////////////////////////////////

#include "link/LinkConversation.h"

#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkStateWrite.h"
#include "link/ObslugaUART.h"

namespace
{
// Starts at LINK_NONE; SetLinkState writes any value without checking it.
uint8_t gs_linkState = LINK_NONE;
LinkObserver* gs_observer = nullptr;
ConversationHandler gs_serviceHandler;
ConversationHandler gs_fileHandler;

// Only LINK_SERVICE and LINK_FILE have a slot; any other state gives nullptr, so a set is ignored
// and a lookup returns a handler with both pointers null.
ConversationHandler* HandlerSlot(uint8_t state)
{
    switch (state)
    {
    case LINK_SERVICE: return &gs_serviceHandler;
    case LINK_FILE: return &gs_fileHandler;
    default: return nullptr;
    }
}
} // namespace

uint8_t CurrentLinkState()
{
    return gs_linkState;
}

void SetLinkState(uint8_t state)
{
    gs_linkState = state;
}

bool ConversationRuns()
{
    // Reads the shared script and its cursor, not the link state.
    return commandSequence[commandCursor] != SEQUENCE_END;
}

void SetLinkObserver(LinkObserver* observer)
{
    gs_observer = observer;
}

LinkObserver* CurrentLinkObserver()
{
    return gs_observer;
}

void TellUser(unsigned code)
{
    if (gs_observer)
        gs_observer->Message(code);
    else
        ProceduryOgolne().ShowMessage(code);
}

void SetConversationHandler(uint8_t state, const ConversationHandler& handler)
{
    if (ConversationHandler* slot = HandlerSlot(state))
        *slot = handler;
}

ConversationHandler ConversationHandlerOf(uint8_t state)
{
    const ConversationHandler* slot = HandlerSlot(state);
    return slot ? *slot : ConversationHandler();
}

bool BeginConversation(uint8_t state, const char* bytes, size_t length)
{
    // The state changes only after the send succeeded; on failure it stays as the send left it.
    if (!ObslugaUART().SendCommand(bytes, length))
        return false;
    SetLinkState(state);
    return true;
}

void EndConversation(ConversationEnd reason)
{
    // The state is LINK_ONLINE before the observer hears, so ConversationEnded already sees the
    // link streaming; without an observer only the state changes.
    SetLinkState(LINK_ONLINE);
    if (gs_observer)
        gs_observer->ConversationEnded(reason);
}

void SetLinkStateForTest(uint8_t state)
{
    SetLinkState(state);
}
