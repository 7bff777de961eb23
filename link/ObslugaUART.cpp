/////////////////////////////////////////////////////////////////////////////
// Name:        link/ObslugaUART.cpp
// Purpose:     Transfer buffers, pause handshake, transactions and the poll
/////////////////////////////////////////////////////////////////////////////

#include "link/ObslugaUART.h"

#include <chrono>
#include <cstring>

#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "import/TrybPolecen.h"
#include "link/LinkSearch.h"
#include "link/LinkTiming.h"
#include "link/MyThread_UART_Rx.h"
#include "measure/MeasurementStream.h"
#include "service/TrybSerwisowy.h"

uint8_t rxRing[RX_RING_SIZE];
uint8_t* rxRead = rxRing;
std::atomic<uint8_t*> rxWrite{rxRing};
uint8_t txBuffer[TX_BUFFER_SIZE];
uint8_t* txStart = txBuffer;
uint8_t* txEnd = txBuffer;
std::atomic<bool> txPending{false};
uint8_t lineTerminator = '\r';
char serviceLine[REPLY_LINE_SIZE];
bool serviceReplyReady = false;
char fileLine[REPLY_LINE_SIZE];
bool fileReplyReady = false;
uint8_t* lastRxWrite = rxRing;
std::atomic<bool> portOpen{false};
std::atomic<bool> receiverRunning{false};
MyThread_UART_Rx* receiveThread = nullptr;
void (*replyLineHook)(uint8_t state, const char* line) = nullptr;

namespace
{
// The GUI thread's hold on receiverMutex; only the GUI thread touches these.
std::unique_lock<std::mutex> gs_pauseLock(receiverMutex, std::defer_lock);
int gs_pauseDepth = 0;

// The longest the GUI waits for the receive thread to end. The thread sees a stop at
// once (its waits, its stalled writes and its open retries all watch the wake-up
// descriptor); only a driver that hangs in a system call could outlast this.
constexpr std::chrono::milliseconds STOP_LIMIT{1000};

// pollTimer rests (is stopped) after a tick that came when nothing had arrived since
// the tick before; the next bytes that the receive thread hands over start it again
// with this interval. GUI thread only.
bool gs_pollResting = false;
int gs_pollInterval = 50;
bool gs_inputSinceTick = false;

void ResetRingPointers()
{
    rxRead = rxRing;
    rxWrite.store(rxRing);
}

/// Copies a finished reply line (terminator replaced by NUL) out of the ring, or
/// returns false while the line is still incomplete.
bool TakeReplyLine(char* line, bool& ready)
{
    const long len = rxWrite.load() - rxRead;
    if (len <= 0)
    {
        ResetRingPointers();
        return false;
    }
    uint8_t* end = static_cast<uint8_t*>(std::memchr(rxRead, lineTerminator, static_cast<size_t>(len)));
    if (!end)
    {
        if (len >= RX_RING_SIZE)
        {
            // A full ring without a line end can never become a reply, and would stop the
            // receive thread until the watchdog dropped the link: drop it instead, as a
            // wrapping ring would, and go on listening. Its bytes did arrive, so the
            // watchdog's next look sees input.
            ResetRingPointers();
            lastRxWrite = nullptr;
        }
        return false;
    }
    *end = 0;
    const size_t size = std::min<size_t>(static_cast<size_t>(end - rxRead) + 1, REPLY_LINE_SIZE);
    std::memcpy(line, rxRead, size);
    line[size - 1] = 0;
    // What followed the terminator is the start of the next line (a record's tail can
    // come before the "OK" to "+++"); keep it at the ring's start.
    const size_t tail = static_cast<size_t>(rxWrite.load() - (end + 1));
    std::memmove(rxRing, end + 1, tail);
    std::memset(rxRing + tail, 0, sizeof rxRing - tail);
    rxRead = rxRing;
    rxWrite.store(rxRing + tail);
    Timery().StopReplyTimer();
    ready = true;
    return true;
}
} // namespace

