/////////////////////////////////////////////////////////////////////////////
// Name:        tests/soak/SoakRun.cpp
// Purpose:     Soak runs: the program against a logger streaming at 9,600 bit/s.
//              Soak.UserActions drives it through its events by random user actions
//              at a human pace; Soak.Unattended leaves it alone for compressed days
//              of faults (a full disk, failing syncs, an unwritable events file, a
//              pulled adapter, silence, readings flapping at an alarm limit, midnight).
//              At the end every record the logger streamed must have been stored once
//              and in order, in the table and in the recording file, every stored
//              record must be one the logger sent, and every conversation must have
//              ended properly. TERMOWID_SOAK_MINUTES (default 1) and TERMOWID_SOAK_SEED
//              (default: from the clock; printed) set the run.
/////////////////////////////////////////////////////////////////////////////
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "unattended/ProgramOptions.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "gui/GUIFrame.h"
#include "unattended/AlarmWatch.h"
#include "unattended/LinkWatch.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"
#include "measure/RecordParser.h"
#include "unattended/Recording.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fields = std::vector<std::string>;

// ----------------------------------------------------------------------------
// what the program stored
// ----------------------------------------------------------------------------

struct StoredRecord
{
    Fields fields;
    bool live = false; ///< handed to the recording as a record of the live stream
};
std::vector<StoredRecord> g_stored;
void (*g_programLive)(int row) = nullptr;

void LogStored(const std::array<std::string_view, 10>& fields)
{
    g_stored.push_back({Fields(fields.begin(), fields.end()), false});
}

// The store hook has just seen the record of this row.
void LogLive(int row)
{
    if (!g_stored.empty())
        g_stored.back().live = true;
    if (g_programLive)
        g_programLive(row);
}

long EnvLong(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// ----------------------------------------------------------------------------
// what the logger sent
// ----------------------------------------------------------------------------

/// A record of the stream and when its last byte left the logger (ms of the transcript).
struct SentRecord
{
    Fields fields;
    double lastByteMs = 0;
};

/// What the simulator's transcript says about the run.
struct TranscriptFacts
{
    std::vector<SentRecord> streamed;   ///< records of the stream, imports or not, in order
    std::vector<Fields> transferredAll; ///< records of card files sent, any transfer
    std::vector<Fields> transferred;    ///< ...of the transfers that ended with their "OK"
    std::vector<double> unplugMs;       ///< the adapter pulled (the soak's own hang-ups)
    int conversations = 0;
    int cut = 0;     ///< a new command began before their end, they never ended, or a list
                     ///< or transfer ended with the port closed by the program
    int dropped = 0; ///< conversations that an unplug ended
    int escapesClosed = 0; ///< escapes that ended with the program's own close (a try that got no answer)
};

bool HasLine(const std::string& text, const char* line, std::size_t* end = nullptr)
{
    const std::string needle = line;
    std::size_t at = std::string::npos;
    if (text.compare(0, needle.size(), needle) == 0)
        at = 0;
    else if ((at = text.find("\r" + needle)) != std::string::npos || (at = text.find("\n" + needle)) != std::string::npos)
        ++at;
    if (at != std::string::npos && end)
        *end = at + needle.size();
    return at != std::string::npos;
}

/// "  1234.567 115200 TX ..." -> 1234.567 ms and 115200 bit/s.
void LinePrefix(const std::string& line, double& ms, int& rate)
{
    ms = std::strtod(line.c_str(), nullptr);
    std::istringstream in(line);
    std::string when, bits;
    in >> when >> bits;
    rate = std::atoi(bits.c_str());
}

/// The records among `bytes`, each with the time of the byte that ends it.
std::vector<SentRecord> RecordsTimed(const std::string& bytes, const std::vector<double>& times)
{
    std::vector<SentRecord> out;
    std::size_t begin = 0;
    while (begin < bytes.size())
    {
        std::size_t end = bytes.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = bytes.size();
        const std::vector<Fields> one = RecordsIn(bytes.substr(begin, end - begin) + "\r\n");
        if (!one.empty())
            out.push_back({one.front(), times[std::min(end, bytes.size()) - 1]});
        begin = end + 1;
    }
    return out;
}

TranscriptFacts ReadTranscript(const std::string& transcript)
{
    TranscriptFacts facts;
    enum class Open
    {
        None,
        Escape,
        File
    } open = Open::None;
    bool leaving = false;  // "ATO" went out: the escape ends with its "OK"
    bool transfer = false; // a card file's records are coming
    long streamAhead = 0;  // bytes of the stream still due ahead of a list's or transfer's reply
    std::string reply;     // what the logger sent since the last command
    std::string stream;    // what it sent as its stream
    std::vector<double> streamTimes;
    std::string file; // the card file's bytes of the transfer under way
    auto endFile = [&](bool whole) {
        for (const Fields& record : RecordsIn(file))
        {
            facts.transferredAll.push_back(record);
            if (whole)
                facts.transferred.push_back(record);
        }
        file.clear();
        transfer = false;
    };
    auto toStream = [&](const std::string& bytes, double firstMs, double byteMs) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            streamTimes.push_back(firstMs + static_cast<double>(i + 1) * byteMs);
        stream += bytes;
    };
    auto cutStream = [&](double ms) {
        // A record cut by the close is no record.
        toStream("\r\n", ms, 0);
    };
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
    {
        double ms = 0;
        int rate = 0;
        LinePrefix(line, ms, rate);
        const bool unplugged = line.find("-- unplugged") != std::string::npos;
        if (unplugged || line.find("-- port closed") != std::string::npos)
        {
            if (unplugged)
            {
                facts.unplugMs.push_back(ms);
                facts.dropped += open != Open::None ? 1 : 0;
            }
            else if (open == Open::File)
                ++facts.cut;
            else if (open == Open::Escape)
                ++facts.escapesClosed;
            if (transfer)
                endFile(false);
            open = Open::None;
            streamAhead = 0;
            cutStream(ms);
            continue;
        }
        const std::string aheadNote = "-- stream bytes ahead of the reply: ";
        if (const std::size_t at = line.find(aheadNote); at != std::string::npos)
        {
            streamAhead = std::atol(line.c_str() + at + aheadNote.size());
            continue;
        }
        const bool rx = line.find(" RX \"") != std::string::npos;
        const bool tx = line.find(" TX \"") != std::string::npos;
        if (!rx && !tx)
            continue;
        std::string bytes = QuotedBytes(line);
        if (rx)
        {
            const bool escape = bytes == "+++";
            const bool list = bytes.rfind("PLIK_LIST", 0) == 0;
            const bool retry = bytes.rfind("PLIK_RETRY", 0) == 0;
            if (escape || list || retry)
            {
                if (open != Open::None)
                    ++facts.cut;
                if (transfer)
                    endFile(false);
                ++facts.conversations;
                open = escape ? Open::Escape : Open::File;
                leaving = false;
                transfer = retry;
            }
            else if (bytes == "ATO\r" && open == Open::Escape)
                leaving = true;
            reply.clear();
            continue;
        }
        const double byteMs = rate > 0 ? 10000.0 / rate : 0;
        // The stream's last bytes go out ahead of a list's or a transfer's reply.
        if (streamAhead > 0)
        {
            const std::size_t take = std::min(bytes.size(), static_cast<std::size_t>(streamAhead));
            toStream(bytes.substr(0, take), ms, byteMs);
            streamAhead -= static_cast<long>(take);
            ms += static_cast<double>(take) * byteMs;
            bytes.erase(0, take);
        }
        if (open != Open::File)
        {
            toStream(bytes, ms, byteMs);
            reply += bytes;
            std::size_t end = 0;
            if (open == Open::Escape && leaving && HasLine(reply, "OK\r", &end))
                open = Open::None;
            continue;
        }
        // A list's or a transfer's reply up to its "OK"; the stream follows it.
        const std::size_t before = reply.size();
        reply += bytes;
        std::size_t end = 0;
        if (HasLine(reply, "OK\r", &end))
        {
            const std::size_t mine = end > before ? end - before : 0;
            if (transfer)
                file += bytes.substr(0, mine);
            endFile(true);
            open = Open::None;
            toStream(bytes.substr(mine), ms + static_cast<double>(mine) * byteMs, byteMs);
        }
        else if (transfer)
            file += bytes;
    }
    if (open != Open::None)
        ++facts.cut;
    if (transfer)
        endFile(false);
    facts.streamed = RecordsTimed(stream, streamTimes);
    return facts;
}

