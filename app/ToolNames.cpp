/////////////////////////////////////////////////////////////////////////////
// Name:        app/ToolNames.cpp
// Purpose:     Names of the toolbar tools for assistive technologies (GTK/ATK)
/////////////////////////////////////////////////////////////////////////////

#include "app/ToolNames.h"

#include <gtk/gtk.h>
#include <wx/toolbar.h>

namespace
{
GtkToolbar* GtkToolbarIn(GtkWidget* widget)
{
    if (!widget)
        return nullptr;
    if (GTK_IS_TOOLBAR(widget))
        return GTK_TOOLBAR(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkToolbar* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = GtkToolbarIn(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

/// What keyboard focus and screen readers reach: the button inside the tool item.
GtkWidget* FocusWidgetOf(GtkToolItem* item)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    return child ? child : GTK_WIDGET(item);
}
} // namespace

GtkToolbar* GtkToolbarOf(wxToolBar* bar)
{
    return bar ? GtkToolbarIn(bar->GetHandle()) : nullptr;
}

void NameToolsForScreenReaders(wxToolBar* bar)
{
    GtkToolbar* toolbar = GtkToolbarOf(bar);
    if (!toolbar)
        return;
    // wxGTK inserts one item per tool, separators included, in the order of the wx tools.
    const int items = gtk_toolbar_get_n_items(toolbar);
    for (int pos = 0; pos < static_cast<int>(bar->GetToolsCount()) && pos < items; ++pos)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(pos);
        if (!tool || tool->IsSeparator() || tool->GetShortHelp().empty())
            continue;
        GtkToolItem* item = gtk_toolbar_get_nth_item(toolbar, pos);
        const wxScopedCharBuffer name = tool->GetShortHelp().utf8_str();
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(item)), name.data());
        atk_object_set_name(gtk_widget_get_accessible(FocusWidgetOf(item)), name.data());
    }
}
