/////////////////////////////////////////////////////////////////////////////
// Name:        measure/Recording.h
// Purpose:     The continuous recording: every live record appended to the day's
//              file by a writer thread, so that the GUI never waits on the disk
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

/// The name of a day's recording file: "termowid_YYYY-MM-DD.txt".
std::string RecordingFileName(const std::tm& localDay);
/// The clock of a local time as the status bar and the alarms show it: "hh:mm:ss".
std::string ClockText(const std::tm& local);

/// Test seam: the system calls of the recording's writer; the real ones unless a test sets
/// them before records arrive (the functions must be safe to call from the writer thread).
struct RecordingSystemCalls
{
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fdatasync)(int fd);
    int (*close)(int fd);
    int (*ftruncate)(int fd, off_t length);
};
extern RecordingSystemCalls recordingSystemCalls;
/// The real calls (for restoring the seam).
RecordingSystemCalls RealRecordingSystemCalls();

/// How the recording stands, for the status bar.
enum class RecordingState
{
    Idle,    ///< nothing to write yet
    Writing, ///< the last write went to the file
    Failing, ///< the last write failed: lines are held and tried again
};

/// Appends lines to files on a thread of its own, in the order given. Each line is written
/// as soon as the thread wakes (O_APPEND); the data is synced at most `syncDelay` after a
/// write and when the writer stops. A failed write keeps the lines (at most `heldMax`, the
/// oldest go first beyond that) and tries again every `retryDelay`, resuming a line that
/// was half written where it stopped.
class RecordingWriter
{
public:
    struct Timing
    {
        std::chrono::milliseconds syncDelay{2000};
        std::chrono::milliseconds retryDelay{10000};
        std::size_t heldMax = 65535;
    };

    RecordingWriter();
    explicit RecordingWriter(Timing timing);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    /// Queues one line (its bytes as they go to the file) for the file at `path`; with
    /// `makeFolder` the file's folder is made when it does not exist. Never waits on the disk.
    void Append(const std::string& path, std::string text, bool makeFolder = false);
    /// Writes what it holds (one more try when failing), syncs, closes and ends the thread.
    void Stop();

    RecordingState State() const { return m_state.load(); }
    /// errno of the last failure (0 once a write succeeds again).
    int LastError() const { return m_error.load(); }
    /// Lines not yet in their file.
    std::size_t Pending() const;
    /// The file the last line went to (or was meant for).
    std::string Path() const;
    /// Lines dropped because more were held than `heldMax`.
    std::size_t Dropped() const { return m_dropped.load(); }

private:
    struct Line
    {
        std::string path;
        std::string text;
        bool makeFolder = false;
    };
    void Run();
    /// Writes `line` from `offset` on; false (errno in m_error) when the file refused it.
    bool WriteLine(const Line& line, std::size_t& offset);
    void CloseFile();

    Timing m_timing;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Line> m_queue;  ///< guarded by m_mutex
    std::string m_lastPath;    ///< guarded by m_mutex
    bool m_stop = false;       ///< guarded by m_mutex
    std::size_t m_writing = 0; ///< lines taken by the thread and not yet written; m_mutex
    std::atomic<RecordingState> m_state{RecordingState::Idle};
    std::atomic<int> m_error{0};
    std::atomic<std::size_t> m_dropped{0};
    std::thread m_thread;

    // The writer thread's own.
    int m_fd = -1;
    std::string m_openPath;
    bool m_unsynced = false;
    std::size_t m_partial = 0; ///< bytes of the front line already in its file
};