// ----------------------------------------------------------------------------
// the recording files
// ----------------------------------------------------------------------------

struct RecordingFacts
{
    std::vector<Fields> lines; ///< the day files' lines in order, each as its fields
    int torn = 0;              ///< lines that are not one whole record
    int files = 0;
    long reportedLost = 0; ///< lines the events file says were lost
    int alarmStarts = 0;   ///< alarms of thermometer 1 that the events file says began
};

bool IsDayFile(const std::string& name)
{
    int y, m, d;
    char tail[8];
    return name.size() == std::strlen("termowid_2000-01-01.txt") &&
           std::sscanf(name.c_str(), "termowid_%4d-%2d-%2d.%3s", &y, &m, &d, tail) == 4 && std::string(tail) == "txt";
}

/// The day files in `folders` (a day's file goes where the recording was when the day began:
/// "zapisy" or, after a save, the save folder), day by day.
RecordingFacts ReadRecording(const std::vector<std::string>& folders)
{
    RecordingFacts facts;
    std::vector<std::pair<std::string, std::string>> names; // name, folder
    for (const std::string& folder : folders)
        if (DIR* dir = ::opendir(folder.c_str()))
        {
            while (dirent* entry = ::readdir(dir))
                if (IsDayFile(entry->d_name))
                    names.emplace_back(entry->d_name, folder);
            ::closedir(dir);
        }
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    facts.files = static_cast<int>(names.size());
    for (const auto& [name, folder] : names)
    {
        const std::string text = ReadFile(folder + "/" + name);
        std::size_t begin = 0;
        while (begin < text.size())
        {
            const std::size_t end = text.find("\r\n", begin);
            const std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            begin = end == std::string::npos ? text.size() : end + 2;
            Fields fields;
            std::size_t from = 0;
            for (std::size_t semi; (semi = line.find(';', from)) != std::string::npos; from = semi + 1)
                fields.push_back(line.substr(from, semi - from));
            const bool whole = end != std::string::npos && from == line.size() && fields.size() == 10 &&
                               fields[0].rfind("N:", 0) == 0 && line.find('\r') == std::string::npos &&
                               line.find('\n') == std::string::npos;
            if (!whole)
                ++facts.torn;
            else
                facts.lines.push_back(fields);
        }
    }
    // "YYYY-MM-DD hh:mm:ss;zapis;utracono;N"
    for (const std::string& folder : folders)
    {
        std::istringstream events(ReadFile(folder + "/" + ALARM_EVENTS_FILE));
        for (std::string line; std::getline(events, line);)
        {
            if (const std::size_t at = line.find(";zapis;utracono;"); at != std::string::npos)
                facts.reportedLost += std::atol(line.c_str() + at + std::strlen(";zapis;utracono;"));
            facts.alarmStarts += line.find(";T1;start;") != std::string::npos ? 1 : 0;
        }
    }
    return facts;
}

/// How a stored sequence compares with what was sent.
struct Comparison
{
    int lost = 0;
    int repeated = 0;
    int unmatched = 0; ///< stored and never sent
    bool inOrder = true;
    std::string examples; ///< the first few records missing or never sent
};

std::string Joined(const Fields& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += field + " ";
    return text;
}

