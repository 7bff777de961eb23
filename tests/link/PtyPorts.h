/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/PtyPorts.h
// Purpose:     Pseudo-terminal "serial ports" in a private porty folder
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    A temporary directory that portMapDir points at while the object lives,
    with a "porty" folder (unless asked not to) whose entries the tests make.
    The machine's real serial devices are never reached.
*/
class PortyDir
{
public:
    explicit PortyDir(bool withPortyFolder = true);
    ~PortyDir();

    PortyDir(const PortyDir&) = delete;
    PortyDir& operator=(const PortyDir&) = delete;

    const std::string& Path() const { return m_path; }

    /// The path that entry porty/comN has (whether it exists or not).
    std::string EntryPath(unsigned com) const;

    /// Makes porty/comN a symlink to @a target.
    void Link(unsigned com, const std::string& target);

    /// Opens a pseudo-terminal pair and makes porty/comN a symlink to its
    /// slave side. Returns the master, the logger's end of the line; it
    /// stays open until HangUp or the end of the object.
    int AddPty(unsigned com);

    /// Path of the slave side behind a master returned by AddPty.
    std::string SlavePath(int master) const;

    /// Closes a master: the port behind it sees the line hang up.
    void HangUp(int master);

private:
    std::string m_path;
    std::string m_savedPortMapDir;
    std::vector<int> m_masters;
};

/// Milliseconds since construction, by the monotonic clock.
class Stopwatch
{
public:
    Stopwatch();
    long ElapsedMs() const;

private:
    int64_t m_startNs;
};

/// CPU time the calling thread has used so far, in seconds.
double ThreadCpuSeconds();

/// Writes all of @a bytes to a master.
void PeerWrite(int master, const std::string& bytes);

/// Reads from a master until @a last has arrived (inclusive) or @a timeoutMs
/// have passed; returns what arrived.
std::string PeerReadUntil(int master, char last, int timeoutMs = 2000);

/// Waits until the open port (portHandle) has at least @a count bytes
/// waiting, at most @a timeoutMs; false if they never came.
bool WaitPortHolds(unsigned count, int timeoutMs = 2000);