void ResetLinkState()
{
    wxCHECK_RET(!receiveThread && gs_pauseDepth == 0, "reset while the receive thread lives");
    std::memset(rxRing, 0, sizeof rxRing);
    ResetRingPointers();
    std::memset(txBuffer, 0, sizeof txBuffer);
    txStart = txEnd = txBuffer;
    txPending = false;
    lineTerminator = '\r';
    std::memset(serviceLine, 0, sizeof serviceLine);
    std::memset(fileLine, 0, sizeof fileLine);
    serviceReplyReady = false;
    fileReplyReady = false;
    lastRxWrite = rxRing;
    portOpen = false;
    gs_pollResting = false;
    gs_pollInterval = 50;
    gs_inputSinceTick = false;
    linkState = LINK_NONE;
    portNumber = 0;
    baudIndex = 0;
    ResetSearchState();
}

void ResetReceiveRing()
{
    ObslugaUART uart;
    uart.PauseReceiver();
    ResetRingPointers();
    ++rxEpoch;
    uart.ResumeReceiver();
}

void EndPollRest()
{
    gs_pollResting = false;
}

void ObslugaUART::PauseReceiver()
{
    if (gs_pauseDepth++ == 0)
        gs_pauseLock.lock();
}

void ObslugaUART::ResumeReceiver()
{
    wxCHECK_RET(gs_pauseDepth > 0, "resume without pause");
    if (--gs_pauseDepth == 0)
        gs_pauseLock.unlock();
}

bool ObslugaUART::StartTransaction(const uint8_t* data, int32_t len)
{
    if (!receiveThread || !receiverRunning.load() || !portOpen.load())
    {
        // The link is gone (the thread ended): nothing would ever send or answer.
        StopReceiver();
        ResetCommandSequence();
        linkState = LINK_LOST;
        ProceduryOgolne().ShowMessage(MSG_NO_RESPONSE);
        return false;
    }
    wxCHECK_MSG(data == txBuffer && len >= 0 && len <= TX_BUFFER_SIZE, false, "command must sit in txBuffer");
    // A conversation that leaves the stream first stores the records that came in since
    // the last poll tick: emptying the ring would lose them.
    if (linkState == LINK_ONLINE)
        PollMeasurementStream(linkState);
    PauseReceiver();
    lineTerminator = '\r';
    ResetRingPointers();
    ++rxEpoch;
    // A line captured for the previous command but never dispatched (the conversation
    // was cut) must not be taken for this command's reply.
    serviceReplyReady = false;
    fileReplyReady = false;
    txStart = txBuffer;
    txEnd = txBuffer + len;
    txPending = len > 0;
    ResumeReceiver();
    receiveThread->Wake();
    const int index = (baudIndex >= 0 && baudIndex < 8) ? baudIndex : 7;
    ArmReplyTimer(static_cast<uint32_t>(baudTable[index]), len, rxWrite.load());
    return true;
}

void ObslugaUART::ArmReplyTimer(uint32_t baudRate, int32_t len, uint8_t* rxWriteSnapshot)
{
    lastRxWrite = rxWriteSnapshot;
    Timery timers;
    timers.StopReplyTimer();
    timers.StartReplyTimer(ReplyTimeMs(baudRate, len));
}

void ObslugaUART::PollMeasurementStream(uint8_t /*state*/)
{
    if (!portOpen.load() || rxRead == rxWrite.load())
        return;
    PauseReceiver();
    const long len = rxWrite.load() - rxRead;
    if (len <= 0)
    {
        ResetRingPointers();
        rxRing[0] = 0;
    }
    else
    {
        // Every complete record is stored; an incomplete tail moves to the ring's
        // start and waits for the rest.
        const int consumed = StoreMeasurementRecords(reinterpret_cast<const char*>(rxRead), static_cast<int>(len));
        if (consumed >= len)
        {
            ResetRingPointers();
            rxRing[0] = 0;
        }
        else if (consumed == 0 && len >= RX_RING_SIZE)
        {
            // A full ring without one complete record can never complete: drop it so
            // the stream recovers, as a wrapping ring would.
            ResetRingPointers();
            rxRing[0] = 0;
        }
        else if (consumed > 0)
        {
            const size_t tail = static_cast<size_t>(len - consumed);
            std::memmove(rxRing, rxRead + consumed, tail);
            rxRead = rxRing;
            rxWrite.store(rxRing + tail);
        }
    }
    ResumeReceiver();
}

