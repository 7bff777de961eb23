/////////////////////////////////////////////////////////////////////////////
// Name:        link/MyThread_UART_Rx.cpp
// Purpose:     The receive thread: owns the open port while the link is up
/////////////////////////////////////////////////////////////////////////////

#include "link/MyThread_UART_Rx.h"

#include <algorithm>
#include <cstring>

#include <wx/utils.h>

#include "link/CComm.h"
#include "link/ObslugaUART.h"

std::mutex receiverMutex;

namespace
{
// Longest wait for input in one pass: keeps an idle link near zero CPU while a pause
// request or a stop is still seen within a few milliseconds.
constexpr int RECEIVE_WAIT_MS = 10;
} // namespace

MyThread_UART_Rx::MyThread_UART_Rx(int32_t port, uint32_t baudRate)
    : wxThread(wxTHREAD_JOINABLE), m_port(static_cast<uint8_t>(port & 0xFF)), m_baudRate(baudRate)
{
}

MyThread_UART_Rx::~MyThread_UART_Rx() = default;

wxThread::ExitCode MyThread_UART_Rx::Entry()
{
    CComm comm;
    while (!TestDestroy() && !finished)
    {
        // An idle line costs one bounded wait per pass: nothing is read, and the pass
        // only looks for a command to send or a request to stop.
        m_inputWaiting = !portIsOpen || comm.WaitReadable(RECEIVE_WAIT_MS);
        if (!m_inputWaiting && !txPending.load() && portOpen.load())
            continue;
        bool gotBytes;
        {
            std::lock_guard<std::mutex> pass(receiverMutex);
            const uint8_t* before = rxWrite.load();
            ReceiveStep();
            gotBytes = rxWrite.load() != before;
        }
        // Between open attempts, and on a hung-up line that reports "readable" for
        // ever without data, wait instead of spinning.
        if (m_inputWaiting && !gotBytes && !finished)
            wxMilliSleep(RECEIVE_WAIT_MS);
    }
    if (portIsOpen)
    {
        std::lock_guard<std::mutex> pass(receiverMutex);
        comm.ClosePort();
        portIsOpen = false;
    }
    receiverRunning = false;
    return nullptr;
}

void MyThread_UART_Rx::ReceiveStep()
{
    CComm comm;
    if (!portIsOpen)
    {
        // A thread whose port never opened ends once the GUI has withdrawn portOpen.
        if (m_announced && !portOpen.load())
        {
            finished = true;
            return;
        }
        portIsOpen = comm.OpenPort(m_port, m_baudRate, 8, 0, 0, FLOW_NONE);
        if (!m_announced)
        {
            portOpen = true;
            m_announced = true;
        }
        return;
    }

    // Bytes the GUI has not consumed yet are never overwritten: when the ring is full
    // the rest waits in the driver until the next poll has made room.
    uint8_t* write = rxWrite.load();
    const long room = (rxRing + RX_RING_SIZE) - write;
    if (room > 0 && m_inputWaiting)
    {
        uint8_t chunk[RECEIVE_CHUNK];
        const uint32_t count = comm.ReadAvailable(chunk, static_cast<uint32_t>(std::min<long>(room, RECEIVE_CHUNK)));
        std::memcpy(write, chunk, count);
        rxWrite.store(write + count);
    }

    if (txPending.load())
        SendPending();

    if (!portOpen.load())
    {
        comm.ClosePort();
        portIsOpen = false;
        finished = true;
    }
}

void MyThread_UART_Rx::SendPending()
{
    const long pending = txEnd - txStart;
    if (pending > 0)
        CComm().WriteBuffer(txStart, static_cast<uint16_t>(pending));
    txEnd = txStart;
    txPending = false;
}
