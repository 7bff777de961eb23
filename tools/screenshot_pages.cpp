/////////////////////////////////////////////////////////////////////////////
// Name:        tools/screenshot_pages.cpp
// Purpose:     Saves a PNG of each notebook page of the main window, for a
//              person to look at (run under Xvfb by scripts/screenshots). When
//              the working directory registers a logger (porty/com1), it first
//              connects, lets records stream and lists the card, as a user would
//              before looking at the pages.
/////////////////////////////////////////////////////////////////////////////

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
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
constexpr int TICK_MS = 250;
constexpr int RECORDS_BEFORE_SHOTS = 25;
constexpr int GIVE_UP_TICKS = 240; // a minute
} // namespace

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        m_outDir = argc > 1 ? argv[1] : wxString(".");
        m_frame = new TRM4810Frame(nullptr);
        m_frame->ShowAndStart();
        m_live = wxFileName::DirExists("porty");
        m_timer.Bind(wxEVT_TIMER, &ShotApp::OnTick, this);
        m_timer.Start(TICK_MS);
        return true;
    }

private:
    enum class Step
    {
        Connect,
        Streaming,
        Refreshed,
        ListCard,
        Shots
    };

    void OnTick(wxTimerEvent&)
    {
        if (++m_ticks > GIVE_UP_TICKS && m_step != Step::Shots)
        {
            std::fprintf(stderr, "screenshot_pages: the session did not come about; shooting what there is\n");
            m_step = Step::Shots;
        }
        switch (m_step)
        {
        case Step::Connect:
            if (!m_live)
            {
                m_step = Step::Shots;
                break;
            }
            SendToolClick(ID_TOOL_CONNECT);
            m_step = Step::Streaming;
            break;
        case Step::Streaming:
            if (LinkIdle() && measurementCount >= RECORDS_BEFORE_SHOTS)
            {
                // The readings of the control page, and every thermometer's line on.
                SendToolClick(ID_TOOL_REFRESH);
                for (int id = ID_TOOL_SENSOR1; id <= ID_TOOL_SENSOR8; ++id)
                    SendToolClick(id);
                m_step = Step::Refreshed;
            }
            break;
        case Step::Refreshed:
            if (LinkIdle())
            {
                // The card list on the import page, with its first file chosen.
                ::notebook->SetSelection(3);
                ZakladkaImportu().CheckImportPage();
                SendClick(::refreshFilesButton);
                m_step = Step::ListCard;
            }
            break;
        case Step::ListCard:
            if (LinkIdle() && fileCount > 0)
            {
                ZakladkaImportu().SelectImportFile(0);
                m_step = Step::Shots;
            }
            break;
        case Step::Shots:
            Shots();
            break;
        }
    }

    // Each page is shot by the running main loop, a few ticks after it was chosen, so
    // GTK has painted it.
    void Shots()
    {
        if (m_wait-- > 0)
            return;
        m_wait = 2;
        if (m_page > 0)
            Shoot(m_page - 1);
        if (m_page == 4)
        {
            m_timer.Stop();
            m_frame->Close();
            return;
        }
        ::notebook->SetSelection(m_page++);
    }

    void Shoot(int page)
    {
        // The X server's own copy of the screen: a wx screen DC may return stale pixels on GTK3.
        const wxRect r = m_frame->GetScreenRect();
        const wxString path = wxString::Format("%s/page%d.png", m_outDir, page);
        const wxString command = wxString::Format("xwd -root -silent | convert xwd:- -crop %dx%d+%d+%d +repage '%s'",
                                                  r.width, r.height, r.x, r.y, path);
        if (std::system(command.utf8_str()) == 0)
            std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
    }

    wxString m_outDir;
    TRM4810Frame* m_frame = nullptr;
    wxTimer m_timer;
    bool m_live = false;
    Step m_step = Step::Connect;
    int m_ticks = 0;
    int m_wait = 2;
    int m_page = 0;
};

wxIMPLEMENT_APP(ShotApp);
