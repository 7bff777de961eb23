/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/LinkWatch.cpp
// Purpose:     The link watched while streaming: a hung-up line, silence, and the
//              reconnection that follows them
/////////////////////////////////////////////////////////////////////////////

#include "unattended/LinkWatch.h"

#include <cerrno>
#include <cstring>

#include <wx/checkbox.h>

#include "app/ProceduryOgolne.h"
#include "unattended/ProgramOptions.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "link/ReceiveBuffers.h"
#include "unattended/Recording.h"
#include "service/ServiceReplies.h"
#include "service/TrybSerwisowy.h"

namespace
{
// While a try's connect conversation runs, its progress is looked at this often.
constexpr int CONNECTING_CHECK_MS = 200;

// The wall-clock time as the local clock text the status bar shows; localtime_r fills a local
// std::tm instead of sharing a static one.
wxString Clock(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return wxString(ClockText(local));
}

/// The logger's period as last read or written; one second while none is known.
std::chrono::seconds LoggerPeriod()
{
    // Sums the logger period globals: 0 h 1 min 30 s gives 90 s. A sum of zero or less, as before
    // any period is known, gives 1 s, so the silence limit in CheckSilence (twice this plus 5 s)
    // is then 7 s.
    const long seconds = periodHours * 3600L + periodMinutes * 60L + periodSeconds;
    return std::chrono::seconds(seconds > 0 ? seconds : 1);
}

/// The first line of a catalogue message, for the status bar.
std::string MessageLine(unsigned code)
{
    // An unknown code gives an empty text.
    const MessageEntry* entry = FindMessage(code);
    if (!entry)
        return std::string();
    // Only the text up to the first line break is kept; a one-line message is taken whole.
    const char* end = std::strchr(entry->text, '\n');
    return end ? std::string(entry->text, end) : std::string(entry->text);
}
} // namespace

// m_timer(this) sends the timer's events to this handler, and Bind routes them to OnTimer. The
// check box is only pointed to; it must outlive this object.
LinkWatch::LinkWatch(wxCheckBox* reconnectCheck, std::function<void()> statusChanged)
    : m_check(reconnectCheck), m_statusChanged(std::move(statusChanged)), m_timer(this)
{
    Bind(wxEVT_TIMER, &LinkWatch::OnTimer, this);
}

LinkWatch::~LinkWatch()
{
    // A pending one-shot tick must not reach a handler that is going away.
    m_timer.Stop();
}

void LinkWatch::Changed()
{
    // With no callback given, a change shows nowhere.
    if (m_statusChanged)
        m_statusChanged();
}

// ----------------------------------------------------------------------------
// what starts the tries
// ----------------------------------------------------------------------------

void LinkWatch::LinkLost(const LinkLossReport& loss)
{
    // A port that won't open is handled first, whatever the phase; TryOpenFailed ignores it
    // outside a try, so such a loss then shows no box at all.
    if (loss.reason == LinkLoss::PortWontOpen)
    {
        TryOpenFailed();
        return;
    }
    // While a try runs, any other loss is that try failing: the next try is scheduled.
    if (m_phase == Phase::Connecting)
    {
        TryFailed("linia przerwana");
        return;
    }
    // A conversation the user started reports the loss as it always has.
    if (loss.stateBefore != LINK_ONLINE || !m_check->GetValue())
    {
        // The loss did not happen while streaming, or reconnection is unchecked: the link goes
        // back to the user, with the no-response box.
        m_phase = Phase::Idle;
        TrybSerwisowy().DisableControls();
        Changed();
        ProceduryOgolne().ShowMessage(MSG_NO_RESPONSE);
        return;
    }
    // The silence is dated from the last record while streaming was watched, else from now, taken
    // from recordingClock when one is set.
    StartTries(m_streaming ? m_quietSinceWall : recordingClock ? recordingClock() : std::time(nullptr), loss.port,
               loss.baudIndex);
}

void LinkWatch::OnRecord(std::time_t when)
{
    // Silence is measured on the steady clock, which wall-clock changes don't move; the wall time
    // is kept only for the text.
    m_quietSince = std::chrono::steady_clock::now();
    m_quietSinceWall = when;
    // The first record after a silence or a loss shows at once, not at the next tick.
    if (m_silent)
    {
        m_silent = false;
        Changed();
    }
}

