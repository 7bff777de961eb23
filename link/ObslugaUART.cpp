/////////////////////////////////////////////////////////////////////////////
// Name:        link/ObslugaUART.cpp
// Purpose:     The link's GUI side: its life, commands, the reply watchdog's arming
//              and the poll
/////////////////////////////////////////////////////////////////////////////

#include "link/ObslugaUART.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/LinkStateWrite.h"
#include "link/LinkTiming.h"
#include "link/MyThread_UART_Rx.h"
#include "measure/MeasurementStream.h"
#include "measure/RecordParser.h"

uint8_t lineTerminator = '\r';
char serviceLine[REPLY_LINE_SIZE];
bool serviceReplyReady = false;
char fileLine[REPLY_LINE_SIZE];
bool fileReplyReady = false;
uint8_t* lastRxWrite = rxRing;
MyThread_UART_Rx* receiveThread = nullptr;
void (*replyLineHook)(uint8_t state, const char* line) = nullptr;
bool replyLineBegunBeforeCommand = false;

namespace
{
using Clock = std::chrono::steady_clock;

// The GUI thread's hold on receiverMutex; only the GUI thread touches these.
std::unique_lock<std::mutex> gs_pauseLock(receiverMutex, std::defer_lock);
int gs_pauseDepth = 0;

// The longest the GUI waits for the receive thread to end. The thread sees a stop at
// once (its waits, its stalled writes and its open retries all watch the wake-up
// descriptor); only a driver that hangs in a system call could outlast this.
constexpr std::chrono::milliseconds STOP_LIMIT{1000};

// The receive thread that runs now, counted, so that news of an earlier one is ignored.
uint32_t gs_generation = 0;
void (*gs_onOpened)(bool ok) = nullptr;

// A record on the line when a conversation began. The logger finishes it before it
// answers; its head stays here until the line that completes it has come.
std::string gs_recordHead;
enum class LiveRecords
{
    None,
    FirstLine,  ///< only the first line can complete the held head (file commands)
    UntilReply, ///< whole records may come until the first reply line
};
LiveRecords gs_liveRecords = LiveRecords::None;
// The conversation's command left the stream: what came before it went out is still the
// stream's, and is sorted out before the first reply line is taken.
bool gs_commandFromStream = false;
// Its replies are never records (the escape, the file list): records of the stream may
// still come first, whole, and are stored until the reply.
bool gs_repliesAreNoRecords = false;
bool gs_beforeCommandPending = false;
// A line had begun, and not ended, when the command went out: the next line is its rest.
bool gs_lineBegunBeforeCommand = false;

bool EndsALine(const char* bytes, size_t length)
{
    return length == 0 || bytes[length - 1] == static_cast<char>(lineTerminator) || bytes[length - 1] == '\n';
}

// The step under way: when its command went out, and how many lines it did not take.
Clock::time_point gs_stepSent;
int gs_linesNotTaken = 0;
// The line under way has outgrown any reply line: its bytes can answer nothing.
bool gs_lineOverlong = false;

void ResetRingPointers()
{
    rxRead = rxRing;
    rxWrite.store(rxRing);
}

int CurrentRate()
{
    const int index = (baudIndex >= 0 && baudIndex < BAUD_INDEX_NONE) ? baudIndex : BAUD_INDEX_NONE - 1;
    return baudTable[index];
}

/// Copies a finished reply line (terminator replaced by NUL) out of the ring, or
/// returns false while the line is still incomplete. Called with the thread parked.
bool TakeReplyLine(char* line, bool& ready)
{
    // A reply line never begins with a line feed: one that ended the previous line (CR LF
    // from a logger that sends both) may come after its CR was already taken.
    while (rxRead < rxWrite.load() && *rxRead == '\n')
        ++rxRead;
    const long len = rxWrite.load() - rxRead;
    if (len <= 0)
    {
        ResetRingPointers();
        return false;
    }
    uint8_t* end = static_cast<uint8_t*>(std::memchr(rxRead, lineTerminator, static_cast<size_t>(len)));
    if (!end)
    {
        if (len >= REPLY_LINE_SIZE)
            gs_lineOverlong = true;
        if (rxRead > rxRing)
        {
            std::memmove(rxRing, rxRead, static_cast<size_t>(len));
            rxRead = rxRing;
            rxWrite.store(rxRing + len);
        }
        else if (len >= RX_RING_SIZE)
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
    gs_lineOverlong = false;
    const size_t size = std::min<size_t>(static_cast<size_t>(end - rxRead) + 1, REPLY_LINE_SIZE);
    std::memcpy(line, rxRead, size);
    line[size - 1] = 0;
    // What followed the terminator is the start of the next line: keep it at the ring's
    // start.
    const size_t tail = static_cast<size_t>(rxWrite.load() - (end + 1));
    std::memmove(rxRing, end + 1, tail);
    std::memset(rxRing + tail, 0, sizeof rxRing - tail);
    rxRead = rxRing;
    rxWrite.store(rxRing + tail);
    Timery().StopReplyTimer();
    ready = true;
    return true;
}

/// A line that, after the record head held back at the conversation's start, makes a
/// complete record is live: stored in the table with every other whole record it holds (a
/// head whose "T8=" is damaged ends at the next record's "N:", which the line completes),
/// and no reply.
bool TakeLiveRecord(const char* line)
{
    if (gs_liveRecords == LiveRecords::None)
        return false;
    std::string candidate = gs_recordHead;
    gs_recordHead.clear();
    candidate += line;
    if (gs_liveRecords == LiveRecords::FirstLine)
        gs_liveRecords = LiveRecords::None;
    if (!ScanMeasurementRecord(candidate.data(), candidate.size()).complete)
        return false;
    StoreLiveRecords(candidate.data(), static_cast<int>(candidate.size()));
    return true;
}

// While the logger streams its records are taken at most this often: at the line's full
// rate a record comes every 8 ms, and a wake-up of the window for each cost more than
// storing them. Replies are taken at once.
constexpr std::chrono::milliseconds STREAM_POLL_INTERVAL{25};
std::chrono::steady_clock::time_point gs_lastStreamPoll;
wxTimer* gs_streamPollTimer = nullptr;

void StopStreamPollTimer()
{
    if (gs_streamPollTimer)
        gs_streamPollTimer->Stop();
}

void PollNow()
{
    inputNoticePending = false;
    gs_lastStreamPoll = std::chrono::steady_clock::now();
    ObslugaUART().PollOnce();
}

void OnReceiverInput(uint32_t generation)
{
    if (generation != gs_generation || !receiveThread)
    {
        inputNoticePending = false;
        return;
    }
    const auto since = std::chrono::steady_clock::now() - gs_lastStreamPoll;
    if (CurrentLinkState() != LINK_ONLINE || since >= STREAM_POLL_INTERVAL)
    {
        PollNow();
        return;
    }
    // The notice stays pending, so the thread posts no more until the poll has run.
    if (!gs_streamPollTimer)
    {
        gs_streamPollTimer = new wxTimer;
        gs_streamPollTimer->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (receiveThread)
                PollNow();
            else
                inputNoticePending = false;
        });
    }
    if (!gs_streamPollTimer->IsRunning())
        gs_streamPollTimer->StartOnce(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(STREAM_POLL_INTERVAL - since).count()) + 1);
}

