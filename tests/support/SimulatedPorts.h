/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/SimulatedPorts.h
// Purpose:     Serial ports for the link tests: the logger simulator, silent
//              pseudo-terminals that record probes, and a port held elsewhere
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

/// The bytes of one line of the simulator's transcript ("... RX \"text\""), escapes undone.
std::string QuotedBytes(const std::string& line);

/// What crossed the line in one direction ("TX": sent by the logger, "RX": received), in
/// order, from the first received line that begins with `from` on (from the start when
/// empty).
std::string TranscriptBytes(const std::string& transcript, const char* direction, const std::string& from = {});

/// The measurement records among bytes the logger sent, each split into its fields ("N:4",
/// "Time:13:30:04", "T1=21.07C", ...): every line that starts with "N:" and is complete up
/// to the "C" of its "T8=" reading.
std::vector<std::vector<std::string>> RecordsIn(const std::string& sent);

/// How many times the logger sent the tail of a record between a "+++" and its "OK": the
/// escape met a record half sent.
int RecordTailsAfterEscapes(const std::string& transcript);

/// lkt4sim registered as porty/comN in a directory; stopped on destruction.
class SimulatorProcess
{
public:
    SimulatorProcess(const std::string& dir, int com, const std::vector<std::string>& options = {});
    ~SimulatorProcess();
    /// The simulator's transcript so far.
    std::string Transcript() const;
    /// The transcript's last whole lines, read from at most its last `bytes` bytes.
    std::vector<std::string> TailLines(std::size_t bytes = 65536) const;
    /// Lines of the transcript that record received bytes ("RX").
    std::vector<std::string> ReceivedLines() const;

private:
    pid_t m_pid = -1;
    std::string m_transcript;
    std::string m_link;   ///< porty/comN
    std::string m_target; ///< the pty it pointed to when the simulator made it
};

/// A pseudo-terminal registered as porty/comN that records every "+++" that arrives
/// together with the rate set on the port. It stays silent, or answers each probe with
/// "OK" CR when told to; the test can write any bytes to the program through it.
class SilentPort
{
public:
    struct Probe
    {
        int com;
        unsigned rate;
        std::chrono::steady_clock::time_point when;
    };

    SilentPort(const std::string& dir, int com, bool answerProbes = false);
    ~SilentPort();
    std::vector<Probe> Probes() const;
    /// Every byte the program sent, in order.
    std::string Received() const;
    /// From now on "+++" is answered (or not).
    void AnswerProbes(bool answer) { m_answerProbes = answer; }
    /// Sends bytes to the program (blocking until the pty took them all).
    void Write(const std::string& bytes);
    /// While held, nothing that the program sends is read: its writes fill the pty and
    /// stall, as with a peer that stops reading.
    void HoldOutput(bool hold) { m_hold = hold; }
    /// While on, sends bytes without any line end as fast as the pty takes them, as a
    /// logger that has lost its mind (or a line full of noise) would.
    void Babble(bool on) { m_babble = on; }
    /// Closes the logger's end at once: the program's port sees the line hang up, as
    /// with a pulled adapter. Bytes written before are the program's once it has read them.
    void HangUp();

private:
    void Watch();

    int m_com;
    std::string m_link;
    std::atomic<bool> m_answerProbes;
    int m_master = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_babble{false};
    mutable std::mutex m_mutex;
    std::vector<Probe> m_probes;
    std::string m_received;
    std::thread m_thread;
};

/// Another process holding an exclusive lock on a port, as a terminal program would.
class PortHolder
{
public:
    explicit PortHolder(const std::string& path);
    ~PortHolder();

private:
    pid_t m_pid = -1;
};
