/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/FrameShellTest.cpp
// Purpose:     The main window under Xvfb: layout, initial states, start-up,
//              shutdown, messages and the About box
/////////////////////////////////////////////////////////////////////////////

#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/ProceduryOgolne.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

// Writes the exact bytes in binary mode, so the CR LF line ends used by some tests reach the file
// unchanged.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A null timer pointer counts as not running.
bool AnyTimerRunning()
{
    for (wxTimer* t : {searchTimer, replyTimer, chartTimer})
        if (t && t->IsRunning())
            return true;
    return false;
}

using FrameShell = FrameTest;

TEST_F(FrameShell, WindowSizeAndPages)
{
    EXPECT_EQ(m_frame->GetTitle(), "Termowid");
    // Larger only when the platform's fonts need it for the measurement columns and the
    // pages' controls.
    EXPECT_GE(m_frame->GetMinSize().x, 980);
    EXPECT_GE(m_frame->GetMinSize().y, 650);
    EXPECT_GE(m_frame->GetSize().x, 980);
    EXPECT_GE(m_frame->GetSize().y, 650);
    // Asking for a smaller size must leave the frame at its minimum once events have been
    // processed.
    m_frame->SetSize(600, 400);
    wxYield();
    EXPECT_GE(m_frame->GetSize().x, 980);
    EXPECT_GE(m_frame->GetSize().y, 650);

    // Four pages in a fixed order; the text page is first and selected at start.
    ASSERT_EQ(notebook->GetPageCount(), 4u);
    const char* titles[] = {"Tryb Tekstowy", "Tryb Graficzny", "Sterowanie", "Import"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notebook->GetPageText(i), titles[i]);
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetPage(0), textPage);

    // Ten columns, with the first thermometer in column 2 after the two columns for the number and
    // the time.
    EXPECT_EQ(measurementGrid->GetNumberRows(), 20);
    EXPECT_EQ(measurementGrid->GetNumberCols(), 10);
    EXPECT_EQ(measurementGrid->GetColLabelValue(2), "czujnik1");
    EXPECT_EQ(measurementGrid->GetSize().y, 400);
    EXPECT_EQ(fileGrid->GetNumberRows(), 8);
    EXPECT_EQ(fileGrid->GetColLabelValue(4), "Rozmiar pliku");
    EXPECT_EQ(progressGauge->GetRange(), 100);
}

TEST_F(FrameShell, InitialEnabledStates)
{
    // Controls that act on a logger or a cycle start disabled; the entry boxes, the grids and the
    // notebook start enabled.
    for (wxWindow* w : std::initializer_list<wxWindow*>{startCheck, startStopEnabledCheck, rtcAcceptButton,
                                                        periodAcceptButton, hoursText, minutesText, secondsText,
                                                        refreshFilesButton, importButton})
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    for (wxWindow* w : std::initializer_list<wxWindow*>{measurementGrid, portText, baudText, statusText, fileGrid,
                                                        importStartText, importEndText, notebook})
        EXPECT_TRUE(w->IsEnabled()) << w->GetName();
    EXPECT_FALSE(startCheck->GetValue());
    EXPECT_TRUE(portText->GetValue().empty());
}

TEST_F(FrameShell, ToolTipsAndBlankToolsWithoutIkony)
{
    // The tests run where "Ikony" does not exist: every tool is still there.
    const std::vector<wxToolBar*> bars = ToolBarsIn(m_frame);
    ASSERT_EQ(bars.size(), 2u);
    const std::pair<int, const char*> tips[] = {
        {1000, "automatyczne wyszukiwanie podłączonego urządzenia"},
        {1001, "odśwież odczyty"},
        {1002, "START/STOP cyklu pomiarów"},
        {1003, "zapis pliku pomiarów na dysk"},
        {1004, "odczyt z dysku pliku pomiarów"},
        {1005, "informacje o programie"},
        {1006, "czujnik 1"},
        {1007, "czujnik 2"},
        {1008, "czujnik 3"},
        {1009, "czujnik 4"},
        {1010, "czujnik 5"},
        {1011, "czujnik 6"},
        {1012, "czujnik 7"},
        {1013, "czujnik 8"},
        {1014, "oś pozioma: czas pomiaru / numer pomiaru"},
        {1015, "pełny widok"},
        {1016, "statystyka pokazanych czujników"},
        {1017, "obraz wykresu: zapis do pliku PNG lub kopia do schowka"},
        {1018, "eksport pomiarów do arkusza kalkulacyjnego (CSV)"},
    };
    for (const auto& [id, tip] : tips)
    {
        // Tools 1000 to 1005 sit on the first bar and the rest on the second.
        wxToolBar* bar = id < 1006 ? bars[0] : bars[1];
        ASSERT_NE(bar->FindById(id), nullptr) << id;
        EXPECT_EQ(bar->GetToolShortHelp(id), wxString::FromUTF8(tip)) << id;
        // Each tool needs a valid bitmap even when no icon files are found.
        EXPECT_TRUE(bar->FindById(id)->GetNormalBitmap().IsOk()) << id;
    }
    // The first bar holds just the six tools 1000 to 1005.
    EXPECT_EQ(bars[0]->GetToolsCount(), 6u);
    // Eight thermometers with seven separators, then five tools each after a separator.
    EXPECT_EQ(bars[1]->GetToolsCount(), 25u);
}