void OnReceiverLineGone(uint32_t generation)
{
    if (generation != gs_generation || !receiveThread)
        return;
    // A command that the thread never took will never leave: every byte in the ring
    // came before it.
    ObslugaUART uart;
    uart.PauseReceiver();
    if (rxBeforeCommand < 0)
        rxBeforeCommand = rxWrite.load() - rxRing;
    uart.ResumeReceiver();
    // What came before the hang-up is taken first: records are stored, a reply is answered.
    uart.PollOnce();
    if (generation != gs_generation || !receiveThread)
        return;
    LinkLossReport loss;
    loss.reason = LinkLoss::LineHungUp;
    loss.stateBefore = CurrentLinkState();
    loss.port = portNumber;
    loss.baudIndex = baudIndex;
    ObslugaUART().DropLink(LINK_LOST);
    if (LinkObserver* observer = CurrentLinkObserver())
        observer->Lost(loss);
    else
        ProceduryOgolne().ShowMessage(MSG_NO_RESPONSE);
}

void OnReceiverOpened(uint32_t generation, bool ok)
{
    if (generation != gs_generation || !receiveThread)
        return;
    void (*onOpened)(bool) = gs_onOpened;
    gs_onOpened = nullptr;
    if (ok)
        SetLinkState(LINK_ONLINE);
    else
        ObslugaUART().DropLink(LINK_LOST);
    if (onOpened)
        onOpened(ok);
}

