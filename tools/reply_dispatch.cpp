/////////////////////////////////////////////////////////////////////////////
// Name:        tools/reply_dispatch.cpp
// Purpose:     Measures how long a service reply takes from the logger to its
//              dispatcher (scripts/measure-reply-dispatch)
/////////////////////////////////////////////////////////////////////////////
//
// The program runs as it does for a user: the real frame, its event loop, the receive
// thread. The logger simulator runs on a pseudo-terminal of its own; a relay thread
// here copies its bytes to the pty that the program opens as COM1 and notes when each
// carriage return left the simulator. The reply-line seam notes when the line reaches
// its dispatcher. Run in an empty working directory with a display.
//
// Prints "reply_dispatch_ms: X", the median over the commands.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/timer.h>

#include "app/Timery.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int WARM_UP = 2;   // "+++" puts the logger into command mode, then one more
constexpr int COMMANDS = 50; // measured
const char COMMAND[] = "ATS500>\r";

int OpenMaster(std::string& slave)
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0)
        return -1;
    slave = ptsname(fd);
    return fd;
}

/// Copies bytes between the simulator's pty and the program's, stamping every carriage
/// return that comes from the simulator.
class Relay
{
public:
    Relay(int simulator, int program) : m_sim(simulator), m_prog(program), m_thread(&Relay::Run, this) {}
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_crTimes.clear();
    }
    /// When the first carriage return since Forget() left the simulator.
    bool FirstCr(Clock::time_point& when)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_crTimes.empty())
            return false;
        when = m_crTimes.front();
        return true;
    }

private:
    static void WriteAll(int fd, const char* data, size_t len)
    {
        while (len > 0)
        {
            const ssize_t n = write(fd, data, len);
            if (n > 0)
            {
                data += n;
                len -= static_cast<size_t>(n);
            }
            else
            {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 10);
            }
        }
    }

    void Run()
    {
        char buffer[4096];
        while (!m_stop)
        {
            pollfd fds[2] = {{m_sim, POLLIN, 0}, {m_prog, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
            {
                const ssize_t n = read(m_sim, buffer, sizeof buffer);
                const Clock::time_point now = Clock::now();
                if (n > 0)
                {
                    if (std::memchr(buffer, '\r', static_cast<size_t>(n)))
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_crTimes.push_back(now);
                    }
                    WriteAll(m_prog, buffer, static_cast<size_t>(n));
                }
            }
            if (fds[1].revents & POLLIN)
            {
                const ssize_t n = read(m_prog, buffer, sizeof buffer);
                if (n > 0)
                    WriteAll(m_sim, buffer, static_cast<size_t>(n));
            }
            // While the program has its port closed the master reports a hang-up.
            if ((fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN))
                usleep(5000);
        }
    }

    int m_sim;
    int m_prog;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_crTimes;
    std::thread m_thread;
};

Relay* gs_relay = nullptr;
std::vector<double> gs_latencies;
int gs_sent = 0;
int gs_answered = 0;
Clock::time_point gs_lastProgress;

void Send()
{
    gs_relay->Forget();
    SetLinkStateForTest(LINK_SERVICE);
    const char* command = gs_sent == 0 ? "+++" : COMMAND;
    ++gs_sent;
    ObslugaUART().SendCommand(command, std::strlen(command));
}

void Finish(int rc)
{
    Timery().StopReplyTimer();
    if (rc == 0 && !gs_latencies.empty())
    {
        std::vector<double> sorted = gs_latencies;
        std::sort(sorted.begin(), sorted.end());
        std::printf("replies: %zu\n", sorted.size());
        std::printf("min_ms: %.2f\nmax_ms: %.2f\n", sorted.front(), sorted.back());
        std::printf("reply_dispatch_ms: %.2f\n", sorted[sorted.size() / 2]);
    }
    std::fflush(stdout);
    wxTheApp->SetExitOnFrameDelete(true);
    if (!wxTopLevelWindows.empty())
        wxTopLevelWindows.GetFirst()->GetData()->Close();
    if (rc != 0)
        std::exit(rc);
}

