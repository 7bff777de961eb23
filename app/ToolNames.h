/////////////////////////////////////////////////////////////////////////////
// Name:        app/ToolNames.h
// Purpose:     Names of the toolbar tools for assistive technologies
/////////////////////////////////////////////////////////////////////////////
#pragma once

class wxToolBar;
typedef struct _GtkToolbar GtkToolbar;

/// The toolkit's toolbar inside a wx toolbar; null when there is none.
GtkToolbar* GtkToolbarOf(wxToolBar* bar);

/// Gives every tool of the bar its tooltip as the name a screen reader speaks; the
/// visible label stays. wxWidgets has no portable call for it on GTK, hence the
/// toolkit's accessibility interface here.
void NameToolsForScreenReaders(wxToolBar* bar);

