/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasureFileTest.cpp
// Purpose:     The measurement table in the real grid: stream records, save and
//              load through the (hooked) dialogs, a save while the logger streams
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "text/SafeFile.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "measure/RecordParser.h"
#include "tests/measure/RecordText.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

// Three complete logger records in the blank-separated form the stream parser takes, each closed
// by CR LF; record N counts up by one second and by 0.01 per channel, so every cell of the three
// rows differs.
const char RECORDS[] = "N:1 Time:10:00:00 T1=21.50C T2=21.60C T3=21.70C T4=21.80C T5=21.90C T6=22.00C "
                       "T7=22.10C T8=22.20C\r\n"
                       "N:2 Time:10:00:01 T1=21.51C T2=21.61C T3=21.71C T4=21.81C T5=21.91C T6=22.01C "
                       "T7=22.11C T8=22.21C\r\n"
                       "N:3 Time:10:00:02 T1=21.52C T2=21.62C T3=21.72C T4=21.82C T5=21.92C T6=22.02C "
                       "T7=22.12C T8=22.22C\r\n";

// The bytes a save of the RECORDS rows must write: the ten cells of a row joined by ';', a ';'
// after the last cell as well, then CR LF, one line per row.
const char SAVED[] = "N:1;Time:10:00:00;T1=21.50C;T2=21.60C;T3=21.70C;T4=21.80C;T5=21.90C;T6=22.00C;T7=22.10C;T8=22.20C;\r\n"
                     "N:2;Time:10:00:01;T1=21.51C;T2=21.61C;T3=21.71C;T4=21.81C;T5=21.91C;T6=22.01C;T7=22.11C;T8=22.21C;\r\n"
                     "N:3;Time:10:00:02;T1=21.52C;T2=21.62C;T3=21.72C;T4=21.82C;T5=21.92C;T6=22.02C;T7=22.12C;T8=22.22C;\r\n";

class MeasureFile : public FrameTest
{
protected:
    // StoreMeasurementRecords returns how many bytes it consumed; a record is only complete once
    // the next line ending is seen, so the full length minus the final CR LF is the expected
    // result.
    void FillThreeRows()
    {
        // Consumed through the last record's "C"; its CR LF stays pending.
        ASSERT_EQ(StoreMeasurementRecords(RECORDS, static_cast<int>(std::strlen(RECORDS))),
                  static_cast<int>(std::strlen(RECORDS)) - 2);
        ASSERT_EQ(measurementCount, 3);
    }

    // The tool ids drive the frame's save and load handlers through the same path a click on the
    // toolbar takes.
    static void ClickSave() { ClickTool(1003); }
    static void ClickLoad() { ClickTool(1004); }

    /// Answers for the save: the folder chooser, then the file dialog.
    void AnswerSave(const std::string& dir, const char* name, std::chrono::milliseconds open = 0ms)
    {
        // The folder chooser gets OK and only a time to stay open, so a stream can keep arriving
        // while it is up.
        m_boxes.Push({wxID_OK, {}, {}, open, {}});
        // The file dialog answers with the folder and the bare name; the save handler adds ".txt"
        // when the name lacks it.
        m_boxes.Push({wxID_OK, wxString(dir), name, {}, {}});
    }
};