/// `got` against `sent`: each sent record stored once, in order; records in `excused` may
/// be missing.
Comparison Compare(const std::vector<SentRecord>& sent, const std::vector<Fields>& got,
                   const std::map<Fields, int>& excused = {})
{
    Comparison c;
    std::map<Fields, int> sentCount, gotCount;
    for (const SentRecord& record : sent)
        ++sentCount[record.fields];
    std::vector<Fields> kept; // what was stored of the sent ones, in order
    for (const Fields& record : got)
    {
        if (!sentCount.count(record))
        {
            if (++c.unmatched <= 5)
                c.examples += "never sent: " + Joined(record) + "\n";
            continue;
        }
        ++gotCount[record];
        kept.push_back(record);
    }
    for (const auto& [record, count] : sentCount)
    {
        const int times = gotCount.count(record) ? gotCount[record] : 0;
        const int may = excused.count(record) ? excused.at(record) : 0;
        c.lost += times < count - may ? count - may - times : 0;
        if (times < count - may && c.lost <= 5)
            c.examples += "missing: " + Joined(record) + "\n";
        c.repeated += times > count ? times - count : 0;
    }
    // In order: the stored ones are the sent ones less the missing, in the same order.
    std::vector<Fields> expected;
    std::map<Fields, int> left = gotCount;
    for (const SentRecord& record : sent)
        if (left[record.fields] > 0)
        {
            --left[record.fields];
            expected.push_back(record.fields);
        }
    c.inOrder = c.repeated == 0 && kept == expected;
    return c;
}

/// Records whose last byte left the logger less than 10 ms before an unplug: the kernel
/// may have flushed them before the program could read them.
std::map<Fields, int> CutByUnplugs(const TranscriptFacts& facts)
{
    std::map<Fields, int> cut;
    for (const SentRecord& record : facts.streamed)
        for (double unplug : facts.unplugMs)
            if (record.lastByteMs > unplug - 10 && record.lastByteMs <= unplug)
                ++cut[record.fields];
    return cut;
}

/// Pumps until every record the logger streamed in `sent` is stored as a live one, those
/// an unplug may have cut aside, or 20 s passed (the comparison afterwards names what is
/// missing).
void WaitStored(const TranscriptFacts& sent)
{
    const std::map<Fields, int> cut = CutByUnplugs(sent);
    std::size_t seen = std::numeric_limits<std::size_t>::max();
    bool all = false;
    PumpUntil(
        [&]
        {
            if (g_stored.size() != seen)
            {
                seen = g_stored.size();
                std::vector<Fields> live;
                for (const StoredRecord& record : g_stored)
                    if (record.live)
                        live.push_back(record.fields);
                all = Compare(sent.streamed, live, cut).lost == 0;
            }
            return all;
        },
        20000ms);
}

/// The stream's records in `after` beyond those in `before` (sent while the run ended).
std::map<Fields, int> SentSince(const TranscriptFacts& before, const TranscriptFacts& after)
{
    std::map<Fields, int> late;
    for (std::size_t i = before.streamed.size(); i < after.streamed.size(); ++i)
        ++late[after.streamed[i].fields];
    return late;
}

/// Every streamed record in the table and in the recording once, in order; nothing stored
/// that the logger never sent.
void ExpectEveryRecordOnce(const Comparison& table, const Comparison& recording, int importUnmatched, int importLost)
{
    EXPECT_EQ(table.lost, 0) << table.examples;
    EXPECT_EQ(table.unmatched, 0) << "a stored live record the logger never streamed\n" << table.examples;
    EXPECT_TRUE(table.inOrder);
    EXPECT_EQ(importUnmatched, 0) << "an imported record that no transfer brought";
    EXPECT_EQ(importLost, 0);
    EXPECT_EQ(recording.lost, 0) << recording.examples;
    EXPECT_EQ(recording.unmatched, 0) << recording.examples;
    EXPECT_TRUE(recording.inOrder);
}

/// Imported records: each one sent in a transfer; each of a whole transfer stored.
void CompareImports(const TranscriptFacts& facts, const std::vector<Fields>& imported, int& unmatched, int& lost)
{
    std::map<Fields, int> any, whole;
    for (const Fields& record : facts.transferredAll)
        ++any[record];
    for (const Fields& record : facts.transferred)
        ++whole[record];
    unmatched = lost = 0;
    std::map<Fields, int> got;
    for (const Fields& record : imported)
    {
        if (any[record] > 0)
            --any[record];
        else
            ++unmatched;
        ++got[record];
    }
    for (const auto& [record, count] : whole)
        lost += got[record] < count ? count - got[record] : 0;
}

// ----------------------------------------------------------------------------
// faults on the recording's system calls
// ----------------------------------------------------------------------------

std::atomic<bool> g_syncFails{false};
std::atomic<bool> g_eventsFail{false};
std::atomic<bool> g_diskFull{false}; ///< when no small filesystem could be mounted
std::atomic<int> g_eventsFd{-1};
std::atomic<long> g_writerTid{0};
RecordingSystemCalls g_real;

// The writer thread's own: each open file's length at its last good sync (or its opening).
std::map<int, off_t> g_syncedLength;

