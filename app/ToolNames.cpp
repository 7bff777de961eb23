/////////////////////////////////////////////////////////////////////////////
// Name:        app/ToolNames.cpp
// Purpose:     Names of the toolbar tools for assistive technologies (GTK/ATK)
/////////////////////////////////////////////////////////////////////////////

#include "app/ToolNames.h"

#include <gtk/gtk.h>
#include <wx/toolbar.h>

namespace
{
GtkToolbar* FindGtkToolbar(GtkWidget* widget)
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
        found = FindGtkToolbar(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

/// The toolkit's item of the tool with this id. wxGTK inserts one item per tool,
/// separators included, in the order of the wx tools.
GtkToolItem* ItemOf(wxToolBar* bar, int toolId)
{
    GtkToolbar* toolbar = FindGtkToolbar(bar ? bar->GetHandle() : nullptr);
    const int pos = bar ? bar->GetToolPos(toolId) : wxNOT_FOUND;
    if (!toolbar || pos == wxNOT_FOUND || pos >= gtk_toolbar_get_n_items(toolbar))
        return nullptr;
    return gtk_toolbar_get_nth_item(toolbar, pos);
}

/// What keyboard focus and screen readers reach: the button inside the tool item.
GtkWidget* FocusWidgetOf(GtkToolItem* item)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    return child ? child : GTK_WIDGET(item);
}
} // namespace

void NameToolsForScreenReaders(wxToolBar* bar)
{
    for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos));
        if (!tool || tool->IsSeparator() || tool->GetShortHelp().empty())
            continue;
        GtkToolItem* item = ItemOf(bar, tool->GetId());
        if (!item)
            continue;
        const wxScopedCharBuffer name = tool->GetShortHelp().utf8_str();
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(item)), name.data());
        atk_object_set_name(gtk_widget_get_accessible(FocusWidgetOf(item)), name.data());
    }
}