TEST_F(MeasureFile, SaveWithEmptyTableOnlySaysSo)
{
    // Text left in the grid is ignored: the save checks measurementCount, which is still zero
    // here, so only the information box shows and no chooser opens.
    measurementGrid->SetCellValue(0, 0, "N:9"); // old text does not count, the count does
    ClickSave();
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
    EXPECT_EQ(m_boxes.Dialogs()[0].message, wxString::FromUTF8("Wybór katalogu do zapisu\ndanych pliku z buforu"));
    EXPECT_EQ(m_boxes.Dialogs()[1].message, wxString::FromUTF8("Zapis pomiarów w formacie pliku tekstowego na dysk"));
    // "pomiary" was typed without an extension, so the file on disk is pomiary.txt.
    const std::string path = m_dir.File("pomiary.txt");
    EXPECT_EQ(ReadFile(path), SAVED);
    // savePath remembers the folder of the last save, which the next dialog starts in.
    EXPECT_EQ(savePath, wxString(m_dir.Path()));

    // Ten columns per row: the record number, the time and the eight channels T1 to T8.
    std::vector<wxString> before;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 10; ++col)
            before.push_back(measurementGrid->GetCellValue(row, col));

    ClearMeasurementTable(measurementCount);
    m_boxes.Clear();
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "pomiary.txt", {}, {}});
    ClickLoad();
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, wxString::FromUTF8("Wybór pliku do odczytu"));
    EXPECT_EQ(measurementCount, 3);
    size_t i = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(measurementGrid->GetCellValue(row, col), before[i++]) << row << "," << col;
    // The gauge moves during the load and must be back at zero when it ends.
    EXPECT_EQ(progressGauge->GetValue(), 0);
}

TEST_F(MeasureFile, CancelledLoadKeepsTheTable)
{
    FillThreeRows();
    // No answer is queued, so the recorder cancels and the table must stay as it was.
    ClickLoad(); // the recorder cancels the file dialog
    EXPECT_EQ(measurementCount, 3);
    EXPECT_EQ(measurementGrid->GetCellValue(2, 0), "N:3");
}

TEST_F(MeasureFile, DecliningTheLoadQuestionChangesNothing)
{
    FillThreeRows();
    // Only while the port is open and the link on line does the load ask first; with no answer
    // queued the recorder answers No, which is also the default.
    portOpen = true; // as if on line
    SetLinkStateForTest(LINK_ONLINE);
    ClickLoad(); // the recorder answers No
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].caption, "Pytanie");
    EXPECT_TRUE(m_boxes.Dialogs()[0].style & wxNO_DEFAULT);
    EXPECT_TRUE(portOpen.load());
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_EQ(measurementCount, 3);
    // Port and link state are globals shared by every test, so they are reset before the next one
    // runs.
    portOpen = false;
    SetLinkStateForTest(LINK_NONE);
}

TEST_F(MeasureFile, FailedWriteIsReportedAndLeavesNoFile)
{
    FillThreeRows();
    // The "missing" subfolder does not exist, so the write fails; the third dialog is the error
    // box naming the file.
    AnswerSave(m_dir.Path() + "/missing", "pomiary.txt");
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 3u);
    EXPECT_TRUE(m_boxes.Dialogs()[2].style & wxICON_ERROR);
    EXPECT_EQ(m_boxes.Dialogs()[2].caption, wxString::FromUTF8("BŁĄD!"));
    EXPECT_TRUE(m_boxes.Dialogs()[2].message.Contains("pomiary.txt"));
    struct stat st;
    EXPECT_NE(stat(m_dir.File("missing/pomiary.txt").c_str(), &st), 0);
}

TEST_F(MeasureFile, WholePathsTypedIntoTheDialogsNameTheFile)
{
    const std::string other = m_dir.File("inny");
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    std::ofstream(other + "/dane.txt", std::ios::binary) << SAVED;

    ModalRecorder::Answer open;
    // A whole path typed into the dialog wins over the folder the dialog was opened in, for both
    // the file read and the remembered savePath.
    open.typedPath = other + "/dane.txt";
    m_boxes.Push(open);
    ClickLoad();
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_NE(m_boxes.Dialogs()[0].directory, wxString(other)) << "the dialog showed another folder";
    EXPECT_EQ(m_boxes.Dialogs()[0].path, wxString(other + "/dane.txt"));
    EXPECT_EQ(measurementCount, 3);
    EXPECT_EQ(measurementGrid->GetCellValue(2, 9), "T8=22.22C");
    EXPECT_EQ(savePath, wxString(other));

    m_boxes.Clear();
    m_boxes.Push({wxID_OK, {}, {}, {}, {}}); // the folder chooser
    const std::string third = m_dir.File("trzeci");
    ASSERT_EQ(::mkdir(third.c_str(), 0700), 0);
    ModalRecorder::Answer save;
    save.typedPath = third + "/kopia.txt";
    m_boxes.Push(save);
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    // The save dialog opens in the folder of the last load, yet the typed path puts the copy into
    // "trzeci" and nothing lands in "inny".
    EXPECT_EQ(m_boxes.Dialogs()[1].directory, wxString(other)) << "the dialog showed the last folder";
    EXPECT_EQ(ReadFile(third + "/kopia.txt"), SAVED);
    EXPECT_EQ(ReadFile(other + "/kopia.txt"), "");
    EXPECT_EQ(savePath, wxString(third));
}

