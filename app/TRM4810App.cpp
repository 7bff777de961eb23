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
    auto* frame = new TRM4810Frame(nullptr);
    frame->SetIcon(wxIcon(aaaa_icon_xpm));
    frame->ShowAndStart();
    return true;
}
