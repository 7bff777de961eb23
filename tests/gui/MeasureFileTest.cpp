/////////////////////////////////////////////////////////////////////////////
// Name:        tests/gui/MeasureFileTest.cpp
// Purpose:     The measurement table in the real grid: stream records, save and
//              load through the (hooked) dialogs, a save while the logger streams
/////////////////////////////////////////////////////////////////////////////

#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

// Three consecutive logger records in streaming form: space-separated fields, one second apart,
// each ended by CR LF.
const char RECORDS[] = "N:1 Time:10:00:00 T1=21.50C T2=21.60C T3=21.70C T4=21.80C T5=21.90C T6=22.00C "
                       "T7=22.10C T8=22.20C\r\n"
                       "N:2 Time:10:00:01 T1=21.51C T2=21.61C T3=21.71C T4=21.81C T5=21.91C T6=22.01C "
                       "T7=22.11C T8=22.21C\r\n"
                       "N:3 Time:10:00:02 T1=21.52C T2=21.62C T3=21.72C T4=21.82C T5=21.92C T6=22.02C "
                       "T7=22.12C T8=22.22C\r\n";

// The exact bytes a save must write for the three RECORDS rows: each cell followed by ";", each
// row ended by CR LF.
const char SAVED[] = "N:1;Time:10:00:00;T1=21.50C;T2=21.60C;T3=21.70C;T4=21.80C;T5=21.90C;T6=22.00C;T7=22.10C;T8=22.20C;\r\n"
                     "N:2;Time:10:00:01;T1=21.51C;T2=21.61C;T3=21.71C;T4=21.81C;T5=21.91C;T6=22.01C;T7=22.11C;T8=22.21C;\r\n"
                     "N:3;Time:10:00:02;T1=21.52C;T2=21.62C;T3=21.72C;T4=21.82C;T5=21.92C;T6=22.02C;T7=22.12C;T8=22.22C;\r\n";

// Reads in binary so the CR LF pairs reach the byte comparison with SAVED unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Drives the frame's tool handlers directly and scripts the dialogs by queuing answers in m_boxes,
// in the order the handler asks for them.
class MeasureFile : public FrameTest
{
protected:
    void FillThreeRows()
    {
        // Consumed through the last record's "C"; its CR LF stays pending.
        ASSERT_EQ(StoreMeasurementRecords(RECORDS, static_cast<int>(std::strlen(RECORDS))),
                  static_cast<int>(std::strlen(RECORDS)) - 2);
        // The three records count as rows even though the last line ending was not consumed.
        ASSERT_EQ(measurementCount, 3);
    }

    void ClickSave()
    {
        wxCommandEvent click(wxEVT_TOOL, 1003);
        // Calling the handler directly needs no running event loop or toolbar click.
        m_frame->OnSaveTool(click);
    }

    void ClickLoad()
    {
        wxCommandEvent click(wxEVT_TOOL, 1004);
        m_frame->OnLoadTool(click);
    }

    /// Answers for the save: the folder chooser, then the file dialog.
    void AnswerSave(const std::string& dir, const char* name, std::chrono::milliseconds open = 0ms)
    {
        // The first answer may stay open for the given time, so records can keep arriving while
        // the save waits on the folder chooser.
        m_boxes.Push({wxID_OK, {}, {}, open});
        m_boxes.Push({wxID_OK, wxString(dir), name, {}});
    }
};

TEST_F(MeasureFile, SaveWithEmptyTableOnlySaysSo)
{
    measurementGrid->SetCellValue(0, 0, "N:9"); // old text does not count, the count does
    ClickSave();
    // One dialog and nothing else: with a zero count the folder chooser is never shown, whatever
    // the grid cells still hold.
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, "Brak danych do zapisu");
    EXPECT_EQ(m_boxes.Dialogs()[0].caption, "Informacja");
}

TEST_F(MeasureFile, SavedBytesLoadBackIntoTheSameCells)
{
    FillThreeRows();
    AnswerSave(m_dir.Path(), "pomiary");
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(m_boxes.Dialogs()[0].kind, "dir");
    // Messages are built from UTF-8 because they carry Polish letters; a plain narrow literal
    // would not compare equal.
    EXPECT_EQ(m_boxes.Dialogs()[0].message, wxString::FromUTF8("Wybór katalogu do zapisu\ndanych pliku z buforu"));
    EXPECT_EQ(m_boxes.Dialogs()[1].message, wxString::FromUTF8("Zapis pomiarów w formacie pliku tekstowego na dysk"));
    // The name was answered without an extension, so the save appends ".txt".
    const std::string path = m_dir.File("pomiary.txt");
    EXPECT_EQ(ReadFile(path), SAVED);
    // The chosen folder is remembered in savePath.
    EXPECT_EQ(savePath, wxString(m_dir.Path()));

    // Snapshot of all ten columns of the three rows, compared cell by cell after the reload.
    std::vector<wxString> before;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 10; ++col)
            before.push_back(measurementGrid->GetCellValue(row, col));

    // A load asks only for the file, so a single answer is queued, holding both folder and name.
    ClearMeasurementTable(measurementCount);
    m_boxes.Clear();
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "pomiary.txt", {}});
    ClickLoad();
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, wxString::FromUTF8("Wybór pliku do odczytu"));
    EXPECT_EQ(measurementCount, 3);
    size_t i = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(measurementGrid->GetCellValue(row, col), before[i++]) << row << "," << col;
    // The progress gauge is back at zero once the load ends.
    EXPECT_EQ(progressGauge->GetValue(), 0);
}