void LinkWatch::CheckSilence(std::time_t wallNow)
{
    // Silence is watched only while online with no tries or stop in force; clearing m_streaming
    // makes the next online look restart the count.
    if (CurrentLinkState() != LINK_ONLINE || m_phase != Phase::Idle)
    {
        m_streaming = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_streaming)
    {
        // Streaming (again): the silence is counted from here or from the last record,
        // whichever came later.
        m_streaming = true;
        // The count restarts when the stream was silent or the last record is more than one period
        // old. While silent, the wall time keeps naming the last data, so the silence text doesn't
        // jump. The first look only arms the count.
        if (m_silent || m_quietSince < now - LoggerPeriod())
        {
            m_quietSince = now;
            if (!m_silent)
                m_quietSinceWall = wallNow;
        }
        return;
    }
    // With a 60 s period, silence is declared after more than 125 s without a record; once
    // declared, nothing more happens here until OnRecord clears m_silent.
    if (m_silent || now - m_quietSince <= 2 * LoggerPeriod() + std::chrono::seconds(5))
        return;
    m_silent = true;
    // With reconnection on, the tries start and keep the last data's time; with it off only the
    // status changes.
    if (m_check->GetValue())
        StartTries(m_quietSinceWall, portNumber, baudIndex);
    else
        Changed();
}

void LinkWatch::StartTries(std::time_t since, int32_t port, int32_t rateIndex)
{
    // Every try of this run uses this port and rate; the reasons of an earlier run are cleared.
    m_port = port;
    m_baudIndex = rateIndex;
    m_quietSinceWall = since;
    m_silent = true;
    m_streaming = false;
    m_lastTry.clear();
    m_stopped.clear();
    // A hung-up line has dropped the link already.
    if (CurrentLinkState() != LINK_LOST)
        ObslugaUART().DropLink(LINK_LOST);
    TrybSerwisowy().DisableControls();
    m_phase = Phase::Waiting;
    // One-shot: the first try comes after TRY_INTERVAL_MS, and each failure re-arms the timer
    // through TryFailed, so tries never overlap.
    m_timer.Start(TRY_INTERVAL_MS, wxTIMER_ONE_SHOT);
    Changed();
}

void LinkWatch::StopTries()
{
    m_timer.Stop();
    // Only a try in progress has a link of its own to drop; a waiting one just loses its timer.
    const bool connecting = m_phase == Phase::Connecting;
    m_phase = Phase::Idle;
    m_stopped.clear();
    if (connecting)
        ObslugaUART().DropLink(LINK_LOST);
    Changed();
}

void LinkWatch::OnCheck()
{
    // The file is read, changed and written back, so the other options in it survive.
    ProgramOptions options = LoadProgramOptions();
    options.reconnect = m_check->GetValue();
    SaveProgramOptions(options);
    // Unchecking ends tries in progress; a Stopped phase is not Trying and stays as it is.
    if (!m_check->GetValue() && Trying())
        StopTries();
}

// ----------------------------------------------------------------------------
// the tries
// ----------------------------------------------------------------------------

void LinkWatch::OnTimer(wxTimerEvent& /*event*/)
{
    // A waiting tick starts the try; a connecting one looks at its progress; Idle and Stopped
    // ignore a stale tick.
    if (m_phase == Phase::Waiting)
    {
        Try();
        return;
    }
    if (m_phase != Phase::Connecting)
        return;
    if (CurrentLinkState() == LINK_ONLINE && !ConversationRuns())
    {
        // The connect conversation is over and the logger streams again.
        m_phase = Phase::Idle;
        m_streaming = false;
        Changed();
        return;
    }
    // Still connecting: look again. There is no time limit here; the try ends through this
    // success, LinkLost or Divert.
    m_timer.Start(CONNECTING_CHECK_MS, wxTIMER_ONE_SHOT);
}

