/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Recording.cpp
// Purpose:     The continuous recording's writer thread
/////////////////////////////////////////////////////////////////////////////

#include "unattended/Recording.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::time_t (*recordingClock)() = nullptr;

namespace
{
// open is declared variadic, so its address does not fit the seam's three-argument pointer; this
// wrapper gives it a fixed signature.
int RealOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}
} // namespace

RecordingSystemCalls RealRecordingSystemCalls()
{
    return RecordingSystemCalls{RealOpen, ::write, ::fdatasync, ::close, ::ftruncate};
}

// Starts out equal to what RealRecordingSystemCalls returns, so a test that replaced some calls
// restores the seam by assigning that result back.
RecordingSystemCalls recordingSystemCalls{RealOpen, ::write, ::fdatasync, ::close, ::ftruncate};

std::string RecordingFileName(const std::tm& localDay)
{
    char name[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the usual name is 23
    // characters, and snprintf cuts anything longer to fit the buffer.
    std::snprintf(name, sizeof name, "termowid_%04d-%02d-%02d.txt", localDay.tm_year + 1900, localDay.tm_mon + 1,
                  localDay.tm_mday);
    return name;
}

std::string ClockText(const std::tm& local)
{
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return clock;
}

namespace
{
using Clock = std::chrono::steady_clock;
// Marks "no sync due" or "no retry set"; std::min against it always yields the other time, so such
// a channel never sets the thread's wake-up time.
constexpr Clock::time_point NEVER = Clock::time_point::max();

/// errno after a failed call (a seam may leave it unset).
int LastErrno()
{
    // Callers zero errno before each call, so 0 here means the call, or a seam, failed without
    // setting it; EIO stands in so that a failure is never returned as 0, which means success.
    return errno != 0 ? errno : EIO;
}

std::string FolderOf(const std::string& path)
{
    // "zapisy/x.txt" gives "zapisy", "x.txt" gives "." and "/x.txt" gives "/".
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

/// Syncs a folder's entries: 0 or errno.
int SyncFolder(const std::string& folder)
{
    errno = 0;
    // Syncing a folder's descriptor makes its entries durable, such as the name of a file just
    // created in it.
    const int fd = recordingSystemCalls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return LastErrno();
    int error = 0;
    if (recordingSystemCalls.fdatasync(fd) != 0)
        error = LastErrno();
    // A close error is kept only when the sync went well, so the first failure is the one
    // reported.
    if (recordingSystemCalls.close(fd) != 0 && error == 0)
        error = LastErrno();
    return error;
}

/// Writes the whole text: after a short write its remaining bytes go next. 0 or errno.
int WriteAll(int fd, const std::string& text, off_t& length)
{
    std::size_t offset = 0;
    while (offset < text.size())
    {
        errno = 0;
        const ssize_t n = recordingSystemCalls.write(fd, text.data() + offset, text.size() - offset);
        // An interrupted write is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin forever on a file that
        // takes nothing.
        if (n <= 0)
            return n < 0 ? LastErrno() : EIO;
        offset += static_cast<std::size_t>(n);
        // length grows by what actually reached the file, even if a later write fails, so a cut
        // back to the synced length removes exactly the bytes written since.
        length += static_cast<off_t>(n);
    }
    return 0;
}
} // namespace

RecordingWriter::RecordingWriter() : RecordingWriter(Timing{}) {}

// m_thread is declared last, so the mutex, the timing and the channels already exist when Run
// starts on the new thread.
RecordingWriter::RecordingWriter(Timing timing) : m_timing(timing), m_thread([this] { Run(); }) {}

RecordingWriter::~RecordingWriter()
{
    Stop();
}

void RecordingWriter::Append(RecordingChannel which, const std::string& path, std::string text, bool makeFolder)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Once a stop has begun, new lines are ignored.
        if (m_stop)
            return;
        Channel& channel = Of(which);
        // A failing file waits for its next try: the thread needs to hear only of its first line.
        wake = !channel.failing || channel.queue.empty();
        channel.queue.push_back(Line{path, std::move(text), makeFolder});
        channel.lastPath = path;
        // While the file fails, the queue is capped: with heldMax 3, a fourth line drops the
        // oldest and Dropped becomes 1.
        if (channel.failing)
            while (channel.queue.size() > m_timing.heldMax)
            {
                channel.queue.pop_front();
                ++channel.dropped;
            }
    }
    if (wake)
        m_wake.notify_one();
}