namespace
{
/// Takes a reply line that has become complete and hands it to its dispatcher at once.
template <typename Dispatch>
bool PollReplyLine(char* line, bool& ready, Dispatch dispatch)
{
    if (!portOpen.load())
        return false;
    if (!ready && rxRead != rxWrite.load())
    {
        ObslugaUART uart;
        uart.PauseReceiver();
        TakeReplyLine(line, ready);
        uart.ResumeReceiver();
    }
    if (!ready)
        return false;
    ready = false;
    if (replyLineHook)
        replyLineHook(linkState, line);
    dispatch(line);
    return true;
}

bool PollServiceReply()
{
    return PollReplyLine(serviceLine, serviceReplyReady,
                         [](const char* line) { TrybSerwisowy().RunServiceSequence(line); });
}

bool PollFileReply()
{
    return PollReplyLine(fileLine, fileReplyReady, [](const char* line) { TrybPolecen().RunFileSequence(line); });
}
} // namespace

void ObslugaUART::PollServiceLine()
{
    PollServiceReply();
}

void ObslugaUART::PollFileLine()
{
    PollFileReply();
}

void ObslugaUART::PollOnce()
{
    // A line that the dispatcher did not take as its reply leaves what followed it in
    // the ring (a record's tail before an "OK"): look at that at once, not a tick later.
    // A reply that was taken starts the next command, which empties the ring.
    for (int lines = 0; lines < RX_RING_SIZE; ++lines)
    {
        bool dispatched;
        switch (linkState)
        {
        case LINK_SERVICE:
            dispatched = PollServiceReply();
            break;
        case LINK_FILE:
            dispatched = PollFileReply();
            break;
        default:
            PollMeasurementStream(linkState);
            return;
        }
        if (!dispatched || rxRead == rxWrite.load())
            return;
    }
}

void ObslugaUART::OnPollTick()
{
    PollOnce();
    // Nothing new arrived since the last tick: no more ticks until the receive thread
    // hands over more, since what waits in the ring cannot change before then.
    const bool idle = !gs_inputSinceTick;
    gs_inputSinceTick = false;
    if (idle && pollTimer && pollTimer->IsRunning())
    {
        gs_pollInterval = pollTimer->GetInterval();
        pollTimer->Stop();
        gs_pollResting = true;
    }
}

void ObslugaUART::OnReceiverInput()
{
    if (!pollTimer)
        return;
    gs_inputSinceTick = true;
    if (gs_pollResting)
    {
        gs_pollResting = false;
        pollTimer->Start(gs_pollInterval, wxTIMER_CONTINUOUS);
    }
    // A stopped poll (a save in progress, the link dropped) leaves the bytes waiting.
    if (pollTimer->IsRunning())
        PollOnce();
}

bool ObslugaUART::StartReceiver(int32_t port, uint32_t baudRate)
{
    if (!StopReceiver())
        return false;
    auto* thread = new MyThread_UART_Rx(port, baudRate);
    if (!thread->IsUsable() || thread->Create() != wxTHREAD_NO_ERROR)
    {
        delete thread;
        return false;
    }
    receiverRunning = true;
    thread->SetPriority(wxPRIORITY_MIN);
    if (thread->Run() != wxTHREAD_NO_ERROR)
    {
        receiverRunning = false;
        delete thread;
        return false;
    }
    receiveThread = thread;
    return true;
}

bool ObslugaUART::StopReceiver()
{
    if (!receiveThread)
        return true;
    receiveThread->RequestStop();
    // A pause that the caller holds would keep the thread from seeing the stop. Once
    // stopping, the thread hands nothing over and sends nothing, so letting it through
    // does not disturb whatever the pause protects.
    const bool paused = gs_pauseDepth > 0;
    if (paused)
        gs_pauseLock.unlock();
    const bool ended = receiveThread->WaitFinished(STOP_LIMIT);
    if (paused)
        gs_pauseLock.lock();
    if (!ended)
        return false; // still alive: kept, so that the next call tries again
    receiveThread->Wait();
    delete receiveThread;
    receiveThread = nullptr;
    return true;
}