/// Once the command has gone out, settles what came before it: records of the stream are
/// stored, a record still on the line becomes the held head, and for a command that did
/// not leave the stream the bytes are dropped (they cannot answer it). Returns false while
/// the command still waits to be sent. Called with the thread parked.
bool SettleBytesBeforeCommand()
{
    if (rxBeforeCommand < 0)
        return false;
    const long before = std::min<long>(rxBeforeCommand, rxWrite.load() - rxRead);
    std::string stream;
    if (before > 0)
    {
        stream.assign(reinterpret_cast<const char*>(rxRead), static_cast<size_t>(before));
        const size_t tail = static_cast<size_t>(rxWrite.load() - (rxRead + before));
        std::memmove(rxRing, rxRead + before, tail);
        rxRead = rxRing;
        rxWrite.store(rxRing + tail);
    }
    rxBeforeCommand = 0;
    if (!gs_beforeCommandPending)
        return true;
    gs_beforeCommandPending = false;
    if (!gs_commandFromStream)
    {
        if (!stream.empty())
            gs_lineBegunBeforeCommand = !EndsALine(stream.data(), stream.size());
        return true;
    }
    std::string text = gs_recordHead + stream;
    const int consumed = StoreLiveRecords(text.data(), static_cast<int>(text.size()));
    gs_recordHead = std::string(PendingRecordStart(std::string_view(text).substr(static_cast<size_t>(consumed))));
    gs_liveRecords = gs_repliesAreNoRecords ? LiveRecords::UntilReply
                                        : (gs_recordHead.empty() ? LiveRecords::None : LiveRecords::FirstLine);
    return true;
}

/// Takes a reply line that has become complete and hands it to its dispatcher at once.
bool PollReplyLine(char* line, bool& ready, uint8_t state)
{
    // A thread that the line's hang-up ended has closed its port, but what it read is
    // still the logger's.
    if (!receiveThread)
        return false;
    if (!ready && (gs_beforeCommandPending || rxRead != rxWrite.load()))
    {
        ObslugaUART uart;
        uart.PauseReceiver();
        if (SettleBytesBeforeCommand())
            TakeReplyLine(line, ready);
        uart.ResumeReceiver();
    }
    if (!ready)
        return false;
    ready = false;
    replyLineBegunBeforeCommand = gs_lineBegunBeforeCommand;
    gs_lineBegunBeforeCommand = false;
    // An empty line is no reply: a CR alone ends a record whose "C" came before the command.
    if (TakeLiveRecord(line) || line[0] == 0)
    {
        // The step still waits for its reply.
        ObslugaUART().ReplyNotAccepted();
        return true;
    }
    if (replyLineHook)
        replyLineHook(state, line);
    if (void (*dispatch)(const char*) = ConversationHandlerOf(state).line)
        dispatch(line);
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
    rxBeforeCommand = 0;
    lineTerminator = '\r';
    std::memset(serviceLine, 0, sizeof serviceLine);
    std::memset(fileLine, 0, sizeof fileLine);
    serviceReplyReady = false;
    fileReplyReady = false;
    lastRxWrite = rxRing;
    portOpen = false;
    inputNoticePending = false;
    StopStreamPollTimer();
    gs_onOpened = nullptr;
    gs_recordHead.clear();
    gs_liveRecords = LiveRecords::None;
    gs_beforeCommandPending = false;
    gs_lineBegunBeforeCommand = false;
    replyLineBegunBeforeCommand = false;
    gs_linesNotTaken = 0;
    gs_lineOverlong = false;
    SetLinkState(LINK_NONE);
    portNumber = 0;
    baudIndex = 0;
    searchPhase = SEARCH_FRESH;
}