TEST_F(FrameShell, StartUpRunsOnceAndLaterActivationsLeaveTheConversation)
{
    ASSERT_TRUE(m_frame->IsStartedUp());
    ASSERT_NE(searchTimer, nullptr);
    const wxTimer* timers[] = {searchTimer, replyTimer, chartTimer};
    EXPECT_FALSE(AnyTimerRunning());
    EXPECT_FALSE(portOpen.load());
    EXPECT_FALSE(ConversationRuns());

    // A settings file that appears now must not be read by a later activation.
    WriteFile(m_dir.File("ustawienia.ini"), ">com 7\n>baud 2\n>path /x\n\n");
    // Puts a conversation part-way through its command sequence; the activations below must leave
    // it as it is.
    commandSequence[0] = 0;
    commandSequence[1] = 5;
    commandCursor = 1;
    // Deactivation and then activation, as when the window loses focus and gets it back.
    for (bool active : {false, true})
    {
        wxActivateEvent event(wxEVT_ACTIVATE, active);
        m_frame->OnActivate(event);
    }
    // The conversation under way goes on.
    EXPECT_EQ(commandCursor, 1);
    EXPECT_EQ(commandSequence[0], 0);
    EXPECT_EQ(commandSequence[1], 5);
    EXPECT_EQ(portNumber, 1);
    const wxTimer* after[] = {searchTimer, replyTimer, chartTimer};
    // The same timer objects remain; none were created again.
    EXPECT_TRUE(std::equal(std::begin(timers), std::end(timers), std::begin(after)));
}

TEST_F(FrameShell, ModalBoxLeavesTheConversation)
{
    // Showing a message box must not reset a conversation that is under way.
    commandSequence[0] = 3;
    commandCursor = 2;
    ProceduryOgolne().ShowMessage(MSG_SETTINGS_CHANGED);
    EXPECT_EQ(commandCursor, 2);
    EXPECT_EQ(commandSequence[0], 3);
}

TEST_F(FrameShell, ShutdownStopsTimersAndWritesSettings)
{
    // Long periods keep the timers running until Close, which must stop them.
    searchTimer->Start(10000);
    replyTimer->Start(10000);
    chartTimer->Start(10000);
    portNumber = 12;
    baudIndex = 8;
    savePath = wxString::FromUTF8("/home/u/Pomiary zimne");
    m_frame->Close();
    EXPECT_FALSE(AnyTimerRunning());
    // The settings are written during Close itself, before the windows are gone, as lines ">com",
    // ">baud" with the rate's index, and ">path", then an empty line.
    EXPECT_EQ(ReadFile(m_dir.File("ustawienia.ini")), ">com 12\n>baud 8\n>path /home/u/Pomiary zimne\n\n");
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 2000ms));
    // The frame no longer exists once no top-level window remains, so the pointer is cleared.
    m_frame = nullptr;
}

TEST_F(FrameShell, IdleShutdownWritesDefaults)
{
    m_frame->Close();
    // With nothing changed, the defaults are port 1, rate index 0 and an empty path.
    EXPECT_EQ(ReadFile(m_dir.File("ustawienia.ini")), ">com 1\n>baud 0\n>path \n\n");
    PumpUntil([] { return wxTopLevelWindows.empty(); }, 2000ms);
    m_frame = nullptr;
}

class FrameWithSettings : public FrameTest
{
protected:
    // The frame is not made in advance, so each test can write a settings file before it calls
    // MakeFrame.
    bool DelayFrame() const override { return true; }
};