off_t LengthOf(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

bool IsEventsPath(const char* path)
{
    const std::string_view p(path);
    const std::string_view name = ALARM_EVENTS_FILE;
    return p.size() >= name.size() && p.substr(p.size() - name.size()) == name;
}

int SeamOpen(const char* path, int flags, mode_t mode)
{
    g_writerTid = static_cast<long>(::syscall(SYS_gettid));
    const bool events = IsEventsPath(path);
    if (events && g_eventsFail)
    {
        errno = EACCES;
        return -1;
    }
    const int fd = g_real.open(path, flags, mode);
    if (events && fd >= 0)
        g_eventsFd = fd;
    if (fd >= 0)
        g_syncedLength[fd] = LengthOf(fd);
    return fd;
}

ssize_t SeamWrite(int fd, const void* data, size_t size)
{
    g_writerTid = static_cast<long>(::syscall(SYS_gettid));
    if ((g_eventsFail && fd == g_eventsFd) || (g_diskFull && fd != g_eventsFd))
    {
        errno = g_diskFull && fd != g_eventsFd ? ENOSPC : EIO;
        return -1;
    }
    return g_real.write(fd, data, size);
}

int SeamSync(int fd)
{
    g_writerTid = static_cast<long>(::syscall(SYS_gettid));
    if (g_syncFails)
    {
        // As a failing stick or a network folder does: what was written since the last good
        // sync never reaches the disk.
        const auto synced = g_syncedLength.find(fd);
        if (synced != g_syncedLength.end() && LengthOf(fd) > synced->second)
            g_real.ftruncate(fd, synced->second);
        errno = EIO;
        return -1;
    }
    const int result = g_real.fdatasync(fd);
    if (result == 0)
        g_syncedLength[fd] = LengthOf(fd);
    return result;
}

int SeamClose(int fd)
{
    int expected = fd;
    g_eventsFd.compare_exchange_strong(expected, -1);
    g_syncedLength.erase(fd);
    return g_real.close(fd);
}

/// ns the writer thread has run so far (0 before it made a call).
double WriterCpuNs()
{
    const long tid = g_writerTid.load();
    if (tid == 0)
        return 0;
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

// ----------------------------------------------------------------------------
// the PC's clock as the recording reads it
// ----------------------------------------------------------------------------

std::atomic<long> g_clockShift{0}; ///< seconds added to the PC's clock

std::time_t SoakClock()
{
    return std::time(nullptr) + g_clockShift.load();
}

/// Sets the clock `before` seconds ahead of the next local midnight (never back).
void ShiftToMidnight(int before)
{
    const std::time_t now = SoakClock();
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 24;
    local.tm_min = 0;
    local.tm_sec = 0;
    const std::time_t midnight = std::mktime(&local);
    g_clockShift = g_clockShift.load() + std::max<long>(0, static_cast<long>(midnight - before - now));
}

// ----------------------------------------------------------------------------
// the fixture
// ----------------------------------------------------------------------------

/// The chart page's mark controls, which only the frame's own code reaches.
struct MarkControls : TRM4810Frame
{
    static wxButton* Mark(TRM4810Frame* frame) { return frame->*(&MarkControls::markButton); }
    static wxButton* Unmark(TRM4810Frame* frame) { return frame->*(&MarkControls::unmarkButton); }
    static wxTextCtrl* Number(TRM4810Frame* frame) { return frame->*(&MarkControls::markNumberText); }
};

bool Usable(wxWindow* control)
{
    return control && control->IsShownOnScreen() && control->IsEnabled();
}

class Soak : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void SetUp() override
    {
        FrameTest::SetUp();
        g_stored.clear();
        g_real = RealRecordingSystemCalls();
        m_minutes = EnvLong("TERMOWID_SOAK_MINUTES", 1);
        m_seed = static_cast<unsigned>(
            EnvLong("TERMOWID_SOAK_SEED", static_cast<long>(std::random_device()() % 1000000)));
        std::printf("soak_seed: %u\nsoak_minutes: %ld\n", m_seed, m_minutes);
        std::fflush(stdout);
        m_random.seed(m_seed);
    }

    void TearDown() override
    {
        m_stallTimer.Stop();
        measurementStoreHook = nullptr;
        if (m_frame && liveRecordStored == LogLive)
            liveRecordStored = g_programLive;
        if (m_frame)
            m_frame->Recording().Stop();
        if (!m_mount.empty())
            ::umount2(m_mount.c_str(), MNT_DETACH);
        recordingSystemCalls = RealRecordingSystemCalls();
        recordingClock = nullptr;
        g_syncFails = g_eventsFail = g_diskFull = false;
        g_eventsFd = -1;
        g_writerTid = 0;
        g_clockShift = 0;
        FrameTest::TearDown();
    }

    /// Hooks on the table and the recording once the frame is up.
    void Watch()
    {
        measurementStoreHook = LogStored;
        g_programLive = liveRecordStored;
        liveRecordStored = LogLive;
        m_boxes.SetMark([this] { return m_frame && m_frame->Recording().Links().Trying(); });
        // The GUI thread's stalls: how late a 100 ms timer comes.
        m_stallTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            const auto now = Clock::now();
            if (m_lastTick != Clock::time_point())
            {
                const double late = std::chrono::duration<double, std::milli>(now - m_lastTick).count() - 100;
                if (late > m_stallMax)
                {
                    m_stallMax = late;
                    m_stallAt = std::chrono::duration<double>(now - m_watchStart).count();
                }
            }
            m_lastTick = now;
        });
        m_watchStart = Clock::now();
        m_stallTimer.Start(100);
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    /// One random user action among those the window offers now (enabled tools, enabled
    /// controls of the page shown); returns its name. `busy` tells whether a conversation
    /// ran when it took effect.
    std::string Act(bool& busy)
    {
        auto held = [this] { return std::chrono::milliseconds(Pick(200, 1500)); };
        auto running = [] { return !ConversationIdle(); };
        m_boxes.DropAnswers();
        busy = false;
        if (CurrentLinkState() == LINK_NONE || (CurrentLinkState() == LINK_LOST && !m_frame->Recording().Links().Trying()))
        {
            if (!ToolEnabled(ID_TOOL_CONNECT))
                return "wait";
            busy = running();
            ClickTool(ID_TOOL_CONNECT);
            return "connect";
        }
        std::vector<std::pair<std::string, std::function<void()>>> choices;
        auto tool = [&](const char* name, int id, std::function<void()> before = {}) {
            if (ToolEnabled(id))
                choices.emplace_back(name, [&busy, running, id, before] {
                    if (before)
                        before();
                    busy = running();
                    ClickTool(id);
                });
        };
        auto button = [&](const char* name, wxButton* control, std::function<void()> before = {}) {
            if (Usable(control))
                choices.emplace_back(name, [&busy, running, control, before] {
                    if (before)
                        before();
                    busy = running();
                    Click(control);
                });
        };
        tool("refresh", ID_TOOL_REFRESH);
        tool("start/stop", ID_TOOL_START_STOP);
        tool("save cancelled", ID_TOOL_SAVE, [this, held] {
            m_boxes.Push({wxID_OK, {}, {}, held(), {}});
            m_boxes.Push({wxID_CANCEL, {}, {}, held(), {}});
        });
        if (!m_unattended)
            tool("save", ID_TOOL_SAVE, [this, held] {
            m_boxes.Push({wxID_OK, {}, {}, held(), {}});
            m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "soak.txt", held(), {}});
        });
        tool("about", ID_TOOL_ABOUT, [this, held] { m_boxes.Push({wxID_OK, {}, {}, held(), {}}); });
        if (Usable(startStopEnabledCheck))
            choices.emplace_back("button active", [&busy, running] {
                busy = running();
                Click(startStopEnabledCheck);
            });
        button("clock", rtcAcceptButton);
        button("period", periodAcceptButton, [this] {
            hoursText->ChangeValue("0");
            minutesText->ChangeValue("0");
            secondsText->ChangeValue(std::to_string(Pick(1, 2)));
        });
        button("card list", refreshFilesButton);
        if (Usable(importButton) && fileCount > 0)
            choices.emplace_back("import", [this, &busy, running] {
                ClickCell(fileGrid, Pick(0, fileCount - 1), 1);
                // A part of the file: from some minutes after its start to some minutes later.
                const std::string start(importStartText->GetValue().utf8_str());
                if (start.size() == 17)
                {
                    const int from = Pick(0, 10);
                    char text[8];
                    std::snprintf(text, sizeof text, "%02d:00", from);
                    importStartText->ChangeValue(start.substr(0, 12) + text);
                    std::snprintf(text, sizeof text, "%02d:00", from + Pick(0, 15));
                    importEndText->ChangeValue(start.substr(0, 12) + text);
                }
                if (!Usable(importButton))
                    return;
                busy = running();
                m_imported = true;
                Click(importButton);
            });
        button("mark", MarkControls::Mark(m_frame),
               [this] { MarkControls::Number(m_frame)->ChangeValue(std::to_string(Pick(1, std::max(1, measurementCount)))); });
        button("unmark", MarkControls::Unmark(m_frame),
               [this] { MarkControls::Number(m_frame)->ChangeValue(std::to_string(Pick(1, std::max(1, measurementCount)))); });
        choices.emplace_back("page", [this, &busy, running] {
            const int page = (static_cast<int>(notebook->GetSelection()) + Pick(1, 3)) % 4;
            busy = running();
            ClickTab(page);
        });
        choices.emplace_back("window switch", [this, &busy, running] {
            busy = running();
            for (bool active : {false, true})
            {
                wxActivateEvent event(wxEVT_ACTIVATE, active, m_frame->GetId());
                event.SetEventObject(m_frame);
                m_frame->ProcessWindowEvent(event);
                PumpFor(std::chrono::milliseconds(Pick(0, 300)));
            }
        });
        choices.emplace_back("look", [held] { PumpFor(held()); });
        const auto& [name, act] = choices[static_cast<std::size_t>(Pick(0, static_cast<int>(choices.size()) - 1))];
        act();
        return name;
    }

    /// The boxes that say the link was dropped, and the link's boxes shown while reconnection
    /// tries ran (which the status bar shows instead).
    void CountBoxes(int& dropBoxes, int& duringTries) const
    {
        dropBoxes = duringTries = 0;
        m_boxesDuringTries.clear();
        for (const RecordedDialog& box : m_boxes.Dialogs())
        {
            dropBoxes += box.message == Message(MSG_NO_RESPONSE) ? 1 : 0;
            for (unsigned code : {MSG_CONNECT_FAILED, MSG_TRM4810_MODE, MSG_REGISTRATION_RUNNING, MSG_NO_RESPONSE})
                if (box.marked && box.message == Message(code))
                {
                    ++duringTries;
                    m_boxesDuringTries += std::string(box.message.utf8_str()) + "\n";
                }
        }
    }

    std::string RecordingFolder() const { return m_dir.File("zapisy"); }
    /// Where day files may be: "zapisy", and the save folder the soak's saves choose.
    std::vector<std::string> RecordingFolders() const { return {RecordingFolder(), m_dir.Path()}; }
    /// Live records stored and not (yet) in the day files.
    long RecordingLag() const
    {
        long live = 0;
        for (const StoredRecord& record : g_stored)
            live += record.live ? 1 : 0;
        return live - static_cast<long>(ReadRecording(RecordingFolders()).lines.size());
    }
    /// The status bar shows a failing recording.
    bool RecordingFails() const
    {
        return StatusBar(m_frame)->GetStatusText(STATUS_RECORDING).Contains(wxString::FromUTF8("BŁĄD"));
    }

    /// TERMOWID_SOAK_TRANSCRIPT names a file that keeps the simulator's transcript; the
    /// recording's files go beside it, into a folder of that name with ".zapisy" added.
    void KeepTranscript(const std::string& transcript) const
    {
        const char* path = std::getenv("TERMOWID_SOAK_TRANSCRIPT");
        if (!path || !*path)
            return;
        std::ofstream(path, std::ios::binary) << transcript;
        const std::string folder = std::string(path) + ".zapisy";
        ::mkdir(folder.c_str(), 0755);
        for (const std::string& from : RecordingFolders())
            if (DIR* dir = ::opendir(from.c_str()))
            {
                while (dirent* entry = ::readdir(dir))
                    if (std::string(entry->d_name).rfind("termowid_", 0) == 0)
                        std::ofstream(folder + "/" + entry->d_name, std::ios::binary)
                            << ReadFile(from + "/" + entry->d_name);
                ::closedir(dir);
            }
    }

    long m_minutes = 1;
    unsigned m_seed = 0;
    bool m_unattended = false; ///< whoever looks in saves nothing (the recording stays on its disk)
    bool m_imported = false;   ///< an import was asked for: it replaces the table's rows
    std::mt19937 m_random;
    std::string m_mount; ///< the small filesystem of the recording, when one was mounted
    wxTimer m_stallTimer;
    Clock::time_point m_lastTick;
    double m_stallMax = 0;
    double m_stallAt = 0; ///< s after the watch began
    mutable std::string m_boxesDuringTries;
    Clock::time_point m_watchStart;
};