TEST_F(MeasureFile, CancelledLoadKeepsTheTable)
{
    FillThreeRows();
    ClickLoad(); // the recorder cancels the file dialog
    EXPECT_EQ(measurementCount, 3);
    EXPECT_EQ(measurementGrid->GetCellValue(2, 0), "N:3");
}

TEST_F(MeasureFile, DecliningTheLoadQuestionChangesNothing)
{
    FillThreeRows();
    // Faking an open link makes the load ask before replacing the table.
    portOpen = true; // as if on line
    linkState = LINK_ONLINE;
    ClickLoad(); // the recorder answers No
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].caption, "Pytanie");
    // The question is shown with No as its default button.
    EXPECT_TRUE(m_boxes.Dialogs()[0].style & wxNO_DEFAULT);
    EXPECT_TRUE(portOpen.load());
    EXPECT_EQ(linkState, LINK_ONLINE);
    EXPECT_EQ(measurementCount, 3);
    // Port and link state are shared globals; they are reset so later tests start offline.
    portOpen = false;
    linkState = LINK_NONE;
}

TEST_F(MeasureFile, FailedWriteIsReportedAndLeavesNoFile)
{
    FillThreeRows();
    // A folder that does not exist makes the write fail; the third dialog is the error, after the
    // chooser and the file dialog.
    AnswerSave(m_dir.Path() + "/missing", "pomiary.txt");
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 3u);
    EXPECT_TRUE(m_boxes.Dialogs()[2].style & wxICON_ERROR);
    EXPECT_TRUE(m_boxes.Dialogs()[2].message.Contains("pomiary.txt"));
    struct stat st;
    // stat failing confirms that no partial file was left behind.
    EXPECT_NE(stat(m_dir.File("missing/pomiary.txt").c_str(), &st), 0);
}

/// The logger streams fast; a save keeps its dialogs open for a second. Every record,
/// those that arrived meanwhile included, must land in the table in order.
class MeasureStream : public FrameTest
{
protected:
    // The frame is not built in setup, so the test can write the settings file first and then
    // build it with MakeFrame.
    bool DelayFrame() const override { return true; }
};

TEST_F(MeasureStream, SaveWhileStreamingLosesNoRecord)
{
    // The first record waits, so that nothing stands in front of the probe's "OK".
    SimulatorProcess logger(m_dir.Path(), 1, {"--period", "0.05", "--first-record", "3"});
    std::ofstream(m_dir.File("ustawienia.ini")) << ">com 1\n>baud 7\n>path \n\n";
    MakeFrame();
    wxCommandEvent connect(wxEVT_TOOL, 1000);
    m_frame->OnConnectTool(connect);
    ASSERT_TRUE(PumpUntil([] { return portOpen.load(); }, 3000ms)) << logger.Transcript();

    // The probe left the logger in command mode: send it back to streaming.
    std::memcpy(txBuffer, "ATO\r", 4);
    // The command runs in service state, where its reply is awaited in serviceLine; only after
    // "OK" is the link switched back to online, so records are stored.
    linkState = LINK_SERVICE;
    ASSERT_TRUE(ObslugaUART().StartTransaction(txBuffer, 4));
    ASSERT_TRUE(PumpUntil([] { return std::strstr(serviceLine, "OK") != nullptr; }, 3000ms));
    linkState = LINK_ONLINE;
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 10; }, 5000ms));

    // The folder chooser stays open for a second while the logger keeps streaming every 0.05 s.
    m_boxes.Push({wxID_OK, {}, {}, 1000ms});
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "zapis.txt", {}});
    wxCommandEvent save(wxEVT_TOOL, 1003);
    m_frame->OnSaveTool(save);
    // Newlines in the saved file count its rows; at least the ten present before the save must be
    // there.
    const int savedRows = static_cast<int>(std::count(std::istreambuf_iterator<char>(
                                                          *std::make_unique<std::ifstream>(m_dir.File("zapis.txt"))),
                                                      std::istreambuf_iterator<char>(), '\n'));
    EXPECT_GE(savedRows, 10);
    // The poll timer is still running after the save, so reading goes on.
    EXPECT_TRUE(pollTimer->IsRunning());

    const int target = measurementCount + 30;
    ASSERT_TRUE(PumpUntil([&] { return measurementCount >= target; }, 10000ms));
    // Rows carry the logger's own consecutive numbers: none missing, none twice.
    long first = 0;
    // Mid(2) drops the "N:" prefix. Row r must hold number first + r: a lost record leaves a gap
    // and a doubled one repeats a number.
    ASSERT_TRUE(measurementGrid->GetCellValue(0, 0).Mid(2).ToLong(&first));
    for (int row = 1; row < measurementCount; ++row)
    {
        long n = 0;
        ASSERT_TRUE(measurementGrid->GetCellValue(row, 0).Mid(2).ToLong(&n)) << row;
        EXPECT_EQ(n, first + row) << "row " << row;
        // Column 9 holds T8; its closing "C" shows that the row was not cut short.
        EXPECT_TRUE(measurementGrid->GetCellValue(row, 9).EndsWith("C")) << row;
    }
}
} // namespace
