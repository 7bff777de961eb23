/////////////////////////////////////////////////////////////////////////////
// Name:        link/ObslugaUART.h
// Purpose:     Transfer buffers shared with the receive thread, and the GUI-side
//              operations on them: pause handshake, transactions, the poll
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <cstdint>

class MyThread_UART_Rx;

constexpr int RX_RING_SIZE = 1024;
constexpr int TX_BUFFER_SIZE = 1024;
constexpr int REPLY_LINE_SIZE = 1024;
constexpr int RECEIVE_CHUNK = 255;

// Receive ring: the thread appends at rxWrite; the GUI consumes from rxRead, which
// always stands at the ring's first byte. The bytes and rxWrite are written by the
// thread only during a pass and read by the GUI only while the thread is parked;
// rxWrite is atomic because the reply watchdog looks at it without parking the thread.
extern uint8_t rxRing[RX_RING_SIZE];
extern uint8_t* rxRead;
extern std::atomic<uint8_t*> rxWrite;

// Pending transmit range, set by the GUI while the thread is parked.
extern uint8_t txBuffer[TX_BUFFER_SIZE];
extern uint8_t* txStart;
extern uint8_t* txEnd;
/// A transmit range waits: lets an idle receive thread skip its pass without locking.
extern std::atomic<bool> txPending;

extern uint8_t lineTerminator;
extern char serviceLine[REPLY_LINE_SIZE];
extern bool serviceReplyReady;
extern char fileLine[REPLY_LINE_SIZE];
extern bool fileReplyReady;
extern uint8_t* lastRxWrite;

/// The receive thread's announcement that it holds the port: raised once its port is
/// open, cleared when it has closed it. Written by the receive thread only; the GUI
/// stops the thread with ObslugaUART::StopReceiver.
extern std::atomic<bool> portOpen;
/// True from the thread's creation until it has closed the port and left its loop.
extern std::atomic<bool> receiverRunning;
/// The thread started by the last successful search (GUI thread only).
extern MyThread_UART_Rx* receiveThread;

/// Test seam: when set, sees each reply line on the GUI thread just before its
/// dispatcher gets it, with the link state that chose the dispatcher. The program
/// never sets it.
extern void (*replyLineHook)(uint8_t state, const char* line);

/// Puts the link's buffers, flags, state and the poll's pace back to their values at
/// program start (the search's own state too). Only while no receive thread runs.
void ResetLinkState();

/// Empties the ring (both pointers to its first byte); parks the thread meanwhile.
/// Bytes that the thread was reading meanwhile are dropped too.
void ResetReceiveRing();
/// pollTimer was started or stopped by its owner: it no longer rests (see OnPollTick).
void EndPollRest();

class ObslugaUART
{
public:
    virtual ~ObslugaUART() = default;

    /// Returns once the receive thread is parked outside all buffer and port work
    /// (or has ended); until ResumeReceiver it does no pass. Nested pauses count.
    void PauseReceiver();
    void ResumeReceiver();

    /// Hands the command in txBuffer[0..len) to the receive thread and arms the reply
    /// watchdog. Refuses (false) when no receive thread runs.
    bool StartTransaction(const uint8_t* data, int32_t len);
    void ArmReplyTimer(uint32_t baudRate, int32_t len, uint8_t* rxWriteSnapshot);

    void PollMeasurementStream(uint8_t state);
    /// Takes a reply line whose terminator has arrived and hands it to the service
    /// dispatcher at once (PollFileLine: the file dispatcher).
    void PollServiceLine();
    void PollFileLine();
    /// The poll's work for the current linkState.
    void PollOnce();
    /// pollTimer tick: PollOnce; then, when nothing waits in the ring, the timer rests
    /// until the receive thread hands over more bytes.
    void OnPollTick();
    /// Run on the GUI thread when the receive thread has handed over bytes: while the
    /// poll runs (or rests) it polls at once, so a reply line reaches its dispatcher
    /// as soon as its terminator has arrived.
    void OnReceiverInput();

    /// Creates and starts the receive thread on the given port and rate (stopping and
    /// reaping the previous one first). False when that one would not end or the new
    /// one could not be created.
    bool StartReceiver(int32_t port, uint32_t baudRate);
    /// Asks the receive thread to close the port and end, and reaps it. Waits at most
    /// about a second; false when the thread is still alive then (it is kept, and the
    /// next call tries again). May be called while the caller holds a pause.
    bool StopReceiver();
};
