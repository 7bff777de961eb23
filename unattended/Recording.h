/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Recording.h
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
#include <vector>

#include <sys/types.h>

/// The name of a day's recording file: "termowid_YYYY-MM-DD.txt".
std::string RecordingFileName(const std::tm& localDay);
/// The clock of a local time as the status bar and the alarms show it: "hh:mm:ss".
std::string ClockText(const std::tm& local);

/// Test seam: the PC's clock as the recording reads it for the day of its file and the
/// time of the last record. std::time unless set.
extern std::time_t (*recordingClock)();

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

/// The files the writer keeps apart: each has its own lines, file and failure, so that
/// one that fails never holds the other.
enum class RecordingChannel
{
    Records, ///< the day's recording file
    Events,  ///< the alarm events file
};
constexpr std::size_t RECORDING_CHANNELS = 2;

/// Appends lines to files on a thread of its own, in the order given per channel. Each line
/// is written as soon as the thread wakes (O_APPEND); the data is synced at most `syncDelay`
/// after a write, when a channel moves to another file and when the writer stops. A failed
/// write, sync or close keeps the lines (at most `heldMax` per channel, the oldest go first
/// beyond that) and tries again every `retryDelay`: the file is first cut back to its length
/// at the last good sync, and every line since then is written again, so that each line is
/// in its file once and whole.
class RecordingWriter
{
public:
    struct Timing
    {
        std::chrono::milliseconds syncDelay{2000};
        std::chrono::milliseconds retryDelay{10000};
        std::size_t heldMax = 65535;
        /// How long a stop goes on trying a failing file, and how often meanwhile.
        std::chrono::milliseconds stopLimit{2000};
        std::chrono::milliseconds stopRetryDelay{200};
    };
    /// What a stop left: lines no file took, and the rescue file they went to instead
    /// (empty when none took them).
    struct StopOutcome
    {
        std::size_t held = 0;
        std::string rescuePath;
    };

    RecordingWriter();
    explicit RecordingWriter(Timing timing);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    /// Queues one line (its bytes as they go to the file) for the file at `path`; with
    /// `makeFolder` the file's folder is made when it does not exist. Never waits on the disk.
    void Append(RecordingChannel channel, const std::string& path, std::string text, bool makeFolder = false);
    void Append(const std::string& path, std::string text, bool makeFolder = false)
    {
        Append(RecordingChannel::Records, path, std::move(text), makeFolder);
    }
    /// Writes what it holds, syncs, closes and ends the thread; a failing file is tried for
    /// `stopLimit`. Lines still held then go to the first of `rescuePaths` that takes them
    /// (a new file each). A second stop does nothing.
    StopOutcome Stop(const std::vector<std::string>& rescuePaths = {});

    RecordingState State(RecordingChannel channel = RecordingChannel::Records) const;
    /// errno of the last failure (0 once a write succeeds again).
    int LastError(RecordingChannel channel = RecordingChannel::Records) const;
    /// Lines not yet in their file, of every channel.
    std::size_t Pending() const;
    std::size_t Pending(RecordingChannel channel) const;
    /// The file the last line went to (or was meant for).
    std::string Path(RecordingChannel channel = RecordingChannel::Records) const;
    /// The file whose write, sync or close failed last.
    std::string FailedPath(RecordingChannel channel = RecordingChannel::Records) const;
    /// Lines dropped because more were held than `heldMax`.
    std::size_t Dropped(RecordingChannel channel = RecordingChannel::Records) const;
    /// How often the thread woke up (for tests: it must sleep while nothing is due).
    std::size_t Wakeups() const { return m_wakeups.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Line
    {
        std::string path;
        std::string text;
        bool makeFolder = false;
    };
    struct Channel
    {
        // Guarded by m_mutex.
        std::deque<Line> queue;
        std::size_t writing = 0; ///< lines taken by the thread and not yet written
        std::string lastPath;
        std::string failedPath;
        bool failing = false;
        Clock::time_point retryAt = Clock::time_point::max();

        std::atomic<RecordingState> state{RecordingState::Idle};
        std::atomic<int> error{0};
        std::atomic<std::size_t> dropped{0};

        // The writer thread's own.
        int fd = -1;
        std::string openPath;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t length = 0;          ///< of the open file, as written
        off_t syncedLength = 0;    ///< of the open file at its last good sync
        std::deque<Line> unsynced; ///< written since the last good sync, in order
        std::vector<std::string> unsyncedFolders; ///< made (or given a new file) since then
        Clock::time_point syncDue = Clock::time_point::max();
        /// A cut owed to a file closed after a failure: done when it is opened again.
        bool cutOwed = false;
        std::string cutPath;
        dev_t cutDev = 0;
        ino_t cutIno = 0;
        off_t cutLength = 0;
        std::string failPath; ///< the file of the last failure
    };

    void Run();
    Channel& Of(RecordingChannel channel) { return m_channels[static_cast<std::size_t>(channel)]; }
    const Channel& Of(RecordingChannel channel) const { return m_channels[static_cast<std::size_t>(channel)]; }
    /// Writes the channel's lines, or syncs it, when due (m_mutex held, released meanwhile).
    void Serve(Channel& channel, std::unique_lock<std::mutex>& lock, bool stopping);
    /// Puts what `failed` gave back before what is held, drops the oldest beyond the limit
    /// and marks the channel failing (m_mutex held).
    void Hold(Channel& channel, std::deque<Line> front, Clock::duration retryIn);

    // The writer thread's own (no lock).
    // Each returns 0 or the errno of the call that failed.
    int Open(Channel& channel, const Line& line);
    int WriteLine(Channel& channel, const Line& line);
    int SyncFolders(Channel& channel);
    /// Syncs what was written since the last good sync; with `close`, closes the file too.
    int Sync(Channel& channel, bool close);
    /// A write, sync or close failed: the file is cut back to its last good sync (now or at
    /// its next open) and closed; returns the lines to write again.
    std::deque<Line> Fail(Channel& channel, int error);
    void CloseQuietly(Channel& channel);
    bool WriteRescue(const std::string& path, const std::vector<const Line*>& lines);

    Timing m_timing;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Channel m_channels[RECORDING_CHANNELS];
    bool m_stop = false;     ///< guarded by m_mutex
    bool m_stopped = false;  ///< Stop's own
    std::atomic<std::size_t> m_wakeups{0};
    std::thread m_thread;
};