// ============================================================================
// the link's life
// ============================================================================

bool ObslugaUART::StartLink(int32_t port, uint32_t baudRate, void (*onOpened)(bool ok), bool waitForPort)
{
    ResetRingPointers();
    txStart = txEnd = txBuffer;
    txPending = false;
    rxBeforeCommand = 0;
    gs_onOpened = onOpened;
    if (StartReceiver(port, baudRate, waitForPort))
        return true;
    gs_onOpened = nullptr;
    DropLink(LINK_LOST);
    return false;
}

void ObslugaUART::DropLink(uint8_t endState)
{
    Timery().StopReplyTimer();
    StopStreamPollTimer();
    StopReceiver();
    gs_onOpened = nullptr;
    PauseReceiver();
    ResetRingPointers();
    txStart = txEnd = txBuffer;
    txPending = false;
    rxBeforeCommand = 0;
    ResumeReceiver();
    serviceReplyReady = false;
    fileReplyReady = false;
    gs_recordHead.clear();
    gs_liveRecords = LiveRecords::None;
    gs_beforeCommandPending = false;
    gs_lineBegunBeforeCommand = false;
    // Whatever conversation ran has ended with the link; an import cut short keeps only
    // the rows its records filled.
    ResetCommandSequence();
    ReleaseReservedRows();
    SetLinkState(endState);
    if (endState == LINK_LOST)
    {
        portNumber = 1;
        baudIndex = BAUD_INDEX_NONE;
    }
    // What the conversation held on the page goes, and no logger is known any more: the
    // frame clears what shows them.
    if (LinkObserver* observer = CurrentLinkObserver())
        observer->ConversationEnded(ConversationEnd::LinkDropped);
}

bool ObslugaUART::LinkUp() const
{
    return receiveThread && receiverRunning.load() && portOpen.load();
}

// ============================================================================
// commands
// ============================================================================

bool ObslugaUART::SendCommand(const char* bytes, size_t length)
{
    if (length > sizeof txBuffer)
        return false;
    if (!LinkUp())
    {
        // The link is gone (the thread ended): nothing would ever send or answer. The
        // records it read before are the stream's all the same.
        if (CurrentLinkState() == LINK_ONLINE)
            PollMeasurementStream();
        DropLink(LINK_LOST);
        TellUser(MSG_NO_RESPONSE);
        return false;
    }
    const bool fromStream = CurrentLinkState() == LINK_ONLINE;
    // The records that came in before the conversation are stored first: emptying the
    // ring must not lose them.
    if (fromStream)
        PollMeasurementStream();
    PauseReceiver();
    // What stays is the start of a record still on the line, or nothing worth keeping; the
    // bytes that come before the command goes out are added to it once it has.
    gs_recordHead = fromStream ? std::string(reinterpret_cast<const char*>(rxRead),
                                             static_cast<size_t>(rxWrite.load() - rxRead))
                               : std::string();
    gs_liveRecords = LiveRecords::None;
    gs_commandFromStream = fromStream;
    gs_lineBegunBeforeCommand =
        !fromStream && !EndsALine(reinterpret_cast<const char*>(rxRead), static_cast<size_t>(rxWrite.load() - rxRead));
    const std::string_view command(bytes, length);
    gs_repliesAreNoRecords = command == "+++" || command.substr(0, 9) == "PLIK_LIST";
    gs_beforeCommandPending = true;
    lineTerminator = '\r';
    ResetRingPointers();
    // A line captured for the previous command but never dispatched must not be taken
    // for this command's reply.
    serviceReplyReady = false;
    fileReplyReady = false;
    std::memcpy(txBuffer, bytes, length);
    txStart = txBuffer;
    txEnd = txBuffer + length;
    txPending = length > 0;
    rxBeforeCommand = length > 0 ? -1 : 0;
    ResumeReceiver();
    receiveThread->Wake();
    gs_stepSent = Clock::now();
    gs_linesNotTaken = 0;
    gs_lineOverlong = false;
    ArmReplyTimer(static_cast<uint32_t>(CurrentRate()), static_cast<int32_t>(length), rxWrite.load());
    return true;
}