RecordingWriter::StopOutcome RecordingWriter::Stop(const std::vector<std::string>& rescuePaths)
{
    // Only the caller's thread touches m_stopped, so an explicit Stop followed by the destructor's
    // Stop joins and rescues once.
    if (m_stopped)
        return {};
    m_stopped = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();

    // The thread has ended: what it held is this thread's now.
    StopOutcome outcome;
    // The thread has been joined and Append now returns at once, so these pointers into the queues
    // stay valid; records come before events.
    std::vector<const Line*> held;
    for (const Channel& channel : m_channels)
        for (const Line& line : channel.queue)
            held.push_back(&line);
    outcome.held = held.size();
    if (held.empty())
        return outcome;
    // Each path is tried in turn, and the first that takes every line wins.
    for (const std::string& path : rescuePaths)
        if (WriteRescue(path, held))
        {
            outcome.rescuePath = path;
            break;
        }
    return outcome;
}

RecordingState RecordingWriter::State(RecordingChannel channel) const
{
    return Of(channel).state.load();
}

int RecordingWriter::LastError(RecordingChannel channel) const
{
    return Of(channel).error.load();
}

std::size_t RecordingWriter::Dropped(RecordingChannel channel) const
{
    return Of(channel).dropped.load();
}

std::size_t RecordingWriter::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t pending = 0;
    for (const Channel& channel : m_channels)
        pending += channel.queue.size() + channel.writing;
    return pending;
}

std::size_t RecordingWriter::Pending(RecordingChannel which) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Of(which).queue.size() + Of(which).writing;
}

std::string RecordingWriter::Path(RecordingChannel channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Of(channel).lastPath;
}

std::string RecordingWriter::FailedPath(RecordingChannel channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Of(channel).failedPath;
}

// ----------------------------------------------------------------------------
// the writer thread
// ----------------------------------------------------------------------------

void RecordingWriter::CloseQuietly(Channel& channel)
{
    // The result of close is ignored and the unsynced lines are forgotten rather than written
    // again.
    recordingSystemCalls.close(channel.fd);
    channel.fd = -1;
    channel.openPath.clear();
    channel.unsynced.clear();
    channel.syncDue = NEVER;
}

int RecordingWriter::Open(Channel& channel, const Line& line)
{
    // Set before the open, so that a failure here names this line's file.
    channel.failPath = line.path;
    errno = 0;
    // The first try does not create the file: only ENOENT leads on to O_CREAT, so the writer knows
    // the file is new and its folder entry must be synced.
    int fd = recordingSystemCalls.open(line.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT)
    {
        // A new file (and folder): their entries are synced with the file's first lines.
        const std::string folder = FolderOf(line.path);
        if (line.makeFolder && ::mkdir(folder.c_str(), 0755) == 0)
            channel.unsyncedFolders.push_back(FolderOf(folder));
        errno = 0;
        fd = recordingSystemCalls.open(line.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0)
            channel.unsyncedFolders.push_back(folder);
    }
    if (fd < 0)
        return LastErrno();
    struct stat st{};
    if (::fstat(fd, &st) != 0)
    {
        const int error = LastErrno();
        recordingSystemCalls.close(fd);
        return error;
    }
    channel.fd = fd;
    channel.openPath = line.path;
    // The device and inode let a later open tell whether an owed cut still concerns this very
    // file.
    channel.dev = st.st_dev;
    channel.ino = st.st_ino;
    // Bytes already in the file count as synced.
    channel.length = channel.syncedLength = st.st_size;
    if (channel.cutOwed && channel.cutPath == line.path)
    {
        // The same file still holds what was written after its last good sync.
        if (channel.cutDev == st.st_dev && channel.cutIno == st.st_ino && st.st_size > channel.cutLength)
        {
            channel.syncedLength = channel.cutLength;
            errno = 0;
            if (recordingSystemCalls.ftruncate(fd, channel.cutLength) != 0)
                return LastErrno();
            channel.length = channel.cutLength;
        }
        channel.cutOwed = false;
    }
    return 0;
}

