/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_unplug.cpp
// Purpose:     Not a test: scripts/measure-unattended runs it. The adapter pulled at
//              random moments while the logger streams at the line's full rate, and
//              put back each time: the records whose last byte left the simulator at
//              least 10 ms before an unplug and that are missing from the table or the
//              recording file (records_lost_on_unplug).
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

constexpr int UNPLUGS = 20;
constexpr double MARGIN_MS = 10;

/// Each streamed record's "N:..." and the transcript's time of its last byte.
struct Sent
{
    std::string number;
    double lastByteMs;
};

void Parse(const std::string& transcript, std::vector<Sent>& sent, std::vector<double>& unplugs)
{
    std::string stream;
    std::vector<double> times;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
    {
        const double ms = std::strtod(line.c_str(), nullptr);
        if (line.find("-- unplugged") != std::string::npos || line.find("-- port closed") != std::string::npos)
        {
            if (line.find("-- unplugged") != std::string::npos)
                unplugs.push_back(ms);
            stream += "\r\n"; // a record cut by the close is no record
            times.insert(times.end(), 2, ms);
            continue;
        }
        if (line.find(" TX \"") == std::string::npos)
            continue;
        std::istringstream prefix(line);
        std::string when, rate;
        prefix >> when >> rate;
        const double byteMs = 10000.0 / std::max(1, std::atoi(rate.c_str()));
        const std::string bytes = QuotedBytes(line);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            times.push_back(ms + static_cast<double>(i + 1) * byteMs);
        stream += bytes;
    }
    for (std::size_t begin = 0; begin < stream.size();)
    {
        std::size_t end = stream.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            break; // the last one may still be under way
        const auto records = RecordsIn(stream.substr(begin, end - begin) + "\r\n");
        if (!records.empty())
            sent.push_back({records.front()[0], times[end - 1]});
        begin = end + 1;
    }
}

class MeasureUnplug : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }
};

TEST_F(MeasureUnplug, PulledAtRandomMoments)
{
    const char* seedText = std::getenv("TERMOWID_UNPLUG_SEED");
    const std::string seed = seedText && *seedText ? seedText : std::to_string(std::time(nullptr) % 100000);
    // Records back to back (each 0.01 s, about what 115,200 bit/s carries).
    ASSERT_TRUE(LoggerSession({"--period", "0.01", "--first-record", "1", "--seed", seed, "--replug-after", "2",
                               "--away", "1", "--replug-every", "1,3"}));
    auto unplugs = [this] {
        const std::string transcript = Logger().Transcript();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = transcript.find("-- unplugged", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    // Checked every half second: the transcript grows by a few hundred lines meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    while (unplugs() < UNPLUGS && std::chrono::steady_clock::now() < deadline)
        PumpFor(500ms);
    ASSERT_GE(unplugs(), static_cast<std::size_t>(UNPLUGS)) << "the simulator stopped unplugging";
    PumpFor(1000ms);
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 30000ms));

    std::vector<Sent> sent;
    std::vector<double> unplugAt;
    Parse(Logger().Transcript(), sent, unplugAt);
    const double lastUnplug = unplugAt[UNPLUGS - 1];

    std::set<std::string> inTable, inRecording;
    for (const auto& row : TableRows())
        if (!row.empty())
            inTable.insert(row[0]);
    const std::string folder = m_dir.File("zapisy");
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.rfind("termowid_2", 0) != 0)
                continue;
            std::istringstream lines(ReadFile(folder + "/" + name));
            for (std::string line; std::getline(lines, line);)
                inRecording.insert(line.substr(0, line.find(';')));
        }
        ::closedir(dir);
    }
    int lost = 0, counted = 0, fromTable = 0, fromRecording = 0;
    for (const Sent& record : sent)
    {
        if (record.lastByteMs > lastUnplug - MARGIN_MS)
            continue;
        // Within the margin of the unplug that followed it: the kernel may have flushed it.
        const auto next = std::lower_bound(unplugAt.begin(), unplugAt.end(), record.lastByteMs);
        if (next != unplugAt.end() && *next - record.lastByteMs < MARGIN_MS)
            continue;
        ++counted;
        const bool table = inTable.count(record.number) != 0, file = inRecording.count(record.number) != 0;
        lost += !table || !file ? 1 : 0;
        fromTable += table ? 0 : 1;
        fromRecording += file ? 0 : 1;
    }
    std::printf("records_lost_on_unplug: %d (of %d records over %d unplugs; missing from the table %d, from the "
                "recording %d)\n",
                lost, counted, UNPLUGS, fromTable, fromRecording);
    std::fflush(stdout);
}
} // namespace
