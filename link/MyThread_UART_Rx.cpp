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
#include "link/ReceiveBuffers.h"

namespace
{
// A port that does not open (yet) is tried again this often, up to OPEN_LIMIT.
constexpr int OPEN_RETRY_MS = 100;
// With the ring full the port is left out of the wait for this long instead of spinning
// on it.
constexpr int RING_FULL_RETRY_MS = 20;
// While a line is arriving its bytes gather in the driver for this long between reads: the
// line brings them a few at a time (about ten bytes a millisecond at 115200 bit/s), and
// waking this thread and the GUI for each few cost more than the whole rest of a record.
constexpr int LINE_GATHER_MS = 5;
// ... but only once no command has gone out for this long: a reply, or a card record the
// program acknowledges, is handed over the moment it is read.
constexpr std::chrono::milliseconds GATHER_AFTER_COMMAND{1000};
} // namespace

MyThread_UART_Rx::MyThread_UART_Rx(int32_t port, uint32_t baudRate, uint32_t generation, ReceiverEvents events,
                                   std::chrono::milliseconds openLimit)
    : wxThread(wxTHREAD_JOINABLE), m_port(static_cast<uint8_t>(port & 0xFF)), m_baudRate(baudRate),
      m_generation(generation), m_events(events), m_openLimit(openLimit)
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // No receive thread lives now; a notice of an earlier one that the GUI never handled
    // must not keep this one from posting its own.
    inputNoticePending = false;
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

void MyThread_UART_Rx::PostInput()
{
    if (!m_events.input || !wxTheApp || inputNoticePending.exchange(true))
        return;
    const auto input = m_events.input;
    const uint32_t generation = m_generation;
    wxTheApp->CallAfter([input, generation] { input(generation); });
}

void MyThread_UART_Rx::PostOpened(bool ok)
{
    if (!m_events.opened || !wxTheApp)
        return;
    const auto opened = m_events.opened;
    const uint32_t generation = m_generation;
    wxTheApp->CallAfter([opened, generation, ok] { opened(generation, ok); });
}

void MyThread_UART_Rx::PostLineGone()
{
    if (!m_events.lineGone || !wxTheApp)
        return;
    const auto lineGone = m_events.lineGone;
    const uint32_t generation = m_generation;
    wxTheApp->CallAfter([lineGone, generation] { lineGone(generation); });
}

bool MyThread_UART_Rx::OpenWhenPossible()
{
    CComm comm;
    const auto deadline = std::chrono::steady_clock::now() + m_openLimit;
    while (!m_stop.load())
    {
        int error = 0;
        if (comm.OpenPort(m_port, m_baudRate, 8, 0, 0, FLOW_NONE, &error))
        {
            receiverOpenError = 0;
            return true;
        }
        receiverOpenError = error;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (comm.WaitEvents(m_wakeFd, false, OPEN_RETRY_MS) & WAKE_SIGNALLED)
            ClearWake();
    }
    return false;
}

wxThread::ExitCode MyThread_UART_Rx::Entry()
{
    CComm comm;
    const bool opened = OpenWhenPossible();
    if (opened)
    {
        portOpen = true;
        PostOpened(true);
        bool watchPort = true;
        int timeout = -1;
        bool gone = false;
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
            const Received got = ReceiveStep((seen & PORT_LINE_GONE) != 0);
            if (got == Received::RingFull)
            {
                watchPort = false;
                timeout = RING_FULL_RETRY_MS;
            }
            else if (got == Received::PartLine)
            {
                watchPort = false;
                timeout = LINE_GATHER_MS;
            }
            else if (got == Received::Gone)
            {
                gone = true;
                break;
            }
        }
        // A hung-up port is closed at once, so that a replugged adapter gets its old
        // device name back.
        comm.ClosePort();
        portOpen = false;
        if (gone && !m_stop.load())
            PostLineGone();
    }
    else if (!m_stop.load())
        PostOpened(false);
    receiverRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_doneMutex);
        m_done = true;
    }
    m_doneSignal.notify_all();
    return nullptr;
}

MyThread_UART_Rx::Received MyThread_UART_Rx::ReceiveStep(bool lineReportsGone)
{
    long room;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        room = (rxRing + RX_RING_SIZE) - rxWrite.load();
    }
    // Bytes the GUI has not consumed yet are never overwritten: with the ring full the
    // rest waits in the driver until the GUI has made room.
    if (room <= 0)
        return Received::RingFull;

    uint8_t chunk[RECEIVE_CHUNK];
    const long wanted = std::min<long>(room, RECEIVE_CHUNK);
    const int32_t read = CComm().ReadInput(chunk, static_cast<uint32_t>(wanted));
    // A hung-up line reads as an error, or as nothing while it reports itself readable:
    // gone either way, once everything it delivered before has been read.
    if (read < 0 || (read == 0 && lineReportsGone))
        return Received::Gone;
    if (read == 0)
        return Received::Nothing;
    const uint32_t count = static_cast<uint32_t>(read);

    bool handedOver = false;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        // The GUI can only have made room meanwhile (it consumes or empties the ring), so
        // the bytes fit. They were read before any command that the GUI has placed since
        // went out (this thread sends it, after this step): they belong after whatever the
        // GUI took from the ring, in that order.
        if (!m_stop.load())
        {
            uint8_t* write = rxWrite.load();
            std::memcpy(write, chunk, count);
            rxWrite.store(write + count);
            handedOver = true;
        }
    }
    if (!handedOver)
        return Received::Bytes;
    PostInput();
    // Only a line that comes slower than it is read is left to gather; a full read may
    // have left more waiting.
    const bool gather = chunk[count - 1] != '\n' && count < wanted &&
                        std::chrono::steady_clock::now() - m_lastCommand >= GATHER_AFTER_COMMAND;
    return gather ? Received::PartLine : Received::Bytes;
}

void MyThread_UART_Rx::SendPending()
{
    if (!txPending.load())
        return;
    // What the driver holds now came before the command: the GUI must see it as such (a
    // record the logger had begun is no reply).
    for (int chunks = 0; chunks < RX_RING_SIZE / RECEIVE_CHUNK + 1; ++chunks)
    {
        const Received got = ReceiveStep(false);
        if (got != Received::Bytes && got != Received::PartLine)
            break;
    }
    uint8_t command[TX_BUFFER_SIZE];
    long len = 0;
    {
        std::lock_guard<std::mutex> lock(receiverMutex);
        len = m_stop.load() ? 0 : txEnd - txStart;
        if (len > 0)
            std::memcpy(command, txStart, static_cast<size_t>(len));
        txEnd = txStart;
        txPending = false;
        rxBeforeCommand = rxWrite.load() - rxRing;
    }
    if (len > 0)
    {
        m_lastCommand = std::chrono::steady_clock::now();
        CComm().WriteBuffer(command, static_cast<uint16_t>(len), m_wakeFd, m_stop);
    }
}