int RecordingWriter::WriteLine(Channel& channel, const Line& line)
{
    // The day changed: the last file is done with before the next one starts.
    if (channel.fd >= 0 && line.path != channel.openPath)
        if (const int error = Sync(channel, true))
            return error;
    struct stat st{};
    // A file whose folder was removed takes writes that no one will ever read.
    if (channel.fd >= 0 && (::fstat(channel.fd, &st) != 0 || st.st_nlink == 0))
        CloseQuietly(channel);
    if (channel.fd < 0)
        if (const int error = Open(channel, line))
            return error;
    // failPath is set again because an earlier Sync may have pointed it at another file.
    channel.failPath = line.path;
    return WriteAll(channel.fd, line.text, channel.length);
}

int RecordingWriter::SyncFolders(Channel& channel)
{
    // Folders are synced oldest first and erased only on success, so after a failure the rest wait
    // for the next sync.
    while (!channel.unsyncedFolders.empty())
    {
        const int error = SyncFolder(channel.unsyncedFolders.front());
        // A folder that is gone has no entry left to keep.
        if (error != 0 && error != ENOENT)
            return error;
        channel.unsyncedFolders.erase(channel.unsyncedFolders.begin());
    }
    return 0;
}

int RecordingWriter::Sync(Channel& channel, bool close)
{
    channel.failPath = channel.openPath;
    errno = 0;
    // fdatasync is skipped when nothing has been written since the last good sync.
    if (channel.length != channel.syncedLength && recordingSystemCalls.fdatasync(channel.fd) != 0)
        return LastErrno();
    if (const int error = SyncFolders(channel))
        return error;
    if (close)
    {
        const int fd = channel.fd;
        // close releases the descriptor even when it fails, so fd is cleared first and the cut is
        // owed to the next open.
        channel.fd = -1;
        errno = 0;
        if (recordingSystemCalls.close(fd) != 0)
        {
            // The descriptor is gone whatever the result: the cut waits for the next open.
            const int error = LastErrno();
            if (channel.length > channel.syncedLength)
            {
                channel.cutOwed = true;
                channel.cutPath = channel.openPath;
                channel.cutDev = channel.dev;
                channel.cutIno = channel.ino;
                channel.cutLength = channel.syncedLength;
            }
            channel.openPath.clear();
            return error;
        }
        channel.openPath.clear();
    }
    // Only now are the unsynced lines safe in the file and no longer kept for rewriting.
    channel.syncedLength = channel.length;
    channel.unsynced.clear();
    channel.syncDue = NEVER;
    return 0;
}

std::deque<RecordingWriter::Line> RecordingWriter::Fail(Channel& channel, int error)
{
    channel.error = error;
    if (channel.fd >= 0)
    {
        // Cut back now, while the descriptor names the file; the next open owes it otherwise.
        errno = 0;
        // Cutting back to syncedLength keeps the lines that will be written again from showing up
        // twice: with 1000 bytes synced and 1300 written, the 300 extra bytes go.
        if (channel.length > channel.syncedLength &&
            recordingSystemCalls.ftruncate(channel.fd, channel.syncedLength) != 0)
        {
            channel.cutOwed = true;
            channel.cutPath = channel.openPath;
            channel.cutDev = channel.dev;
            channel.cutIno = channel.ino;
            channel.cutLength = channel.syncedLength;
        }
        // Opened again at the next try: a replaced file or link is then the one written.
        recordingSystemCalls.close(channel.fd);
        channel.fd = -1;
        channel.openPath.clear();
    }
    channel.syncDue = NEVER;
    std::deque<Line> again;
    // The lines written since the last good sync go back to the caller to be queued again.
    again.swap(channel.unsynced);
    return again;
}

void RecordingWriter::Hold(Channel& channel, std::deque<Line> front, Clock::duration retryIn)
{
    // What is written again goes before what came meanwhile, in order.
    for (Line& line : channel.queue)
        front.push_back(std::move(line));
    channel.queue.swap(front);
    // Trimming drops from the front, so the lines given back are the first to go.
    while (channel.queue.size() > m_timing.heldMax)
    {
        channel.queue.pop_front();
        ++channel.dropped;
    }
    channel.failedPath = channel.failPath;
    channel.failing = true;
    channel.retryAt = Clock::now() + retryIn;
    channel.state = RecordingState::Failing;
}

