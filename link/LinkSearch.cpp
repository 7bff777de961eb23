/////////////////////////////////////////////////////////////////////////////
// Name:        link/LinkSearch.cpp
// Purpose:     Finding the logger over ports and rates; the reply watchdog
/////////////////////////////////////////////////////////////////////////////

#include "link/LinkSearch.h"

#include <cerrno>

#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "link/CComm.h"
#include "link/LinkConversation.h"
#include "link/LinkStateWrite.h"
#include "link/LinkTiming.h"
#include "link/ObslugaUART.h"

namespace
{
const uint8_t PROBE[3] = {'+', '+', '+'};
constexpr int PROBE_REPLY_SIZE = 20;
constexpr int RESTART_NO_PORT_MS = 100;
constexpr int RESTART_NO_ANSWER_MS = 110;

// A port of this search was refused for lack of permission.
bool gs_permissionRefused = false;

const char PERMISSION_HINT[] =
    "Do co najmniej jednego portu szeregowego brak uprawnień.\n"
    "Może być potrzebne dodanie użytkownika do grupy dialout\n"
    "(sudo usermod -aG dialout $USER) i ponowne zalogowanie się.";

bool OpenProbePort(CComm& comm, uint32_t rate)
{
    int error = 0;
    if (comm.OpenPort(static_cast<uint8_t>(portNumber & 0xFF), rate, 8, 0, 0, FLOW_NONE, &error))
        return true;
    if (error == EACCES)
        gs_permissionRefused = true;
    return false;
}

void Restart(int ms)
{
    Timery timers;
    timers.StopSearchTimer();
    timers.StartSearchTimer(ms);
}

void GiveUp()
{
    ObslugaUART().DropLink(LINK_LOST);
    const MessageEntry* entry = FindMessage(MSG_CONNECT_FAILED);
    if (gs_permissionRefused && entry)
        ShowModalBox(wxString::FromUTF8(entry->text) + "\n\n" + wxString::FromUTF8(PERMISSION_HINT),
                     wxString::FromUTF8(entry->caption), entry->style);
    else
        TellUser(MSG_CONNECT_FAILED);
    gs_permissionRefused = false;
}

// The link being opened is a reconnection's try, on this port and rate index.
bool gs_reconnecting = false;
int32_t gs_tryPort = 0;
int32_t gs_tryBaudIndex = 0;

/// The receive thread has the port (the link is on line), or could not get it.
void OnLinkOpened(bool ok)
{
    const bool reconnecting = gs_reconnecting;
    gs_reconnecting = false;
    LinkObserver* observer = CurrentLinkObserver();
    if (ok)
    {
        // The connect conversation is the layers above's.
        if (observer)
            observer->Opened();
        return;
    }
    if (!reconnecting)
    {
        TellUser(MSG_CONNECT_FAILED);
        return;
    }
    if (observer)
    {
        LinkLossReport loss;
        loss.reason = LinkLoss::PortWontOpen;
        loss.stateBefore = CurrentLinkState();
        loss.port = gs_tryPort;
        loss.baudIndex = gs_tryBaudIndex;
        observer->Lost(loss);
    }
}

/// The connect step of a search and of a reconnection: the receive thread takes the port,
/// and once it has opened it the connect conversation starts, however long the driver
/// takes. A reconnection's thread tries the port once.
bool Connect(int32_t port, int32_t rateIndex, bool reconnect)
{
    gs_reconnecting = reconnect;
    gs_tryPort = port;
    gs_tryBaudIndex = rateIndex;
    if (ObslugaUART().StartLink(port, static_cast<uint32_t>(baudTable[rateIndex & 7]), &OnLinkOpened, !reconnect))
        return true;
    gs_reconnecting = false;
    return false;
}

void Found()
{
    CComm().ClosePort();
    if (!Connect(portNumber, baudIndex, false))
        TellUser(MSG_CONNECT_FAILED);
}
} // namespace

void ResetSearchState()
{
    searchPhase = SEARCH_FRESH;
    gs_permissionRefused = false;
    gs_reconnecting = false;
}