TEST_F(MeasureFile, AFileThatCannotBeReadKeepsTheTableAndSaysSoInPolish)
{
    FillThreeRows();
    // A missing file fails at open; "." is a folder, which opens but cannot be read; both must end
    // in the same Polish error box.
    for (const char* name : {"brak.txt", "."}) // missing; a folder opens but cannot be read
    {
        m_boxes.Clear();
        m_boxes.Push({wxID_OK, wxString(m_dir.Path()), name, {}, {}});
        ClickLoad();
        // Pumping lets any wx log box queued for idle time show; it would be recorded as a third
        // dialog and fail the count.
        PumpFor(200ms); // a wx log box would show at idle time
        ASSERT_EQ(m_boxes.Dialogs().size(), 2u) << name;
        EXPECT_EQ(m_boxes.Dialogs()[1].message, wxString::FromUTF8("Błąd otwarcia pliku"));
        EXPECT_EQ(m_boxes.Dialogs()[1].caption, wxString::FromUTF8("BŁĄD"));
        EXPECT_EQ(measurementCount, 3);
        EXPECT_EQ(measurementGrid->GetCellValue(2, 0), "N:3");
    }
}

TEST_F(MeasureFile, SavingOverAnExistingTxtAsksFirst)
{
    FillThreeRows();
    const std::string path = m_dir.File("pomiary.txt");
    std::ofstream(path, std::ios::binary) << "stare";

    // The first save gets no answer for the overwrite question, so the recorder says No and the
    // old "stare" bytes stay.
    AnswerSave(m_dir.Path(), "pomiary"); // ".txt" is added after the dialog; the question is answered No
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 3u);
    EXPECT_EQ(m_boxes.Dialogs()[2].caption, "Pytanie");
    EXPECT_TRUE(m_boxes.Dialogs()[2].message.Contains("pomiary.txt"));
    EXPECT_TRUE(m_boxes.Dialogs()[2].style & wxYES_NO);
    EXPECT_EQ(ReadFile(path), "stare");

    m_boxes.Clear();
    AnswerSave(m_dir.Path(), "pomiary");
    // Yes answers the overwrite question, the third dialog, and the file is replaced.
    m_boxes.PushId(wxID_YES);
    ClickSave();
    EXPECT_EQ(m_boxes.Dialogs().size(), 3u);
    EXPECT_EQ(ReadFile(path), SAVED);

    // A new name is not asked about.
    m_boxes.Clear();
    AnswerSave(m_dir.Path(), "nowy");
    ClickSave();
    EXPECT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(ReadFile(m_dir.File("nowy.txt")), SAVED);
}

