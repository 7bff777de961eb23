// The smallest wxWidgets program with a shown frame: the yardstick for the program's
// start-up time (scripts/measure-startup).
#include <wx/frame.h>
#include <wx/app.h>

class MinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal");
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
