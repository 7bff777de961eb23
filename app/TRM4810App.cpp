/////////////////////////////////////////////////////////////////////////////
// Name:        app/TRM4810App.cpp
// Purpose:     The application object
/////////////////////////////////////////////////////////////////////////////

#include "app/TRM4810App.h"

#include <wx/icon.h>

#include "app/TRM4810Frame.h"
#include "app/aaaa_icon.xpm"

bool TRM4810App::OnInit()
{
    // No window of the program handles idle or update-UI events; sending them to every
    // control on each timer tick would be most of the program's CPU on an idle link.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    auto* frame = new TRM4810Frame(nullptr);
    frame->SetIcon(wxIcon(aaaa_icon_xpm));
    frame->ShowAndStart();
    return true;
}