TEST_F(Soak, UserActions)
{
    // Records on the logger's own schedule, so that commands meet them half sent; every
    // fifth write refused; card files of 40 records a minute apart.
    WriteSettings(1, 3); // read as the frame starts
    MakeFrame();
    Watch();
    ASSERT_TRUE(LoggerSession(SessionOptions({"--free-run", "--period", "1", "--refuse-writes-every", "5",
                                              "--files", "3", "--records", "40", "--file-period", "60", "--seed",
                                              std::to_string(m_seed % 1000 + 1)})
                                  .Rate(3)));

    int actions = 0, duringConversations = 0;
    std::map<std::string, int> kinds;
    const auto end = Clock::now() + std::chrono::minutes(m_minutes);
    while (Clock::now() < end)
    {
        bool busy = false;
        ++kinds[Act(busy)];
        ++actions;
        duringConversations += busy ? 1 : 0;
        // Now and then a second action follows at once, while the first one's conversation runs.
        const bool quick = Pick(0, 2) == 0;
        PumpFor(std::chrono::milliseconds(Pick(quick ? 0 : 100, quick ? 150 : 1200)));
    }
    m_boxes.DropAnswers();
    ASSERT_TRUE(WaitQuiet(60s)) << "a conversation never ended";
    // What the logger had sent by now is stored within a few records' time; what it sends
    // meanwhile may be stored or not.
    const TranscriptFacts sentBefore = ReadTranscript(Logger().Transcript());
    WaitStored(sentBefore);
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 20000ms));
    m_stallTimer.Stop();
    measurementStoreHook = nullptr;
    liveRecordStored = g_programLive;
    const std::string transcript = Logger().Transcript();
    KeepTranscript(transcript);
    const TranscriptFacts facts = ReadTranscript(transcript);
    const std::map<Fields, int> excused = SentSince(sentBefore, facts);

    std::vector<Fields> live, imported;
    for (const StoredRecord& record : g_stored)
        (record.live ? live : imported).push_back(record.fields);
    const Comparison table = Compare(facts.streamed, live, excused);
    int importUnmatched = 0, importLost = 0;
    CompareImports(facts, imported, importUnmatched, importLost);
    const RecordingFacts file = ReadRecording(RecordingFolders());
    const Comparison recording = Compare(facts.streamed, file.lines, excused);
    int dropBoxes = 0, boxesDuringTries = 0;
    CountBoxes(dropBoxes, boxesDuringTries);

    std::printf("soak_records_streamed: %zu\n", facts.streamed.size());
    std::printf("soak_records_lost: %d (table %d, recording %d)\n", table.lost + recording.lost, table.lost,
                recording.lost);
    std::printf("soak_records_repeated: %d (table %d, recording %d)\n", table.repeated + recording.repeated,
                table.repeated, recording.repeated);
    std::printf("soak_records_in_order: %s\n", table.inOrder && recording.inOrder ? "yes" : "no");
    std::printf("soak_records_stored_never_sent: %d (live %d, imported %d, recorded %d)\n",
                table.unmatched + importUnmatched + recording.unmatched, table.unmatched, importUnmatched,
                recording.unmatched);
    std::printf("soak_records_imported: %zu (lost %d)\n", imported.size(), importLost);
    std::printf("soak_recording_torn_lines: %d\n", file.torn);
    std::printf("soak_conversations: %d\n", facts.conversations);
    std::printf("soak_conversations_cut: %d\n", facts.cut);
    std::printf("soak_links_dropped: %d (no-response boxes: %d, boxes during reconnection: %d)\n", facts.dropped,
                dropBoxes, boxesDuringTries);
    std::printf("soak_actions: %d\n", actions);
    std::printf("soak_actions_during_conversations: %d\n", duringConversations);
    for (const auto& [kind, count] : kinds)
        std::printf("  %s: %d\n", kind.c_str(), count);
    std::printf("soak_gui_stall_max_ms: %.0f (%.1f s into the run)\n", m_stallMax, m_stallAt);
    std::fflush(stdout);

    ExpectEveryRecordOnce(table, recording, importUnmatched, importLost);
    EXPECT_EQ(file.torn, 0);
    EXPECT_EQ(facts.cut, 0) << Logger().Transcript();
    EXPECT_EQ(dropBoxes, facts.dropped) << "one box per dropped link";
    EXPECT_EQ(boxesDuringTries, 0) << m_boxesDuringTries;
    EXPECT_GT(duringConversations, 0);
    EXPECT_GT(facts.streamed.size(), 0u);
}

