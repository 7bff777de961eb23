/////////////////////////////////////////////////////////////////////////////
// Name:        link/MyThread_UART_Rx.h
// Purpose:     The receive thread: owns the open port while the link is up
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <wx/thread.h>

/// Guards the transfer buffers (ring, its write pointer, the transmit range, rxEpoch).
/// The receive thread holds it only to hand over received bytes and to copy a command
/// out, never across port I/O; the GUI thread holds it while it has the thread paused.
extern std::mutex receiverMutex;

/// Counts the GUI's discards of the ring (a transaction's start, a fresh poll). Bytes
/// that the thread read while it changed were read before the next command went out,
/// and are dropped. Written and read under receiverMutex only.
extern uint32_t rxEpoch;

/// Joinable: the GUI stops and reaps the thread (ObslugaUART::StopReceiver) before it
/// uses a port itself or starts another thread, and when the frame goes.
///
/// The thread sleeps in poll() on the port and on an eventfd; a stop and a new command
/// signal the eventfd. Each batch of received bytes that it hands over wakes the GUI
/// thread (ObslugaUART::OnReceiverInput), at most one wake-up pending at a time.
class MyThread_UART_Rx : public wxThread
{
public:
    /// The port and rate are copied in, so the thread never reads settings that the
    /// GUI thread changes while it runs.
    MyThread_UART_Rx(int32_t port, uint32_t baudRate);
    ~MyThread_UART_Rx() override;

    /// False when the wake-up descriptor could not be made; the thread must not run.
    bool IsUsable() const { return m_wakeFd >= 0; }

    /// GUI thread: asks the thread to close the port and end. Only the GUI writes it.
    void RequestStop();
    /// GUI thread: a command waits in the transmit range.
    void Wake();
    /// GUI thread: waits at most @a limit for the loop to have ended; true when it has
    /// (Wait() then returns at once).
    bool WaitFinished(std::chrono::milliseconds limit);

protected:
    ExitCode Entry() override;

private:
    enum class Received
    {
        Bytes,    ///< bytes handed over (or dropped as stale)
        Nothing,  ///< nothing to read
        RingFull, ///< no room until the GUI consumes
    };

    bool OpenWhenPossible();
    Received ReceiveStep();
    void SendPending();
    void ClearWake();
    void WakeGui();

    const uint8_t m_port;
    const uint32_t m_baudRate;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};

    std::mutex m_doneMutex;
    std::condition_variable m_doneSignal;
    bool m_done = false; ///< guarded by m_doneMutex
};