void RecordingWriter::Serve(Channel& channel, std::unique_lock<std::mutex>& lock, bool stopping)
{
    // A failing channel waits for retryAt, which is why Append wakes the thread only for its first
    // held line.
    if (channel.failing && (channel.queue.empty() || Clock::now() < channel.retryAt))
        return;
    const Clock::duration retryIn = stopping ? m_timing.stopRetryDelay : m_timing.retryDelay;
    if (!channel.queue.empty())
    {
        std::deque<Line> batch;
        // The whole queue is swapped out, so Append can keep adding lines while the lock is
        // released for the disk.
        batch.swap(channel.queue);
        channel.writing = batch.size();
        lock.unlock();
        int error = 0;
        while (!batch.empty())
        {
            error = WriteLine(channel, batch.front());
            if (error != 0)
                break;
            // Written lines are kept until a sync succeeds, so a later failure can write them
            // again.
            channel.unsynced.push_back(std::move(batch.front()));
            batch.pop_front();
        }
        std::deque<Line> again;
        if (error != 0)
        {
            again = Fail(channel, error);
            // The line that failed is still at the front of the batch, so it follows the unsynced
            // lines back into the queue in order.
            for (Line& line : batch)
                again.push_back(std::move(line));
        }
        lock.lock();
        channel.writing = 0;
        if (error != 0)
        {
            Hold(channel, std::move(again), retryIn);
            return;
        }
        channel.failing = false;
        channel.retryAt = NEVER;
        channel.error = 0;
        channel.state = RecordingState::Writing;
        // The deadline is set only on the first write after a sync, so a steady stream is still
        // synced within syncDelay.
        if (channel.syncDue == NEVER)
            channel.syncDue = Clock::now() + m_timing.syncDelay;
    }
    // While stopping, each open file is synced and closed at once.
    if (channel.fd >= 0 && (stopping || Clock::now() >= channel.syncDue))
    {
        lock.unlock();
        const int error = Sync(channel, stopping);
        std::deque<Line> again;
        if (error != 0)
            again = Fail(channel, error);
        lock.lock();
        if (error != 0)
            Hold(channel, std::move(again), retryIn);
    }
}

void RecordingWriter::Run()
{
    bool stopping = false;
    Clock::time_point stopBy = NEVER;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        ++m_wakeups;
        if (m_stop && !stopping)
        {
            // A failing file is tried at once, then often, for a little while.
            stopping = true;
            stopBy = Clock::now() + m_timing.stopLimit;
            for (Channel& channel : m_channels)
                channel.retryAt = std::min(channel.retryAt, Clock::now());
        }
        for (Channel& channel : m_channels)
            Serve(channel, lock, stopping);

        const Clock::time_point now = Clock::now();
        Clock::time_point next = NEVER;
        bool done = true;
        for (const Channel& channel : m_channels)
        {
            if (!channel.queue.empty())
                next = std::min(next, channel.failing ? channel.retryAt : now);
            if (channel.fd >= 0)
                next = std::min(next, channel.syncDue);
            // The loop is done only when every queue is empty and every file is closed.
            done = done && channel.queue.empty() && channel.fd < 0;
        }
        if (stopping)
        {
            if (done || now >= stopBy)
                break;
            next = std::min(next, stopBy);
        }
        else if (m_stop)
            continue;
        if (next <= now)
            continue;
        // With nothing due, only Append or Stop wakes the thread; a spurious wakeup just runs the
        // loop once more.
        if (next == NEVER)
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
    lock.unlock();
    for (Channel& channel : m_channels)
        if (channel.fd >= 0)
            CloseQuietly(channel);
}

bool RecordingWriter::WriteRescue(const std::string& path, const std::vector<const Line*>& lines)
{
    // O_EXCL keeps a rescue from overwriting an existing file, and Stop then tries the next path.
    const int fd = recordingSystemCalls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    off_t length = 0;
    bool ok = true;
    for (const Line* line : lines)
        if (WriteAll(fd, line->text, length) != 0)
        {
            ok = false;
            break;
        }
    ok = ok && recordingSystemCalls.fdatasync(fd) == 0;
    // close runs even after a failed write, so the descriptor is never left open.
    ok = recordingSystemCalls.close(fd) == 0 && ok;
    ok = ok && SyncFolder(FolderOf(path)) == 0;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}