TEST_F(FrameWithSettings, StartUpLoadsSettingsIntoTheBoxes)
{
    // Keys in any order, CR LF line ends and trailing spaces are accepted: the path is read as
    // "/tmp/x" and rate index 3 shows as 9600.
    WriteFile(m_dir.File("ustawienia.ini"), ">path /tmp/x  \r\n>baud 3\r\n>com 5\r\n\r\n");
    MakeFrame();
    EXPECT_EQ(portNumber, 5);
    EXPECT_EQ(baudIndex, 3);
    EXPECT_EQ(savePath, "/tmp/x");
    EXPECT_EQ(portText->GetValue(), "5");
    EXPECT_EQ(baudText->GetValue(), "9600");
    // The start directory is the fixture's temporary folder.
    EXPECT_EQ(startDir, wxString(m_dir.Path()));
    EXPECT_FALSE(AnyTimerRunning()); // nothing starts by itself
}

TEST_F(FrameWithSettings, SettingsWrittenWithoutRateLeaveRateBoxEmpty)
{
    // A rate index of 8 is not taken: the rate box stays empty, baudIndex is 0, and the path is
    // not taken either.
    WriteFile(m_dir.File("ustawienia.ini"), ">com 4\n>baud 8\n>path /p\n\n");
    MakeFrame();
    EXPECT_EQ(portText->GetValue(), "4");
    EXPECT_TRUE(baudText->GetValue().empty());
    EXPECT_EQ(baudIndex, 0);
    EXPECT_TRUE(savePath.empty());
}

TEST_F(FrameShell, MessagesShowCaptionIconAndText)
{
    // Each of these codes shows exactly one box, and its icon bits must match the table entry's
    // style without wxOK.
    for (unsigned code : {0u, 1u, 2u, 3u, 4u, 8u, 9u, 11u})
    {
        m_boxes.Clear();
        ProceduryOgolne().ShowMessage(code);
        ASSERT_EQ(m_boxes.Dialogs().size(), 1u) << code;
        const RecordedDialog& box = m_boxes.Dialogs()[0];
        const MessageEntry* entry = FindMessage(code);
        EXPECT_EQ(box.caption, wxString::FromUTF8(entry->caption));
        EXPECT_EQ(box.message, wxString::FromUTF8(entry->text));
        EXPECT_EQ(box.style & (wxICON_ERROR | wxICON_INFORMATION), entry->style & ~wxOK);
    }
    m_boxes.Clear();
    // These codes, including the unknown 255, show no box at all.
    for (unsigned code : {5u, 6u, 7u, 10u, 255u})
        ProceduryOgolne().ShowMessage(code);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(FrameShell, AboutBoxTwice)
{
    // The About box opens on every click, so two clicks record two boxes.
    ClickTool(1005);
    ClickTool(1005);
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    const RecordedDialog& box = m_boxes.Dialogs()[0];
    EXPECT_EQ(box.caption, "Informacja o programie");
    EXPECT_TRUE(box.message.StartsWith(
        wxString::FromUTF8("Termowid program sterujący\ndla urządzeń pomiarowych typu LKT4\nv.2.06-0\n\n")));
    // Five line breaks in all: the four in the heading and one more after them.
    EXPECT_EQ(box.message.Freq('\n'), 5);
    EXPECT_FALSE(box.message.Contains("http"));
    EXPECT_TRUE(box.style & wxICON_INFORMATION);
}

TEST_F(FrameShell, ControlPageActionsNeedALink)
{
    ASSERT_EQ(CurrentLinkState(), LINK_NONE);
    // With no link, the Start/Stop tool changes nothing, shows no box and starts no timer.
    ClickTool(1002);
    EXPECT_FALSE(startCheck->GetValue());
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    EXPECT_FALSE(AnyTimerRunning());
}

TEST_F(FrameShell, ConnectDuringAConversationStartsNothing)
{
    // A conversation is under way, so the search tool must not start another one.
    commandSequence[0] = 1;
    commandCursor = 0;
    ClickTool(1000);
    EXPECT_EQ(CurrentLinkState(), LINK_NONE);
    EXPECT_FALSE(AnyTimerRunning());
}

TEST_F(FrameShell, ImportPageCheckFollowsTheLink)
{
    // With no link, the page check shows MSG_TAB_INACTIVE and leaves import disabled; with
    // LINK_ONLINE it enables both buttons and shows no further box.
    ClickTab(3);
    EXPECT_FALSE(importButton->IsEnabled());
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_TAB_INACTIVE));

    SetLinkStateForTest(LINK_ONLINE);
    ClickTab(3);
    EXPECT_TRUE(importButton->IsEnabled());
    EXPECT_TRUE(refreshFilesButton->IsEnabled());
    EXPECT_EQ(m_boxes.Dialogs().size(), 1u);
    // Restores the state every other test starts from.
    SetLinkStateForTest(LINK_NONE);
}

