/////////////////////////////////////////////////////////////////////////////
// Name:        measure/Recording.cpp
// Purpose:     The continuous recording's writer thread
/////////////////////////////////////////////////////////////////////////////

#include "measure/Recording.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs a writer thread that appends queued lines to files without blocking the callers. Append
// adds a line to m_queue under m_mutex and wakes Run, which takes the whole queue as a batch and
// writes it with the lock released. WriteLine opens the file again when the path changes or the
// open file is gone. After success, Run syncs once syncDelay has passed. A failed batch goes back
// to the front of the queue, is capped at heldMax and is tried again after retryDelay. Stop
// flushes what is held, joins the thread and closes the file, and every system call goes through
// recordingSystemCalls.
int RealOpen(const char* path, int flags, mode_t mode)
{
    // ::open is declared variadic, so its address would not fit the three-argument pointer in
    // RecordingSystemCalls; this wrapper gives it that fixed signature.
    return ::open(path, flags, mode);
}
} // namespace

RecordingSystemCalls RealRecordingSystemCalls()
{
    // Holds the same functions as the global's initial value, so a test can put the real calls
    // back after replacing them.
    return RecordingSystemCalls{RealOpen, ::write, ::fdatasync, ::close, ::ftruncate};
}

RecordingSystemCalls recordingSystemCalls{RealOpen, ::write, ::fdatasync, ::close, ::ftruncate};

std::string RecordingFileName(const std::tm& localDay)
{
    char name[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; 48 bytes leaves room for any
    // four-digit year.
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

RecordingWriter::RecordingWriter() : RecordingWriter(Timing{}) {}

// m_timing is declared before m_thread, so it is already set when Run starts on the new thread.
RecordingWriter::RecordingWriter(Timing timing) : m_timing(timing), m_thread([this] { Run(); }) {}

RecordingWriter::~RecordingWriter()
{
    // Joining here keeps Run from touching members after they are destroyed.
    Stop();
}

void RecordingWriter::Append(const std::string& path, std::string text, bool makeFolder)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After Stop the thread may have ended, so a line queued now would never be written.
        if (m_stop)
            return;
        m_queue.push_back(Line{path, std::move(text), makeFolder});
        // Set at queue time, so Path names the file a line is meant for even while writes fail.
        m_lastPath = path;
    }
    m_wake.notify_one();
}

void RecordingWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    // The joinable check makes a second Stop, such as the destructor's after an explicit call, do
    // nothing.
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t RecordingWriter::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_writing covers the batch Run has taken out of m_queue, so those lines still count as
    // pending.
    return m_queue.size() + m_writing;
}

std::string RecordingWriter::Path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPath;
}

void RecordingWriter::CloseFile()
{
    if (m_fd < 0)
        return;
    if (m_unsynced)
        recordingSystemCalls.fdatasync(m_fd);
    m_unsynced = false;
    recordingSystemCalls.close(m_fd);
    m_fd = -1;
    m_openPath.clear();
}

bool RecordingWriter::WriteLine(const Line& line, std::size_t& offset)
{
    struct stat st{};
    // A file whose folder was removed takes writes that no one will ever read.
    if (m_fd >= 0 && (line.path != m_openPath || ::fstat(m_fd, &st) != 0 || st.st_nlink == 0))
        CloseFile();
    if (m_fd < 0)
    {
        m_fd = recordingSystemCalls.open(line.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_fd < 0 && errno == ENOENT && line.makeFolder)
        {
            const std::string::size_type slash = line.path.rfind('/');
            // Only the last folder of the path is made; slash > 0 keeps a path like "/x" from
            // asking for an empty name.
            if (slash != std::string::npos && slash > 0)
                ::mkdir(line.path.substr(0, slash).c_str(), 0755);
            m_fd = recordingSystemCalls.open(line.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        if (m_fd < 0)
        {
            m_error = errno;
            return false;
        }
        m_openPath = line.path;
    }
    while (offset < line.text.size())
    {
        const ssize_t n = recordingSystemCalls.write(m_fd, line.text.data() + offset, line.text.size() - offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so EIO stands in for the cause.
            m_error = n < 0 ? errno : EIO;
            // Opened again at the next try: a replaced file or link is then the one written.
            CloseFile();
            return false;
        }
        offset += static_cast<std::size_t>(n);
        m_unsynced = true;
    }
    return true;
}

void RecordingWriter::Run()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point never = Clock::time_point::max();
    Clock::time_point syncDue = never;
    Clock::time_point retryAt = never;
    bool lastTryMade = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        const bool failing = m_state.load() == RecordingState::Failing;
        auto ready = [&] {
            return m_stop || (!m_queue.empty() && (!failing || Clock::now() >= retryAt));
        };
        // The wait ends at the sync deadline or, while failing, at the retry time, whichever comes
        // first.
        const Clock::time_point until = std::min(syncDue, failing ? retryAt : never);
        if (until == never)
            m_wake.wait(lock, ready);
        else
            m_wake.wait_until(lock, until, ready);

        if (m_unsynced && Clock::now() >= syncDue)
        {
            // The sync runs unlocked so that Append never waits on the disk; only this thread uses
            // m_fd.
            lock.unlock();
            recordingSystemCalls.fdatasync(m_fd);
            lock.lock();
            m_unsynced = false;
            syncDue = never;
        }
        // After Stop the loop ends once the queue is empty or the one try made after Stop has
        // failed.
        if (m_stop && (m_queue.empty() || lastTryMade))
            break;
        if (m_queue.empty() || (failing && !m_stop && Clock::now() < retryAt))
            continue;

        std::deque<Line> batch;
        // Swapping the queue out lets Append keep queueing while the batch is written unlocked.
        batch.swap(m_queue);
        m_writing = batch.size();
        lock.unlock();
        bool ok = true;
        while (!batch.empty())
        {
            if (!WriteLine(batch.front(), m_partial))
            {
                ok = false;
                break;
            }
            m_partial = 0;
            batch.pop_front();
        }
        lock.lock();
        m_writing = 0;
        if (ok)
        {
            m_error = 0;
            m_state = RecordingState::Writing;
            // The deadline is set only when none is pending, so steady writing still syncs at most
            // syncDelay after the first unsynced write.
            if (syncDue == never)
                syncDue = Clock::now() + m_timing.syncDelay;
        }
        else
        {
            m_state = RecordingState::Failing;
            retryAt = Clock::now() + m_timing.retryDelay;
            // What could not be written goes back before what came meanwhile, in order.
            for (Line& line : m_queue)
                batch.push_back(std::move(line));
            m_queue.swap(batch);
            while (m_queue.size() > m_timing.heldMax)
            {
                // m_partial belongs to the front line, so it is cleared when that line goes; with
                // heldMax 3 and 4 lines held, the oldest line is dropped and m_dropped becomes 1.
                m_queue.pop_front();
                m_partial = 0;
                ++m_dropped;
            }
            lastTryMade = m_stop;
        }
    }
    lock.unlock();
    CloseFile();
}