// ----------------------------------------------------------------------------
// unattended
// ----------------------------------------------------------------------------

/// Row k of a loaded file, as the program saves it.
std::string LoadedLine(int k)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "N:%d;Time:%02d:%02d:%02d;T1=20.00C;T2=20.10C;T3=20.20C;T4=20.30C;T5=20.40C;T6=20.50C;T7=20.60C;"
                  "T8=20.70C;\r\n",
                  k + 1, k / 3600 % 24, k / 60 % 60, k % 60);
    return line;
}

TEST_F(Soak, Unattended)
{
    m_unattended = true;
    const double seconds = static_cast<double>(m_minutes) * 60;
    // A file of as many rows as the table holds, so that the stream wraps at once.
    {
        std::string text;
        text.reserve(static_cast<std::size_t>(MEASUREMENT_ROWS_MAX) * 100);
        for (int k = 0; k < MEASUREMENT_ROWS_MAX; ++k)
            text += LoadedLine(k);
        std::ofstream(m_dir.File("wczytany.txt"), std::ios::binary) << text;
    }
    // A limit that thermometer 1 flaps around.
    ProgramOptions options;
    options.limits[0].high = 30.0f;
    SaveProgramOptions(options);

    // The recording on a small filesystem of its own, where one may be mounted.
    ::mkdir(RecordingFolder().c_str(), 0755);
    const bool mounted = ::mount("tmpfs", RecordingFolder().c_str(), "tmpfs", 0, "size=4m") == 0;
    if (mounted)
        m_mount = RecordingFolder();
    std::printf("soak_disk: %s\n", mounted ? "a 4 MB tmpfs" : "the write seam (no tmpfs could be mounted)");
    RecordingSystemCalls seam = g_real;
    seam.open = SeamOpen;
    seam.write = SeamWrite;
    seam.fdatasync = SeamSync;
    seam.close = SeamClose;
    recordingSystemCalls = seam;
    recordingClock = SoakClock;

    WriteSettings(1, 7); // read as the frame starts
    MakeFrame();
    ReadMeasurementFile(wxString(m_dir.File("wczytany.txt")));
    ASSERT_GE(measurementGrid->GetNumberRows(), MEASUREMENT_ROWS_MAX);
    ASSERT_EQ(measurementGrid->GetCellValue(MEASUREMENT_ROWS_MAX - 1, 0), "N:65535");
    Watch();

    // Unplugged now and then (random moments), once silent for a while, readings flapping
    // around 30 °C.
    const int unplugFirst = std::max(6, static_cast<int>(seconds / 6));
    const std::string unplugEvery = std::to_string(std::max(8, static_cast<int>(seconds / 5))) + "," +
                                    std::to_string(std::max(14, static_cast<int>(seconds / 3)));
    const int muteAt = std::max(10, static_cast<int>(seconds * 0.45));
    // Ten records a second at 115,200 bit/s: a full disk's last page fills within seconds.
    const auto sessionStart = Clock::now();
    ASSERT_TRUE(LoggerSession(SessionOptions({"--free-run", "--period", "0.1", "--files", "2", "--records", "30",
                                              "--file-period", "60", "--seed", std::to_string(m_seed % 1000 + 1),
                                              "--replug-after", std::to_string(unplugFirst), "--away", "1.5",
                                              "--replug-every", unplugEvery, "--mute-after", std::to_string(muteAt),
                                              "--mute-for", "5", "--live-values", "1=29.5:30.1:29.95:30.5:29.7"})));

    // The faults of the soak's own, in turn, each for a while, with quiet spells between.
    enum Fault
    {
        DISK_FULL,
        SYNC_FAILS,
        EVENTS_UNWRITABLE,
        MIDNIGHT,
        FAULTS
    };
    const char* const faultNames[FAULTS] = {"disk_full", "sync_eio", "events_unwritable", "midnight"};
    int injected[FAULTS] = {};
    const auto faultFor = std::chrono::milliseconds(static_cast<long>(std::min(20.0, std::max(6.0, seconds / 8)) * 1000));
    const std::string filler = RecordingFolder() + "/zapchajdziura";
    double failingNs = 0, failingMs = 0;
    auto startFault = [&](Fault fault) {
        ++injected[fault];
        switch (fault)
        {
        case DISK_FULL:
            if (mounted)
            {
                // Everything the filesystem has left goes to a file of ours.
                const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                static const std::string block(65536, 'x');
                while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0)
                {
                }
                static const std::string bytes(1, 'x');
                while (fd >= 0 && ::write(fd, bytes.data(), 1) > 0)
                {
                }
                if (fd >= 0)
                    ::close(fd);
            }
            else
                g_diskFull = true;
            break;
        case SYNC_FAILS:
            g_syncFails = true;
            break;
        case EVENTS_UNWRITABLE:
            g_eventsFail = true;
            break;
        case MIDNIGHT:
            ShiftToMidnight(std::max(3, static_cast<int>(faultFor.count() / 2000)));
            break;
        default:
            break;
        }
    };
    auto endFault = [&](Fault fault) {
        ::unlink(filler.c_str());
        g_diskFull = g_syncFails = g_eventsFail = false;
        (void)fault;
    };

    int actions = 0, duringConversations = 0;
    long heldByEvents = 0; ///< day file lines held as an events-file failure ends
    std::map<std::string, int> kinds;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    int next = 0;
    while (Clock::now() < end)
    {
        // A quiet spell, with now and then someone looking in.
        const auto quietEnd = std::min(end, Clock::now() + faultFor / 2);
        while (Clock::now() < quietEnd)
        {
            // Not while the logger is silent: a conversation the user starts then ends with
            // its box, as it should, but no hang-up of ours caused it.
            const double at = std::chrono::duration<double>(Clock::now() - sessionStart).count();
            if (Pick(0, 3) == 0 && (at < muteAt - 3 || at > muteAt + 10))
            {
                bool busy = false;
                ++kinds[Act(busy)];
                ++actions;
                duringConversations += busy ? 1 : 0;
            }
            PumpFor(std::chrono::milliseconds(Pick(300, 1500)));
        }
        if (Clock::now() >= end)
            break;
        const Fault fault = static_cast<Fault>(next++ % FAULTS);
        const long lagBefore = fault == EVENTS_UNWRITABLE ? RecordingLag() : 0;
        startFault(fault);
        // The writer's CPU counts while the status bar says the recording fails. A full
        // disk lasts longer: the day file's last page takes records for a while.
        const auto faultEnd = Clock::now() + (fault == DISK_FULL ? 2 * faultFor : faultFor);
        bool wasFailing = false;
        double ns0 = 0;
        Clock::time_point t0;
        while (Clock::now() < faultEnd)
        {
            PumpFor(100ms);
            const bool failing = RecordingFails();
            if (failing && wasFailing)
            {
                failingNs += WriterCpuNs() - ns0;
                failingMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
            wasFailing = failing;
            ns0 = WriterCpuNs();
            t0 = Clock::now();
        }
        if (fault == EVENTS_UNWRITABLE)
            heldByEvents = std::max(heldByEvents, RecordingLag() - lagBefore);
        endFault(fault);
    }
    m_boxes.DropAnswers();
    // Every held line goes to its file at the writer's next try.
    ASSERT_TRUE(WaitQuiet(60s)) << "a conversation never ended";
    PumpFor(1500ms);
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 40000ms))
        << "lines still held long after the last fault";
    m_stallTimer.Stop();
    const TranscriptFacts sentBefore = ReadTranscript(Logger().Transcript());
    WaitStored(sentBefore);
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 20000ms));
    measurementStoreHook = nullptr;
    liveRecordStored = g_programLive;
    const std::string transcript = Logger().Transcript();
    KeepTranscript(transcript);
    const TranscriptFacts facts = ReadTranscript(transcript);

    std::map<Fields, int> excused = SentSince(sentBefore, facts);
    int excusedCount = 0;
    for (const auto& [record, times] : CutByUnplugs(facts))
    {
        excused[record] += times;
        excusedCount += times;
    }
    // Thermometer 1 goes over its limit (a start) and back below it by the 0.2 °C margin (an
    // end) in turn: a reading back inside by less ends nothing.
    std::vector<Fields> live, imported;
    int flaps = 0, startsAllowed = 0;
    bool inAlarm = false;
    for (const StoredRecord& record : g_stored)
    {
        (record.live ? live : imported).push_back(record.fields);
        if (!record.live || record.fields.size() < 3)
            continue;
        const double t1 = std::atof(record.fields[2].c_str() + 3);
        flaps += t1 > 30.0 ? 1 : 0;
        if (!inAlarm && t1 > 30.0)
        {
            inAlarm = true;
            ++startsAllowed;
        }
        else if (inAlarm && t1 < 30.0 - 0.2 + 1e-6)
            inAlarm = false;
    }
    const Comparison table = Compare(facts.streamed, live, excused);
    int importUnmatched = 0, importLost = 0;
    CompareImports(facts, imported, importUnmatched, importLost);
    const RecordingFacts file = ReadRecording(RecordingFolders());
    const Comparison recording = Compare(facts.streamed, file.lines, excused);
    const int alarmStarts = file.alarmStarts;
    // The table after the loaded file: a ring one row longer than the file, the stream going
    // on below it first, so that a save holds every row it held, oldest first.
    const std::string saved = MeasurementFileText();
    const long savedRows = static_cast<long>(std::count(saved.begin(), saved.end(), '\n'));
    const long rowsHeld = std::min<long>(MEASUREMENT_ROWS_MAX + static_cast<long>(live.size()), MEASUREMENT_ROWS_MAX + 1);
    const long unreported = std::max<long>(0, recording.lost - file.reportedLost);
    int dropBoxes = 0, boxesDuringTries = 0;
    CountBoxes(dropBoxes, boxesDuringTries);
    const double writerCpu = failingMs > 0 ? failingNs / 1e6 / failingMs * 100 : 0;

    std::printf("soak_records_streamed: %zu\n", facts.streamed.size());
    std::printf("soak_records_lost: %d (table %d, recording %d; %d within 10 ms of an unplug not counted)\n",
                table.lost + recording.lost, table.lost, recording.lost, excusedCount);
    std::printf("soak_records_repeated: %d (table %d, recording %d)\n", table.repeated + recording.repeated,
                table.repeated, recording.repeated);
    std::printf("soak_records_in_order: %s\n", table.inOrder && recording.inOrder ? "yes" : "no");
    std::printf("soak_records_stored_never_sent: %d (live %d, imported %d, recorded %d)\n",
                table.unmatched + importUnmatched + recording.unmatched, table.unmatched, importUnmatched,
                recording.unmatched);
    std::printf("soak_recording_lines_lost_unreported: %ld (reported lost: %ld)\n", unreported, file.reportedLost);
    std::printf("soak_recording_torn_lines: %d\n", file.torn);
    std::printf("soak_recording_day_files: %d\n", file.files);
    std::printf("soak_recording_held_by_events_file: %ld lines (at most 30)\n", heldByEvents);
    std::printf("soak_alarm_starts: %d (the margin allows %d)\n", alarmStarts, startsAllowed);
    if (m_imported)
        std::printf("soak_table_rows_saved: %ld (an import replaced the table's rows: not checked)\n", savedRows);
    else
        std::printf("soak_table_rows_saved: %ld (held %ld)\n", savedRows, rowsHeld);
    std::printf("soak_gui_stall_max_ms: %.0f (%.1f s into the run)\n", m_stallMax, m_stallAt);
    std::printf("soak_writer_cpu_percent_while_failing: %.2f (over %.0f s of failures)\n", writerCpu,
                failingMs / 1000);
    for (int f = 0; f < FAULTS; ++f)
        std::printf("soak_fault_%s: %d\n", faultNames[f], injected[f]);
    std::printf("soak_fault_unplug: %zu\n", facts.unplugMs.size());
    std::printf("soak_fault_silence: %d\n", seconds > muteAt ? 1 : 0);
    std::printf("soak_fault_alarm_flaps: %d\n", flaps);
    std::printf("soak_conversations: %d\n", facts.conversations);
    std::printf("soak_conversations_cut: %d\n", facts.cut);
    std::printf("soak_links_dropped: %d (no-response boxes: %d, boxes during reconnection: %d)\n", facts.dropped,
                dropBoxes, boxesDuringTries);
    std::printf("soak_actions: %d (during conversations %d)\n", actions, duringConversations);
    std::fflush(stdout);

    ExpectEveryRecordOnce(table, recording, importUnmatched, importLost);
    EXPECT_EQ(unreported, 0);
    EXPECT_EQ(file.torn, 0);
    EXPECT_LE(heldByEvents, 30) << "a failing events file held the day file's lines";
    EXPECT_LE(alarmStarts, startsAllowed) << "an alarm ended on a reading back inside by less than the margin";
    if (!m_imported)
    {
        EXPECT_EQ(savedRows, rowsHeld) << "the stream overwrote a loaded row before it wrapped";
    }
    if (std::getenv("TERMOWID_SOAK_LOSSES_ONLY") == nullptr)
    {
        EXPECT_LT(m_stallMax, 250) << "the GUI thread stalled";
        EXPECT_LE(writerCpu, 1.0) << "the writer thread spins while the recording fails";
    }
    EXPECT_EQ(facts.cut, 0);
    EXPECT_EQ(dropBoxes, facts.dropped) << "one box per dropped link";
    EXPECT_EQ(boxesDuringTries, 0) << m_boxesDuringTries;
    EXPECT_GT(facts.streamed.size(), 0u);
    EXPECT_GT(facts.unplugMs.size(), 0u);
}
} // namespace
