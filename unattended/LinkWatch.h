/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/LinkWatch.h
// Purpose:     The link watched while streaming: a hung-up line, silence, and the
//              reconnection that follows them
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxCheckBox;
struct LinkLossReport;

/// One per frame. A hang-up or silence while the logger streams starts tries on the same
/// port and rate every TRY_INTERVAL_MS; a try whose port opens (on the receive thread)
/// runs the connect conversation, whose boxes go to the status bar instead. A wrong mode
/// or a running registration stops the tries, and so does the user's own search.
class LinkWatch : public wxEvtHandler
{
public:
    static constexpr int TRY_INTERVAL_MS = 2000;

    /// @a statusChanged runs whenever what the status bar shows of the link changed.
    LinkWatch(wxCheckBox* reconnectCheck, std::function<void()> statusChanged);
    ~LinkWatch() override;

    /// The check box "automatyczne ponowne łączenie" was clicked.
    void OnCheck();
    /// A live record was stored.
    void OnRecord(std::time_t when);
    /// Once a second: looks for silence while streaming.
    void CheckSilence(std::time_t wallNow);
    /// The user's own search begins: the tries end, and a try's conversation with them.
    void StopTries();
    bool Trying() const { return m_phase == Phase::Waiting || m_phase == Phase::Connecting; }

    /// The link was lost (and dropped): a hung-up line while streaming starts the tries, a
    /// try whose port would not open or whose line hung up fails; otherwise the loss shows
    /// its box as it always has.
    void LinkLost(const LinkLossReport& loss);
    /// A message for the user: true when a try's connect conversation took it (the status
    /// bar shows the outcome instead, and no box).
    bool Divert(unsigned code);

    /// The status bar's link field.
    wxString LinkText() const;
    /// "brak danych od hh:mm:ss" while the stream is silent or lost, else empty.
    wxString SilenceText() const;

private:
    enum class Phase
    {
        Idle,       ///< the link is the user's
        Waiting,    ///< the next try is due
        Connecting, ///< a try runs: the receive thread opens the port, then the connect conversation
        Stopped,    ///< the logger answered in a mode that cannot stream
    };

    void TryOpenFailed();
    void StartTries(std::time_t since, int32_t port, int32_t rateIndex);
    void TryFailed(const char* why);
    void Try();
    void OnTimer(wxTimerEvent& event);
    void Changed();

    wxCheckBox* m_check;
    std::function<void()> m_statusChanged;
    wxTimer m_timer;
    Phase m_phase = Phase::Idle;
    int32_t m_port = 0;
    int m_baudIndex = 0;
    std::string m_lastTry;  ///< why the last try failed
    std::string m_stopped;  ///< why the tries stopped

    bool m_streaming = false;                       ///< LINK_ONLINE at the last look
    std::chrono::steady_clock::time_point m_quietSince; ///< last record, or streaming's start
    std::time_t m_quietSinceWall = 0;
    bool m_silent = false;                          ///< no data since m_quietSinceWall
};