TEST_F(FrameShell, SensorToolsToggleTheirBit)
{
    // Each thermometer tool toggles one bit: 1006 is bit 0 and 1013 is bit 7, so 0x01 | 0x80 gives
    // 0x81. A second click on 1006 clears bit 0 and leaves 0x80.
    sensorMask = 0;
    ClickTool(1006);
    ClickTool(1013);
    EXPECT_EQ(sensorMask, 0x81u);
    ClickTool(1006);
    EXPECT_EQ(sensorMask, 0x80u);
}
} // namespace

namespace
{

TEST_F(FrameShell, MeasurementColumnsShowTheLongestTextsWhole)
{
    // In bold too: cells in alarm.
    const wxFont fonts[] = {measurementGrid->GetDefaultCellFont(), measurementGrid->GetDefaultCellFont().Bold()};
    // Column 0 holds the number, column 1 the time, and std::min maps every later column to the
    // thermometer text; a 4-pixel margin is required.
    const char* const widest[] = {"N:65535", "Time:00:00:00", "T8=-100.00C"};
    int columns = 0;
    for (int col = 0; col < 10; ++col)
    {
        for (const wxFont& font : fonts)
        {
            int width = 0, height = 0;
            measurementGrid->GetTextExtent(widest[std::min(col, 2)], &width, &height, nullptr, nullptr, &font);
            EXPECT_GE(measurementGrid->GetColSize(col), width + 4) << "column " << col;
        }
        columns += measurementGrid->GetColSize(col);
    }
    // With more rows than fit, the scroll bar shows; the last column stays clear of it.
    measurementGrid->AppendRows(100);
    m_frame->Layout();
    wxYield();
    EXPECT_GE(measurementGrid->GetClientSize().x, measurementGrid->GetRowLabelSize() + columns);
}

TEST_F(FrameShell, FileGridKeepsItsCursorWhenACellIsChosen)
{
    notebook->SetSelection(3);
    m_frame->Raise();
    PumpFor(300ms);
    // Cursor moves are vetoed as well, so the position is read wherever the grid left it.
    fileGrid->SetGridCursor(0, 0); // vetoed too, so wherever the grid put it first
    const int row = fileGrid->GetGridCursorRow();
    const int col = fileGrid->GetGridCursorCol();

    // A select event, as the grid sends it for a key or a program move.
    fileGrid->SetGridCursor(4, 2);
    EXPECT_EQ(fileGrid->GetGridCursorRow(), row);
    EXPECT_EQ(fileGrid->GetGridCursorCol(), col);

    // A real click on a cell.
    const wxRect cell = fileGrid->CellToRect(3, 1);
    const wxPoint onScreen = fileGrid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(5, 5));
    bool selected = false;
    // Notes whether row 3 was chosen and skips the event, so the grid's own handler still runs and
    // vetoes the move.
    auto seen = [&selected](wxGridEvent& event) {
        selected = event.GetRow() == 3;
        event.Skip();
    };
    fileGrid->Bind(wxEVT_GRID_SELECT_CELL, seen);
    // ctest runs two test programs on one display: another program's window can lie
    // over the cell, so raise the frame and click again if the click went astray.
    wxUIActionSimulator mouse;
    // Up to three tries, each after raising the frame.
    for (int attempt = 0; attempt < 3 && !selected; ++attempt)
    {
        m_frame->Raise();
        PumpFor(100ms);
        mouse.MouseMove(onScreen);
        PumpFor(100ms);
        mouse.MouseClick();
        PumpUntil([&selected] { return selected; }, 2000ms);
    }
    fileGrid->Unbind(wxEVT_GRID_SELECT_CELL, seen);
    PumpFor(100ms);
    EXPECT_TRUE(selected) << "the click reached the grid";
    // Even a real click leaves the cursor where it was.
    EXPECT_EQ(fileGrid->GetGridCursorRow(), row);
    EXPECT_EQ(fileGrid->GetGridCursorCol(), col);
}

} // namespace