void LinkWatch::Try()
{
    // The user's own search or connection has the link now.
    if (CurrentLinkState() != LINK_LOST && CurrentLinkState() != LINK_NONE)
    {
        // The tries end without a reason; the status shows the user's link.
        m_phase = Phase::Idle;
        Changed();
        return;
    }
    // Connecting is set before the try starts, so losses and messages reported from then on count
    // as this try's.
    m_phase = Phase::Connecting;
    Changed();
    // A try that cannot even start is a failure with the generic reason.
    if (!ReconnectTry(m_port, m_baudIndex))
        TryFailed("port nie otwiera się");
    else
        m_timer.Start(CONNECTING_CHECK_MS, wxTIMER_ONE_SHOT);
}

void LinkWatch::TryOpenFailed()
{
    // Outside a try this loss changes nothing.
    if (m_phase != Phase::Connecting)
        return;
    // The errno of the receive thread's open, read atomically. Missing, busy and forbidden ports
    // get their own reason; any other errno gets the generic one.
    const int error = receiverOpenError.load();
    TryFailed(error == ENOENT || error == ENODEV || error == ENXIO ? "brak portu"
                        : error == EWOULDBLOCK || error == EBUSY                 ? "port zajęty przez inny program"
                        : error == EACCES                                        ? "brak uprawnień do portu"
                                                                                 : "port nie otwiera się");
}

void LinkWatch::TryFailed(const char* why)
{
    // The reason shows in LinkText until StartTries clears it.
    m_lastTry = why;
    m_phase = Phase::Waiting;
    m_timer.Start(TRY_INTERVAL_MS, wxTIMER_ONE_SHOT);
    Changed();
}

bool LinkWatch::Divert(unsigned code)
{
    // Outside a try every message shows its box as usual.
    if (m_phase != Phase::Connecting)
        return false;
    switch (code)
    {
    // No answer, or a failed connect: the link is dropped unless it already is, and the next try
    // is scheduled.
    case MSG_NO_RESPONSE:
    case MSG_CONNECT_FAILED:
        // The link was dropped before the message: the next try comes.
        if (CurrentLinkState() != LINK_LOST)
            ObslugaUART().DropLink(LINK_LOST);
        TryFailed("brak odpowiedzi");
        return true;
    // A mode that cannot stream, or a running registration: no more tries until StartTries runs
    // again, and the status shows the first line of the message.
    case MSG_TRM4810_MODE:
    case MSG_REGISTRATION_RUNNING:
        m_timer.Stop();
        m_phase = Phase::Stopped;
        m_stopped = MessageLine(code);
        Changed();
        return true;
    default:
        return false;
    }
}

// ----------------------------------------------------------------------------
// status
// ----------------------------------------------------------------------------

wxString LinkWatch::LinkText() const
{
    // The rate index is masked with 7, so only table entries 0 to 7 are read.
    const wxString where = wxString::Format("COM%d, %d b/s", m_port, baudTable[m_baudIndex & 7]);
    // During tries the field shows their port, rate and last failure; Stopped shows its reason
    // only while online or lost, otherwise, like Idle, it falls to the link's own state.
    switch (m_phase)
    {
    case Phase::Waiting:
    case Phase::Connecting:
        return wxString::FromUTF8("ponowne łączenie… ") + where +
               (m_lastTry.empty() ? wxString() : " (" + wxString::FromUTF8(m_lastTry) + ")");
    case Phase::Stopped:
        if (CurrentLinkState() == LINK_ONLINE || CurrentLinkState() == LINK_LOST)
            return wxString::FromUTF8("ponowne łączenie przerwane: ") + wxString::FromUTF8(m_stopped);
        break;
    case Phase::Idle:
        break;
    }
    switch (CurrentLinkState())
    {
    case LINK_ONLINE:
    case LINK_SERVICE:
    case LINK_FILE:
        // Connected shows the port and rate in use, not those of the tries.
        return wxString::Format(wxString::FromUTF8("połączono: COM%d, %d b/s"), portNumber, baudTable[baudIndex & 7]);
    case LINK_SEARCH:
        return wxString::FromUTF8("wyszukiwanie urządzenia…");
    case LINK_LOST:
        return wxString::FromUTF8("połączenie utracone");
    default:
        return wxString::FromUTF8("brak połączenia");
    }
}

wxString LinkWatch::SilenceText() const
{
    // Empty unless silent; the time is that of the last data.
    if (!m_silent)
        return wxString();
    return wxString::FromUTF8("brak danych od ") + Clock(m_quietSinceWall);
}
