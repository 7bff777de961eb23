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

/// What the receive thread tells the GUI thread; each runs on the GUI thread (posted
/// through the application's event queue) with the generation the thread was made with,
/// so that news of a thread that has gone meanwhile can be told apart.
struct ReceiverEvents
{
    /// Bytes were handed over into the ring. At most one such call waits at a time.
    void (*input)(uint32_t generation) = nullptr;
    /// The port opened (true), or did not open within the thread's time for it (false;
    /// the thread has ended then).
    void (*opened)(uint32_t generation, bool ok) = nullptr;
    /// The line hung up or failed (an unplugged adapter): every byte read before is in
    /// the ring, the port is closed already, and the thread has ended its loop.
    void (*lineGone)(uint32_t generation) = nullptr;
};

/// Joinable: the GUI stops and reaps the thread (ObslugaUART::StopReceiver) before it
/// uses a port itself or starts another thread, and when the frame goes.
///
/// The thread sleeps in poll() on the port and on an eventfd; a stop and a new command
/// signal the eventfd.
class MyThread_UART_Rx : public wxThread
{
public:
    /// How long the thread keeps trying to open its port (a device may still be held
    /// for a moment by whoever had it last) before it gives up.
    static constexpr std::chrono::milliseconds OPEN_LIMIT{3000};

    /// The port and rate are copied in, so the thread never reads settings that the
    /// GUI thread changes while it runs.
    /// @a openLimit: how long it keeps trying to open its port; zero makes one try only.
    MyThread_UART_Rx(int32_t port, uint32_t baudRate, uint32_t generation, ReceiverEvents events,
                     std::chrono::milliseconds openLimit = OPEN_LIMIT);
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
        Bytes,    ///< bytes handed over
        PartLine, ///< bytes handed over, the rest of their line worth waiting for
        Nothing,  ///< nothing to read
        RingFull, ///< no room until the GUI consumes
        Gone,     ///< the line hung up or failed
    };

    bool OpenWhenPossible();
    Received ReceiveStep(bool lineReportsGone);
    void SendPending();
    void ClearWake();
    void PostInput();
    void PostOpened(bool ok);
    void PostLineGone();

    const uint8_t m_port;
    const uint32_t m_baudRate;
    const uint32_t m_generation;
    const ReceiverEvents m_events;
    const std::chrono::milliseconds m_openLimit;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::chrono::steady_clock::time_point m_lastCommand; ///< this thread's own

    std::mutex m_doneMutex;
    std::condition_variable m_doneSignal;
    bool m_done = false; ///< guarded by m_doneMutex
};
