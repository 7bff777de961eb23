/////////////////////////////////////////////////////////////////////////////
// Name:        app/ToolNames.h
// Purpose:     Names of the toolbar tools for assistive technologies
/////////////////////////////////////////////////////////////////////////////
#pragma once

class wxToolBar;

/// Gives every tool of the bar its tooltip as the name a screen reader speaks; the
/// visible label stays. wxWidgets has no portable call for it on GTK, hence the
/// toolkit's accessibility interface here.
void NameToolsForScreenReaders(wxToolBar* bar);

