/////////////////////////////////////////////////////////////////////////////
// Name:        link/MyThread_UART_Rx.cpp
// Purpose:     The receive thread: owns the open port while the link is up
/////////////////////////////////////////////////////////////////////////////

#include "link/MyThread_UART_Rx.h"

#include <algorithm>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

#include <wx/app.h>

#include "link/CComm.h"
#include "link/ObslugaUART.h"

std::mutex receiverMutex;
uint32_t rxEpoch = 0;

namespace
{
// A port that does not open (yet) is tried again this often until the stop.
constexpr int OPEN_RETRY_MS = 100;
// With the ring full, or on a hung-up line that reports itself readable for ever, the
// port is left out of the wait for this long instead of spinning on it.
constexpr int RING_FULL_RETRY_MS = 20;
constexpr int LINE_GONE_RETRY_MS = 100;

/// One GUI wake-up at a time: set by the thread when it posts one, cleared by the GUI
/// when it starts handling it.
std::atomic<bool> guiWakePending{false};
} // namespace

MyThread_UART_Rx::MyThread_UART_Rx(int32_t port, uint32_t baudRate)
    : wxThread(wxTHREAD_JOINABLE), m_port(static_cast<uint8_t>(port & 0xFF)), m_baudRate(baudRate)
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // No receive thread lives now; a wake-up of an earlier one that the GUI never
    // handled must not keep this one from posting its own.
    guiWakePending = false;
}

MyThread_UART_Rx::~MyThread_UART_Rx()
{
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void MyThread_UART_Rx::RequestStop()
{
    m_stop = true;
    Wake();
}

void MyThread_UART_Rx::Wake()
{
    const uint64_t one = 1;
    (void)!write(m_wakeFd, &one, sizeof one);
}

bool MyThread_UART_Rx::WaitFinished(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_doneMutex);
    return m_doneSignal.wait_for(lock, limit, [this] { return m_done; });
}

void MyThread_UART_Rx::ClearWake()
{
    uint64_t count;
    while (read(m_wakeFd, &count, sizeof count) > 0)
        ;
}

void MyThread_UART_Rx::WakeGui()
{
    if (!guiWakePending.exchange(true) && wxTheApp)
        wxTheApp->CallAfter([] {
            guiWakePending = false;
            ObslugaUART().OnReceiverInput();
        });
}

bool MyThread_UART_Rx::OpenWhenPossible()
{
    CComm comm;
    while (!m_stop.load())
    {
        if (comm.OpenPort(m_port, m_baudRate, 8, 0, 0, FLOW_NONE))
            return true;
        if (comm.WaitEvents(m_wakeFd, false, OPEN_RETRY_MS) & WAKE_SIGNALLED)
            ClearWake();
    }
    return false;
}

wxThread::ExitCode MyThread_UART_Rx::Entry()
{
    CComm comm;
    if (OpenWhenPossible())
    {
        portOpen = true;
        bool watchPort = true;
        int timeout = -1;
        while (!m_stop.load())
        {
            SendPending();
            const unsigned seen = comm.WaitEvents(m_wakeFd, watchPort, timeout);
            if (seen & WAKE_SIGNALLED)
                ClearWake();
            if (m_stop.load())
                break;
            watchPort = true;
            timeout = -1;
            if (!(seen & (PORT_INPUT | PORT_LINE_GONE)))
                continue;
            const Received got = ReceiveStep();
            if (got == Received::RingFull)
            {
                watchPort = false;
                timeout = RING_FULL_RETRY_MS;
            }
            else if (got == Received::Nothing && (seen & PORT_LINE_GONE))
            {
                watchPort = false;
                timeout = LINE_GONE_RETRY_MS;
            }
        }
        comm.ClosePort();
        portOpen = false;
    }
    receiverRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_doneMutex);
        m_done = true;
    }
    m_doneSignal.notify_all();
    return nullptr;
}

MyThread_UART_Rx::Received MyThread_UART_Rx::ReceiveStep()
{
    uint32_t epoch;
    long room;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        epoch = rxEpoch;
        room = (rxRing + RX_RING_SIZE) - rxWrite.load();
    }
    // Bytes the GUI has not consumed yet are never overwritten: with the ring full the
    // rest waits in the driver until the GUI has made room.
    if (room <= 0)
        return Received::RingFull;

    uint8_t chunk[RECEIVE_CHUNK];
    const uint32_t count = CComm().ReadAvailable(chunk, static_cast<uint32_t>(std::min<long>(room, RECEIVE_CHUNK)));
    if (count == 0)
        return Received::Nothing;

    bool handedOver = false;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        // The GUI can only have made room meanwhile; a changed epoch means these bytes
        // came before the command that the GUI has placed since, so they are stale.
        if (epoch == rxEpoch && !m_stop.load())
        {
            uint8_t* write = rxWrite.load();
            std::memcpy(write, chunk, count);
            rxWrite.store(write + count);
            handedOver = true;
        }
    }
    if (handedOver)
        WakeGui();
    return Received::Bytes;
}

void MyThread_UART_Rx::SendPending()
{
    if (!txPending.load())
        return;
    uint8_t command[TX_BUFFER_SIZE];
    long len = 0;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        len = m_stop.load() ? 0 : txEnd - txStart;
        if (len > 0)
            std::memcpy(command, txStart, static_cast<size_t>(len));
        txEnd = txStart;
        txPending = false;
    }
    if (len > 0)
        CComm().WriteBuffer(command, static_cast<uint16_t>(len), m_wakeFd, m_stop);
}
