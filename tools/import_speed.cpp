/////////////////////////////////////////////////////////////////////////////
// Name:        tools/import_speed.cpp
// Purpose:     Times the import of a whole card file from the logger simulator
//              in the real main window (run under Xvfb by scripts/measure-import)
/////////////////////////////////////////////////////////////////////////////

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "tests/support/ProgramDriver.h"

namespace
{
using Clock = std::chrono::steady_clock;

/// Bytes of one transcript text: escapes ("\r", "\x8F", "\\") stand for one byte each.
long EscapedLength(const std::string& text)
{
    long bytes = 0;
    for (size_t i = 0; i < text.size(); ++i, ++bytes)
        if (text[i] == '\\')
            i += text[i + 1] == 'x' ? 3 : 1;
    return bytes;
}

/// Bytes that crossed the line both ways from the record command on.
long WireBytesOfImport(const std::string& transcript)
{
    std::ifstream in(transcript);
    long bytes = 0;
    bool counting = false;
    for (std::string line; std::getline(in, line);)
    {
        size_t at = line.find(" RX \"");
        if (at == std::string::npos)
            at = line.find(" TX \"");
        if (at == std::string::npos)
            continue;
        const std::string text = line.substr(at + 5, line.rfind('"') - at - 5);
        counting |= line.compare(at, 5, " RX \"") == 0 && text.rfind("PLIK_RETRY", 0) == 0;
        if (counting)
            bytes += EscapedLength(text);
    }
    return bytes;
}

/// A box the program opens ends the run: nobody is there to answer it.
class BoxCatcher : public wxModalDialogHook
{
public:
    BoxCatcher() { Register(); }
    ~BoxCatcher() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        std::fprintf(stderr, "import_speed: the program showed \"%s\"\n",
                     box ? static_cast<const char*>(box->GetMessage().utf8_str()) : "a dialog");
        failed = true;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    bool failed = false;
};

/// Run time of the calling thread in seconds (exact, unlike the tick counts).
double ThreadCpuSeconds()
{
    std::ifstream in("/proc/thread-self/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}
} // namespace

class ImportSpeedApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc != 4)
        {
            std::fprintf(stderr, "usage: import_speed RATE RECORDS TRANSCRIPT (in the folder holding porty/com1)\n");
            return false;
        }
        m_rate = std::atol(argv[1].utf8_str());
        m_records = std::atol(argv[2].utf8_str());
        m_transcript = std::string(argv[3].utf8_str());
        int baud = -1;
        for (int i = 0; i < 8; ++i)
            if (baudTable[i] == m_rate)
                baud = i;
        if (baud < 0)
        {
            std::fprintf(stderr, "import_speed: %ld is no rate of the program\n", m_rate);
            return false;
        }
        std::ofstream("ustawienia.ini", std::ios::binary) << ">com 1\n>baud " << baud << "\n>path \n\n";

        // As the program itself runs: no idle or update events but where asked for.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
        m_frame = new TRM4810Frame(nullptr);
        m_frame->ShowAndStart();
        ::notebook->SetSelection(3);
        m_phaseStart = Clock::now();
        m_timer.Bind(wxEVT_TIMER, &ImportSpeedApp::OnTick, this);
        m_timer.Start(20);
        return true;
    }

    int OnExit() override { return m_failed ? 1 : 0; }

private:
    enum class Phase { Starting, Connecting, Settling, Listing, Importing, Counting };

    double Seconds(Clock::time_point since) const
    {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    void Next(Phase phase)
    {
        m_phase = phase;
        m_phaseStart = Clock::now();
    }

    void Fail(const char* why)
    {
        std::fprintf(stderr, "import_speed: %s\n", why);
        m_failed = true;
        Finish();
    }

    void Finish()
    {
        m_timer.Stop();
        m_frame->Destroy();
    }

    void OnTick(wxTimerEvent&)
    {
        if (m_boxes.failed)
            return Fail("stopped by a message box");
        // At 1200 bit/s a file of a few thousand records takes most of an hour.
        if (Seconds(m_phaseStart) > 3600)
            return Fail("timed out");
        switch (m_phase)
        {
        case Phase::Starting:
            // The window's first activation resets any conversation: connect after it,
            // as a user clicks only once the window is up.
            if (Seconds(m_phaseStart) > 0.5)
            {
                wxCommandEvent connect(wxEVT_TOOL, 1000);
                m_frame->OnConnectTool(connect);
                Next(Phase::Connecting);
            }
            break;
        case Phase::Connecting:
            if (LinkIdle())
                Next(Phase::Settling);
            else if (Seconds(m_phaseStart) > 20)
                Fail("the logger was not found");
            break;
        case Phase::Settling:
            // The logger leaves command mode after the connection's conversation, or by
            // itself shortly after the probe.
            if (Seconds(m_phaseStart) > 0.8 && LinkIdle())
            {
                SendTabClick(3);
                SendClick(::refreshFilesButton);
                Next(Phase::Listing);
            }
            break;
        case Phase::Listing:
            if (!LinkIdle())
                break;
            if (fileCount < 1)
                return Fail("no file listed");
            {
                wxGridEvent select(::fileGrid->GetId(), wxEVT_GRID_SELECT_CELL, ::fileGrid, 0, 1);
                ::fileGrid->ProcessWindowEvent(select);
            }
            Next(Phase::Importing);
            m_cpuAtStart = ThreadCpuSeconds();
            SendClick(::importButton);
            break;
        case Phase::Importing:
            if (!LinkIdle())
                break;
            m_importSeconds = Seconds(m_phaseStart);
            m_importCpu = ThreadCpuSeconds() - m_cpuAtStart;
            m_stored = measurementCount;
            Next(Phase::Counting);
            break;
        case Phase::Counting:
            // The transcript writes a line once the line has gone quiet.
            if (Seconds(m_phaseStart) < 0.3)
                break;
            Report();
            Finish();
            break;
        }
    }

    void Report()
    {
        const long bytes = WireBytesOfImport(m_transcript);
        const double limit = bytes * 10.0 / m_rate;
        std::printf("rate_bit_s: %ld\n", m_rate);
        std::printf("records_imported: %ld\n", m_stored);
        std::printf("import_s: %.3f\n", m_importSeconds);
        std::printf("wire_bytes: %ld\n", bytes);
        if (m_stored > 0)
            std::printf("gui_thread_cpu_ms_per_record: %.3f\n", 1000 * m_importCpu / m_stored);
        std::printf("line_limit_s: %.3f\n", limit);
        std::printf("import_records_per_s: %.1f\n", m_stored / m_importSeconds);
        std::printf("import_line_rate_ratio: %.3f\n", limit / m_importSeconds);
        std::fflush(stdout);
        if (m_stored != m_records)
        {
            std::fprintf(stderr, "import_speed: %ld records stored, %ld expected\n", m_stored, m_records);
            m_failed = true;
        }
    }

    BoxCatcher m_boxes;
    TRM4810Frame* m_frame = nullptr;
    wxTimer m_timer;
    Phase m_phase = Phase::Starting;
    Clock::time_point m_phaseStart;
    long m_rate = 0;
    long m_records = 0;
    std::string m_transcript;
    double m_importSeconds = 0;
    double m_cpuAtStart = 0;
    double m_importCpu = 0;
    long m_stored = 0;
    bool m_failed = false;
};

wxIMPLEMENT_APP(ImportSpeedApp);