TEST_F(MeasureFile, AfterTheWrapTheSaveHoldsTheLast65535RecordsNewestLast)
{
    std::string records;
    // Records 0 to 65599 are fed in chunks of just over 900 bytes; the erase keeps the unconsumed
    // tail, a partial record, for the next call.
    for (int n = 0; n < 65600; ++n)
    {
        records += "N:" + std::to_string(n) + " Time:10:00:00 T1=1C T2=2C T3=3C T4=4C T5=5C T6=6C T7=7C T8=8C\r\n";
        if (records.size() > 900 || n == 65599)
            records.erase(0, static_cast<std::size_t>(StoreMeasurementRecords(records.data(),
                                                                             static_cast<int>(records.size()))));
    }
    // After the wrap measurementCount is the next row to write: 65600 - 65535 = 65, so the oldest
    // kept record is N:65 and the newest, N:65599, sits just before it in the table.
    ASSERT_EQ(measurementCount, 65600 - MEASUREMENT_ROWS_MAX);
    AnswerSave(m_dir.Path(), "pelny.txt");
    ClickSave();
    const std::string text = ReadFile(m_dir.File("pelny.txt"));
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), MEASUREMENT_ROWS_MAX);
    EXPECT_EQ(text.substr(0, 6), "N:65;T");
    EXPECT_NE(text.rfind("\r\nN:65599;Time:10:00:00;"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "T8=8C;\r\n");
    // Starting at 64 makes the first line have to be N:65; each line must then be one more than
    // the last, which proves the save reads from the wrap point round the table.
    long previous = 64;
    // find returns the final '\n' at size() - 1, so the step gives size() and the loop ends
    // without a search for npos.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    {
        const long n = RecordNumberAt(text, at);
        ASSERT_EQ(n, previous + 1) << "at byte " << at;
        previous = n;
    }

    // A clear forgets the wrap: nothing is stored any more.
    ClearMeasurementTable(measurementGrid->GetNumberRows());
    m_boxes.Clear();
    ClickSave();
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, "Brak danych do zapisu");
}

TEST_F(MeasureFile, LoadLongerThanTheStreamsRowsThenStreamingSavesOldestFirst)
{
    const auto line = [](long n) {
        return "N:" + std::to_string(n) + ";Time:10:00:00;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n";
    };
    constexpr long LOADED = 65600;
    std::string file;
    for (long n = 1; n <= LOADED; ++n)
        file += line(n);
    ASSERT_TRUE(WriteFileReplacing(m_dir.File("dlugi.txt"), file));
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "dlugi.txt", {}, {}});
    ClickLoad();
    // The load grows the grid past MEASUREMENT_ROWS_MAX rather than dropping rows.
    ASSERT_GE(measurementGrid->GetNumberRows(), LOADED) << "the load keeps every row";

    // Then more than twice round the table from the stream.
    std::string records;
    // Records 100001 to 100000 + 2 × 65600 + 500 = 231700, so the stream wraps the loaded table
    // more than twice.
    for (long n = 100001; n <= 100000 + 2 * LOADED + 500; ++n)
    {
        records += "N:" + std::to_string(n) + " Time:10:00:00 T1=1C T2=2C T3=3C T4=4C T5=5C T6=6C T7=7C T8=8C\r\n";
        if (records.size() > 900)
            records.erase(0, static_cast<std::size_t>(StoreMeasurementRecords(records.data(),
                                                                             static_cast<int>(records.size()))));
    }
    // The last record's CR LF has no next line after it, so the closing call leaves it pending, as
    // in FillThreeRows.
    StoreMeasurementRecords(records.data(), static_cast<int>(records.size()));
    AnswerSave(m_dir.Path(), "po.txt");
    ClickSave();
    const std::string text = ReadFile(m_dir.File("po.txt"));
    // The stream's first record went into the row after the file's, and it goes round all.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), LOADED + 1) << "every row of the table";
    long previous = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    {
        const long n = RecordNumberAt(text, at);
        ASSERT_GT(n, previous) << "oldest first, at byte " << at;
        previous = n;
    }
    // Strictly rising numbers ending at the last streamed record show the save starts at the
    // oldest row after the wrap.
    EXPECT_EQ(previous, 100000 + 2 * LOADED + 500);
}

} // namespace