void ObslugaUART::ReplyNotAccepted()
{
    ++gs_linesNotTaken;
    if (Clock::now() - gs_stepSent >= std::chrono::milliseconds(STEP_GIVE_UP_MS))
    {
        Timery().StopReplyTimer();
        if (void (*giveUp)() = ConversationHandlerOf(CurrentLinkState()).giveUp)
            giveUp();
        return;
    }
    // A line that the step does not take must not leave it waiting without a watchdog.
    ArmReplyTimer(static_cast<uint32_t>(CurrentRate()), 0, rxWrite.load());
}

bool ObslugaUART::InputMayStillAnswer() const
{
    return Clock::now() - gs_stepSent < std::chrono::milliseconds(STEP_GIVE_UP_MS) || !gs_lineOverlong;
}

void ObslugaUART::ArmReplyTimer(uint32_t baudRate, int32_t len, uint8_t* rxWriteSnapshot)
{
    lastRxWrite = rxWriteSnapshot;
    Timery timers;
    timers.StopReplyTimer();
    timers.StartReplyTimer(ReplyTimeMs(baudRate, len));
}

// ============================================================================
// the poll
// ============================================================================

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

void ObslugaUART::PollMeasurementStream()
{
    if (!receiveThread || rxRead == rxWrite.load())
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
        const int consumed = StoreLiveRecords(reinterpret_cast<const char*>(rxRead), static_cast<int>(len));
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

void ObslugaUART::PollOnce()
{
    // A line that the dispatcher did not take as its reply leaves what followed it in
    // the ring (a record's tail before an "OK"): look at that at once. A reply that was
    // taken starts the next command, which empties the ring.
    for (int lines = 0; lines < RX_RING_SIZE; ++lines)
    {
        bool dispatched;
        switch (CurrentLinkState())
        {
        case LINK_SERVICE:
            dispatched = PollReplyLine(serviceLine, serviceReplyReady, LINK_SERVICE);
            break;
        case LINK_FILE:
            dispatched = PollReplyLine(fileLine, fileReplyReady, LINK_FILE);
            break;
        default:
            PollMeasurementStream();
            return;
        }
        if (!dispatched || rxRead == rxWrite.load())
            return;
    }
}

// ============================================================================
// the receive thread
// ============================================================================

bool ObslugaUART::StartReceiver(int32_t port, uint32_t baudRate, bool waitForPort)
{
    if (!StopReceiver())
        return false;
    ReceiverEvents events;
    events.input = &OnReceiverInput;
    events.opened = &OnReceiverOpened;
    events.lineGone = &OnReceiverLineGone;
    auto* thread = new MyThread_UART_Rx(port, baudRate, ++gs_generation, events,
                                        waitForPort ? MyThread_UART_Rx::OPEN_LIMIT : std::chrono::milliseconds(0));
    if (!thread->IsUsable() || thread->Create() != wxTHREAD_NO_ERROR)
    {
        delete thread;
        return false;
    }
    receiverRunning = true;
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
    // News that the ended thread posted meanwhile is of no use now.
    ++gs_generation;
    return true;
}