bool ReconnectTry(int32_t port, int32_t rateIndex)
{
    portNumber = port;
    baudIndex = rateIndex;
    // The receive thread opens the port: a driver that takes its time with an open keeps
    // that thread waiting, never the window. An unplugged adapter has no device, and the
    // try fails at once.
    return Connect(port, rateIndex, true);
}

bool IsProbeAnswer(const uint8_t* reply, uint16_t count)
{
    return count >= 2 && reply[0] == 'O' && reply[1] == 'K';
}

const char* PermissionHint()
{
    return PERMISSION_HINT;
}

void SearchStep()
{
    CComm comm;
    bool scan = false;

    const uint8_t entry = CurrentLinkState();
    // The search opens ports itself: no receive thread may hold one meanwhile (one still
    // opening its port from the search before, or one left in a conversation's state).
    if (receiveThread)
        ObslugaUART().DropLink(entry == LINK_LOST ? LINK_LOST : LINK_SEARCH);
    if (entry != LINK_SEARCH)
        gs_permissionRefused = false;

    switch (entry)
    {
    case LINK_NONE:
        searchPhase = SEARCH_FRESH;
        break;
    case LINK_LOST:
        portNumber = 1;
        baudIndex = BAUD_INDEX_NONE;
        searchPhase = SEARCH_FRESH;
        break;
    default:
        if (searchPhase == SEARCH_STORED_TRIED)
        {
            baudIndex = BAUD_INDEX_NONE;
            searchPhase = SEARCH_SCANNING;
            portNumber = 1;
            SetLinkState(LINK_SEARCH);
            scan = true;
        }
        break;
    }

    if (!scan)
    {
        SetLinkState(LINK_SEARCH);
        if (portNumber > PORT_NUMBER_LAST)
        {
            GiveUp();
            return;
        }
        if (baudIndex == BAUD_INDEX_NONE)
        {
            scan = true;
        }
        else if (searchPhase == SEARCH_FRESH)
        {
            searchPhase = SEARCH_STORED_TRIED;
        }
        else
        {
            ++baudIndex;
            if (baudIndex >= BAUD_INDEX_NONE)
            {
                ++portNumber;
                Restart(RESTART_NO_PORT_MS);
                return;
            }
        }
    }

    if (scan)
    {
        // Port scan: the first port that opens at all is probed.
        while (!OpenProbePort(comm, 1200))
        {
            if (++portNumber > PORT_NUMBER_LAST)
            {
                GiveUp();
                return;
            }
        }
        WriteNumber(portText, portNumber);
        comm.ClosePort();
        baudIndex = 7;
    }

    // A stored rate index outside the table cannot be probed; treat it like a port
    // that does not open at that rate.
    if (baudIndex < 0 || baudIndex >= BAUD_INDEX_NONE)
    {
        Restart(RESTART_NO_PORT_MS);
        return;
    }
    const uint32_t rate = static_cast<uint32_t>(baudTable[baudIndex]);
    WriteNumber(baudText, rate);
    if (!OpenProbePort(comm, rate))
    {
        Restart(RESTART_NO_PORT_MS);
        return;
    }
    comm.WriteBuffer(PROBE, sizeof PROBE);
    uint8_t reply[PROBE_REPLY_SIZE];
    const uint16_t count = comm.ReadWithTimeout(reply, PROBE_REPLY_SIZE, ProbeWindowMs(rate));
    if (IsProbeAnswer(reply, count))
    {
        Found();
        return;
    }
    comm.ClosePort();
    Restart(RESTART_NO_ANSWER_MS);
}

void ReplyWatchdog()
{
    uint8_t* const now = rxWrite.load();
    if (now != lastRxWrite && ObslugaUART().InputMayStillAnswer())
    {
        lastRxWrite = now;
        Timery().StartReplyTimer(1000);
        return;
    }
    // The link goes first, then the user hears of it: one box per loss, and a reply that
    // comes while the box is open finds no conversation to answer.
    ObslugaUART().DropLink(LINK_LOST);
    TellUser(MSG_NO_RESPONSE);
}
