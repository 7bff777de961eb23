/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/KeyboardTest.cpp
// Purpose:     Keys and screen readers: the main tools' shortcuts, the tools'
//              accessible names, the chart's focus
/////////////////////////////////////////////////////////////////////////////

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/ToolNames.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

std::string Utf8(const char* text)
{
    return text ? text : "";
}

/// One tool as the toolkit shows it: its tooltip, its visible label, and what assistive
/// technologies are told of the button a user tabs to.
struct GtkTool
{
    std::string tooltip;
    std::string label;
    std::string accessibleName;
};

/// The bar's tools, separators left out, in the toolkit's own order.
std::vector<GtkTool> ToolsOf(wxToolBar* bar)
{
    std::vector<GtkTool> tools;
    GtkToolbar* toolbar = GtkToolbarOf(bar);
    if (!toolbar)
        return tools;
    for (int i = 0; i < gtk_toolbar_get_n_items(toolbar); ++i)
    {
        GtkToolItem* item = gtk_toolbar_get_nth_item(toolbar, i);
        if (!GTK_IS_TOOL_BUTTON(item))
            continue;
        GtkTool tool;
        tool.label = Utf8(gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)));
        GtkWidget* button = gtk_bin_get_child(GTK_BIN(item));
        gchar* tip = gtk_widget_get_tooltip_text(button);
        tool.tooltip = Utf8(tip);
        g_free(tip);
        tool.accessibleName = Utf8(atk_object_get_name(gtk_widget_get_accessible(button)));
        tools.push_back(tool);
    }
    return tools;
}

using Keyboard = FrameTest;

TEST_F(Keyboard, EveryToolIsNamedByItsTooltipForScreenReaders)
{
    const std::vector<wxToolBar*> bars = ToolBarsIn(m_frame);
    ASSERT_EQ(bars.size(), 2u);
    const std::vector<std::vector<std::string>> expected = {
        {"automatyczne wyszukiwanie podłączonego urządzenia", "odśwież odczyty", "START/STOP cyklu pomiarów",
         "zapis pliku pomiarów na dysk", "odczyt z dysku pliku pomiarów", "informacje o programie"},
        {"czujnik 1", "czujnik 2", "czujnik 3", "czujnik 4", "czujnik 5", "czujnik 6", "czujnik 7", "czujnik 8",
         "oś pozioma: czas pomiaru / numer pomiaru", "pełny widok", "statystyka pokazanych czujników",
         "obraz wykresu: zapis do pliku PNG lub kopia do schowka",
         "eksport pomiarów do arkusza kalkulacyjnego (CSV)"},
    };
    for (size_t b = 0; b < bars.size(); ++b)
    {
        const std::vector<GtkTool> tools = ToolsOf(bars[b]);
        ASSERT_EQ(tools.size(), expected[b].size()) << "bar " << b;
        for (size_t i = 0; i < tools.size(); ++i)
        {
            // The separators between the chart's tools must not shift a name onto a neighbour.
            EXPECT_EQ(tools[i].accessibleName, expected[b][i]) << "bar " << b << " tool " << i;
            EXPECT_EQ(tools[i].tooltip, expected[b][i]) << "bar " << b << " tool " << i;
            EXPECT_EQ(tools[i].label, "tool") << "bar " << b << " tool " << i;
        }
    }
}

/// Keys typed on the real keyboard: through the X server to the focused window, where the
/// toolkit's own handling (the frame's accelerators) takes them.
class TypedKeys : public FrameTest
{
protected:
    /// Types the key until `done` holds: another test program on the same display may
    /// have taken the focus. Typed only once the frame has the focus (a raise gives it),
    /// so that no other program gets the key.
    bool Type(int key, int modifiers, const std::function<bool()>& done)
    {
        wxUIActionSimulator keyboard;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            m_frame->Raise();
            if (!PumpUntil([this] { return m_frame->IsActive(); }, 2000ms))
                continue;
            keyboard.Char(key, modifiers);
            if (PumpUntil(done, 2000ms))
                return true;
        }
        return false;
    }
};

TEST_F(TypedKeys, CtrlSDoesWhatTheSaveToolDoes)
{
    ClickTool(ID_TOOL_SAVE);
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    const RecordedDialog byTool = m_boxes.Dialogs()[0];
    m_boxes.Clear();
    // Wherever the focus is on the text page, the grid included.
    measurementGrid->SetFocus();
    PumpFor(100ms);
    EXPECT_TRUE(Type('S', wxMOD_CONTROL, [this] { return !m_boxes.Dialogs().empty(); }))
        << "Ctrl+S opened nothing";
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].kind, byTool.kind);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, byTool.message);
}

TEST_F(TypedKeys, TheChartTakesTheFocusWhenItsPageIsShownSoArrowsPanAtOnce)
{
    // A keyboard user on the tab strip chooses the chart's page. (A click on the tab
    // leaves the focus on the page by the toolkit itself.)
    notebook->SetFocus();
    PumpFor(100ms);
    ASSERT_TRUE(Type(WXK_RIGHT, wxMOD_NONE, [] { return notebook->GetSelection() == 1; }))
        << "the chart's page never came in front";
    // Another program on the display may hold the focus for a while: the chart has it
    // once the window has it back.
    m_frame->Raise();
    EXPECT_TRUE(PumpUntil([] { return wxWindow::FindFocus() == chartPanel; }, 2000ms));

    bool reached = false;
    auto seen = [&reached](wxKeyEvent& event) {
        reached = reached || event.GetKeyCode() == WXK_LEFT;
        event.Skip();
    };
    chartPanel->Bind(wxEVT_KEY_DOWN, seen);
    EXPECT_TRUE(Type(WXK_LEFT, wxMOD_NONE, [&reached] { return reached; })) << "the arrow never reached the chart";
    chartPanel->Unbind(wxEVT_KEY_DOWN, seen);
    EXPECT_EQ(notebook->GetSelection(), 1) << "the arrow went to the tabs";
}

} // namespace
