/////////////////////////////////////////////////////////////////////////////
// Name:        link/ReceiveBuffers.h
// Purpose:     What the receive thread and the GUI thread hand each other: the
//              receive ring, the pending command, and the thread's flags
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

/// Room for about 5 s of a full line at 115,200 bit/s: the GUI thread may stall that long
/// (a layout, a busy machine) before the thread stops reading and the driver overruns.
constexpr int RX_RING_SIZE = 65536;
constexpr int TX_BUFFER_SIZE = 1024;
constexpr int RECEIVE_CHUNK = 255;

/// Guards the ring's bytes, rxWrite and the transmit range. The receive thread holds it
/// only to hand over received bytes and to copy a command out, never across port I/O; the
/// GUI thread holds it while it has the thread parked (ObslugaUART::PauseReceiver).
extern std::mutex receiverMutex;

// Receive ring: the thread appends at rxWrite; the GUI consumes from rxRead, which always
// stands at the ring's first byte. rxWrite is atomic because the reply watchdog looks at
// it without parking the thread.
extern uint8_t rxRing[RX_RING_SIZE];
extern uint8_t* rxRead;
extern std::atomic<uint8_t*> rxWrite;

// Pending transmit range, set by the GUI under receiverMutex.
extern uint8_t txBuffer[TX_BUFFER_SIZE];
extern uint8_t* txStart;
extern uint8_t* txEnd;
/// A transmit range waits: lets an idle receive thread skip its pass without locking.
extern std::atomic<bool> txPending;
/// How many bytes at the ring's start came before the last command went out; -1 while
/// it waits to be sent. Set by the receive thread as it takes the command, so that no
/// byte that was already in when the command was written is taken for its reply.
extern long rxBeforeCommand;

/// The receive thread's announcement that it holds the port: raised once its port is
/// open, cleared when it has closed it. Written by the receive thread only.
extern std::atomic<bool> portOpen;
/// True from the thread's creation until it has closed the port and left its loop.
extern std::atomic<bool> receiverRunning;
/// Why the receive thread's last try to open its port failed (an errno; 0: it did not fail).
extern std::atomic<int> receiverOpenError;
/// One input notice at a time: set by the receive thread when it posts one, cleared by the
/// GUI thread when it starts handling it.
extern std::atomic<bool> inputNoticePending;
