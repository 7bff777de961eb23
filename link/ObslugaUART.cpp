/////////////////////////////////////////////////////////////////////////////
// Name:        link/ObslugaUART.cpp
// Purpose:     Transfer buffers, pause handshake, transactions and the poll
/////////////////////////////////////////////////////////////////////////////

#include "link/ObslugaUART.h"

#include <cstring>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "import/TrybPolecen.h"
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

namespace
{
// The GUI thread's hold on receiverMutex; only the GUI thread touches these.
std::unique_lock<std::mutex> gs_pauseLock(receiverMutex, std::defer_lock);
int gs_pauseDepth = 0;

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
        return false;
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

void ResetReceiveRing()
{
    ObslugaUART uart;
    uart.PauseReceiver();
    ResetRingPointers();
    uart.ResumeReceiver();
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
    if (!receiverRunning.load() || !portOpen.load())
    {
        // The link is gone (the thread ended): nothing would ever send or answer.
        ResetCommandSequence();
        linkState = LINK_LOST;
        ProceduryOgolne().ShowMessage(MSG_NO_RESPONSE);
        return false;
    }
    wxCHECK_MSG(data == txBuffer && len >= 0 && len <= TX_BUFFER_SIZE, false, "command must sit in txBuffer");
    PauseReceiver();
    lineTerminator = '\r';
    ResetRingPointers();
    // A line captured for the previous command but never dispatched (the conversation
    // was cut) must not be taken for this command's reply.
    serviceReplyReady = false;
    fileReplyReady = false;
    txStart = txBuffer;
    txEnd = txBuffer + len;
    txPending = len > 0;
    ResumeReceiver();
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
/// One poll tick of a conversation: dispatches the line captured on the previous tick,
/// or captures a line that has become complete.
template <typename Dispatch>
void PollReplyLine(char* line, bool& ready, Dispatch dispatch)
{
    if (!portOpen.load())
        return;
    if (ready)
    {
        ready = false;
        dispatch(line);
        return;
    }
    if (rxRead == rxWrite.load())
        return;
    ObslugaUART uart;
    uart.PauseReceiver();
    TakeReplyLine(line, ready);
    uart.ResumeReceiver();
}
} // namespace

void ObslugaUART::PollServiceLine()
{
    PollReplyLine(serviceLine, serviceReplyReady, [](const char* line) { TrybSerwisowy().RunServiceSequence(line); });
}

void ObslugaUART::PollFileLine()
{
    PollReplyLine(fileLine, fileReplyReady, [](const char* line) { TrybPolecen().RunFileSequence(line); });
}

bool ObslugaUART::StartReceiver(int32_t port, uint32_t baudRate)
{
    StopReceiver();
    auto* thread = new MyThread_UART_Rx(port, baudRate);
    receiverRunning = true;
    if (thread->Create() != wxTHREAD_NO_ERROR)
    {
        receiverRunning = false;
        delete thread;
        return false;
    }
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

void ObslugaUART::StopReceiver()
{
    if (!receiveThread)
        return;
    wxCHECK_RET(gs_pauseDepth == 0, "the receive thread is paused");
    portOpen = false;
    receiveThread->Wait();
    delete receiveThread;
    receiveThread = nullptr;
}
