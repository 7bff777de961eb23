/////////////////////////////////////////////////////////////////////////////
// Name:        tools/screenshot_pages.cpp
// Purpose:     Saves a PNG of each notebook page of the main window, for a
//              person to look at the layout (run under Xvfb by scripts/screenshots)
/////////////////////////////////////////////////////////////////////////////

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        m_outDir = argc > 1 ? argv[1] : wxString(".");
        m_frame = new TRM4810Frame(nullptr);
        m_frame->ShowAndStart();
        // Each page is shot by the running main loop, so GTK has painted it.
        m_timer.Bind(wxEVT_TIMER, &ShotApp::OnTick, this);
        m_timer.Start(600);
        return true;
    }

private:
    void OnTick(wxTimerEvent&)
    {
        if (m_page > 0)
            Shoot(m_page - 1);
        if (m_page == 4)
        {
            m_timer.Stop();
            m_frame->Destroy();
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
    int m_page = 0;
};

wxIMPLEMENT_APP(ShotApp);
