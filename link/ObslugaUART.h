/////////////////////////////////////////////////////////////////////////////
// Name:        link/ObslugaUART.h
// Purpose:     The link's GUI side: its life (start, drop), commands and their reply
//              watchdog, and the poll that hands received text to its reader
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/ReceiveBuffers.h"

class MyThread_UART_Rx;

constexpr int REPLY_LINE_SIZE = 1024;

extern uint8_t lineTerminator;
extern char serviceLine[REPLY_LINE_SIZE];
extern bool serviceReplyReady;
extern char fileLine[REPLY_LINE_SIZE];
extern bool fileReplyReady;
extern uint8_t* lastRxWrite;

/// The thread started by the last successful search (GUI thread only).
extern MyThread_UART_Rx* receiveThread;

/// Test seam: when set, sees each reply line on the GUI thread just before its
/// dispatcher gets it, with the link state that chose the dispatcher. The program
/// never sets it.
extern void (*replyLineHook)(uint8_t state, const char* line);

/// The reply line now handed to a dispatcher began before its step's command went out:
/// its head was dropped with the bytes that came before the command, and it cannot be the
/// command's reply.
extern bool replyLineBegunBeforeCommand;

/// Puts the link's buffers, flags, state and its record in flight back to their values at
/// program start. Only while no receive thread runs.
void ResetLinkState();

/// A step of a conversation that has seen only lines it did not take for this long gives
/// up (the logger keeps talking, but not to the point).
constexpr int STEP_GIVE_UP_MS = 3000;

class ObslugaUART
{
public:
    virtual ~ObslugaUART() = default;

    // ------------------------------------------------------------------------
    // the link's life
    // ------------------------------------------------------------------------

    /// The logger answered on port and rate: the receive thread takes the port. Once it has
    /// opened it, the link's state becomes LINK_ONLINE and @a onOpened runs on the GUI thread with
    /// true; with false when it could not open it in MyThread_UART_Rx::OPEN_LIMIT (the link
    /// is dropped to LINK_LOST first). False when the thread could not be started (the link
    /// is dropped to LINK_LOST). Without @a waitForPort the thread tries the port once and
    /// reports at once; why it failed is then in receiverOpenError.
    bool StartLink(int32_t port, uint32_t baudRate, void (*onOpened)(bool ok), bool waitForPort = true);

    /// The only way the link ends: the reply watchdog stops, the receive thread closes the
    /// port and is reaped, the buffers are emptied, the conversation under way ends, and
    /// the link's state becomes @a endState. LINK_LOST also forgets the port and the rate
    /// (the next search starts from COM1). Then the observer hears that the conversation
    /// ended with the link. Shows nothing: a caller that reports the loss does so after.
    /// When the receive thread finds its line hung up, it is dropped to LINK_LOST and the
    /// observer told (LinkLoss::LineHungUp); without an observer MSG_NO_RESPONSE shows.
    void DropLink(uint8_t endState);

    /// The receive thread holds the port.
    bool LinkUp() const;

    // ------------------------------------------------------------------------
    // commands
    // ------------------------------------------------------------------------

    /// Sends one command of a conversation and arms the reply watchdog. The first command
    /// of a conversation (the link LINK_ONLINE) first stores the records complete in the
    /// ring and holds back the head of one still on the line, so that its tail, which the
    /// logger finishes before it answers, is stored too. False (and the link dropped with
    /// MSG_NO_RESPONSE) when no receive thread holds the port; false too for a command
    /// longer than txBuffer (nothing sent).
    bool SendCommand(const char* bytes, size_t length);

    /// A dispatcher did not take a line as its step's reply: the watchdog watches on, or,
    /// once the step has waited STEP_GIVE_UP_MS seeing only such lines, the conversation
    /// gives the step up (its handler's giveUp). The dispatcher returns right after.
    void ReplyNotAccepted();

    /// The watchdog saw bytes arrive since its last look: whether they may still bring the
    /// step's reply. Not once the step has waited STEP_GIVE_UP_MS and the line under way has
    /// outgrown any reply line (REPLY_LINE_SIZE bytes without a line end): a logger that
    /// only babbles is given up like one that says nothing.
    bool InputMayStillAnswer() const;

    void ArmReplyTimer(uint32_t baudRate, int32_t len, uint8_t* rxWriteSnapshot);

    // ------------------------------------------------------------------------
    // the poll
    // ------------------------------------------------------------------------

    /// Returns once the receive thread is parked outside all buffer and port work
    /// (or has ended); until ResumeReceiver it does no pass. Nested pauses count.
    void PauseReceiver();
    void ResumeReceiver();

    /// Stores every complete record waiting in the ring; an incomplete tail stays.
    void PollMeasurementStream();
    /// The work for the link's state on what waits in the ring: records stored, or each
    /// complete reply line handed to its conversation's handler.
    void PollOnce();

    // ------------------------------------------------------------------------
    // the receive thread
    // ------------------------------------------------------------------------

    /// Creates and starts the receive thread on the given port and rate (stopping and
    /// reaping the previous one first). False when that one would not end or the new
    /// one could not be created.
    bool StartReceiver(int32_t port, uint32_t baudRate, bool waitForPort = true);
    /// Asks the receive thread to close the port and end, and reaps it. Waits at most
    /// about a second; false when the thread is still alive then (it is kept, and the
    /// next call tries again). May be called while the caller holds a pause.
    bool StopReceiver();
};
