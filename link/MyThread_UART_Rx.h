/////////////////////////////////////////////////////////////////////////////
// Name:        link/MyThread_UART_Rx.h
// Purpose:     The receive thread: owns the open port while the link is up
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <mutex>

#include <wx/thread.h>

/// Held by the receive thread for each pass and by the GUI thread while it has the
/// thread paused, so a pause really excludes all buffer and port work.
extern std::mutex receiverMutex;

/// Joinable rather than self-deleting: the GUI reaps an ended thread before it starts
/// the next one and when the frame goes, so no thread outlives its owner unseen.
class MyThread_UART_Rx : public wxThread
{
public:
    /// The port and rate are copied in, so the thread never reads settings that the
    /// GUI thread changes while it runs.
    MyThread_UART_Rx(int32_t port, uint32_t baudRate);
    ~MyThread_UART_Rx() override;

protected:
    ExitCode Entry() override;

private:
    void ReceiveStep();
    void SendPending();

    const uint8_t m_port;
    const uint32_t m_baudRate;
    bool finished = false;
    bool portIsOpen = false;
    bool m_announced = false;   ///< portOpen has been raised by this thread
    bool m_inputWaiting = true; ///< the last wait saw input (or a hang-up)
};