void OnReplyLine(uint8_t /*state*/, const char* line)
{
    const Clock::time_point now = Clock::now();
    gs_lastProgress = now;
    Clock::time_point cr;
    if (!gs_relay->FirstCr(cr))
    {
        std::fprintf(stderr, "a reply line without a carriage return from the logger: %s\n", line);
        Finish(1);
        return;
    }
    if (++gs_answered > WARM_UP)
        gs_latencies.push_back(std::chrono::duration<double, std::milli>(now - cr).count());
    SetLinkStateForTest(LINK_ONLINE);
    if (gs_answered < WARM_UP + COMMANDS)
        wxTheApp->CallAfter(&Send);
    else
        wxTheApp->CallAfter([] { Finish(0); });
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        std::string simSide, programSide;
        const int simMaster = OpenMaster(simSide);
        const int programMaster = OpenMaster(programSide);
        if (simMaster < 0 || programMaster < 0)
        {
            std::fprintf(stderr, "no pseudo-terminal\n");
            return false;
        }
        mkdir("porty", 0755);
        unlink("porty/com1");
        if (symlink(programSide.c_str(), "porty/com1") != 0)
        {
            std::fprintf(stderr, "cannot register COM1\n");
            return false;
        }
        m_sim = fork();
        if (m_sim == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(LKT4SIM_PATH, LKT4SIM_PATH, "--device", simSide.c_str(), "--rate", "115200", "--period", "3600",
                  "--first-record", "3600", "--transcript", "sim.log", static_cast<char*>(nullptr));
            _exit(127);
        }
        m_relay = new Relay(simMaster, programMaster);
        gs_relay = m_relay;
        replyLineHook = &OnReplyLine;

        SetExitOnFrameDelete(false);
        auto* frame = new TRM4810Frame(nullptr);
        frame->ShowAndStart();

        // On line as the search leaves it, without the search's probing.
        portNumber = 1;
        baudIndex = 7;
        SetLinkStateForTest(LINK_ONLINE);
        if (!ObslugaUART().StartReceiver(portNumber, 115200))
        {
            std::fprintf(stderr, "no receive thread\n");
            return false;
        }
        gs_lastProgress = Clock::now();
        m_watch.Bind(wxEVT_TIMER, &BenchApp::OnWatch, this);
        m_watch.Start(50);
        return true;
    }

    int OnExit() override
    {
        replyLineHook = nullptr;
        delete m_relay;
        if (m_sim > 0)
        {
            kill(m_sim, SIGTERM);
            waitpid(m_sim, nullptr, 0);
        }
        return wxApp::OnExit();
    }

private:
    void OnWatch(wxTimerEvent&)
    {
        // The simulator sets its side raw as it starts, which can throw away a "+++" that came
        // before: it goes again.
        if (gs_sent == 1 && gs_answered == 0 && Clock::now() - gs_lastProgress > std::chrono::seconds(2))
            gs_sent = 0;
        if (gs_sent == 0 && portOpen.load())
        {
            gs_lastProgress = Clock::now();
            Send();
        }
        else if (Clock::now() - gs_lastProgress > std::chrono::seconds(10) && !m_failed)
        {
            m_failed = true;
            std::fprintf(stderr, "no reply for 10 s after %d of %d commands\n", gs_answered, WARM_UP + COMMANDS);
            Finish(1);
        }
        if (gs_answered >= WARM_UP + COMMANDS)
            m_watch.Stop();
    }

    pid_t m_sim = -1;
    Relay* m_relay = nullptr;
    wxTimer m_watch;
    bool m_failed = false;
};
} // namespace

wxIMPLEMENT_APP(BenchApp);
// The app class lives in an unnamed namespace: nothing else would ever name wxGetApp().
[[maybe_unused]] static BenchApp& (*const appAccessor)() = &wxGetApp;
