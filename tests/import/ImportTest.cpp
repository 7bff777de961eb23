/////////////////////////////////////////////////////////////////////////////
// Name:        tests/import/ImportTest.cpp
// Purpose:     The import page against the logger simulator: the card's file
//              list, the selection, ranges and the record import in a real frame
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

/// The simulator's clock: one file of seven measurements, 20 minutes apart, from
/// 07:00:00 to 09:00:00 on 2024-01-05 (files end whole hours before the clock).
const char CLOCK[] = "2024-01-05 13:30:00";
const char FILE_START[] = "24-01-05 07:00:00";
const char FILE_END[] = "24-01-05 09:00:00";

/// Options of a logger that keeps quiet on the line unless asked: no live records
/// (unless a test wants them), command mode left by itself after the probe.
std::vector<std::string> QuietLogger(std::vector<std::string> more)
{
    std::vector<std::string> options = {"--clock", CLOCK, "--period", "3600", "--first-record", "3600",
                                        "--command-timeout", "2", "--files", "1", "--records", "7",
                                        "--file-period", "1200"};
    // Later options win: a test may ask for other files or a live stream.
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

class ImportPage : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// A logger on COM1 and the program on line with it, on the import page with its
    /// buttons enabled by the page check.
    void GoOnline(const std::vector<std::string>& options = {})
    {
        ASSERT_TRUE(LoggerSession(SessionOptions(QuietLogger(options)).Page(3)));
        ASSERT_TRUE(WaitQuiet());
        ClickTab(3);
        ASSERT_TRUE(importButton->IsEnabled());
        ASSERT_TRUE(refreshFilesButton->IsEnabled());
        m_boxes.Clear();
    }

    /// On line, no conversation under way.
    static bool Idle() { return CurrentLinkState() == LINK_ONLINE && !ConversationRuns(); }

    static void SelectRow(int row) { ClickCell(fileGrid, row, 1); }

    void Refresh()
    {
        Click(refreshFilesButton);
        ASSERT_TRUE(WaitQuiet()) << Logger().Transcript();
    }

    /// The commands the logger received from the first one starting with `from` on, as
    /// the transcript writes them (CR as "\r").
    std::vector<std::string> CommandsFrom(const std::string& from) const
    {
        std::vector<std::string> commands;
        for (const std::string& line : Logger().ReceivedLines())
        {
            const size_t open = line.find('"');
            const std::string text = line.substr(open + 1, line.rfind('"') - open - 1);
            if (!commands.empty() || text.rfind(from, 0) == 0)
                commands.push_back(text);
        }
        return commands;
    }

    /// The number of the record stored in a row ("N:5" gives 5), or -1.
    static long RecordNumber(int row)
    {
        long n = -1;
        if (!measurementGrid->GetCellValue(row, 0).Mid(2).ToLong(&n))
            return -1;
        return n;
    }

    /// Imports between the two boxes' stamps and checks that exactly the records
    /// first..last of the file arrived, in order, with their times.
    void ImportAndExpect(const char* start, const char* end, const char* command, int first, int last)
    {
        SCOPED_TRACE(std::string(start) + " .. " + end);
        importStartText->ChangeValue(start);
        importEndText->ChangeValue(end);
        int highestGauge = 0;
        bool buttonsWentOff = false;
        Click(importButton);
        EXPECT_EQ(CurrentLinkState(), LINK_FILE);
        ASSERT_TRUE(PumpUntil(
            [&] {
                highestGauge = std::max(highestGauge, progressGauge->GetValue());
                buttonsWentOff |= !importButton->IsEnabled() && !refreshFilesButton->IsEnabled();
                return Idle();
            },
            20000ms));
        EXPECT_TRUE(buttonsWentOff) << "no second conversation can be started during one";
        ASSERT_TRUE(WaitQuiet());
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        const std::vector<std::string> commands = CommandsFrom(command);
        ASSERT_FALSE(commands.empty()) << Logger().Transcript();
        EXPECT_EQ(commands[0], command);
        // One acknowledgement per record, none after the end line.
        EXPECT_EQ(commands.size(), static_cast<size_t>(last - first + 2));
        ASSERT_EQ(measurementCount, last - first + 1);
        for (int k = first; k <= last; ++k)
        {
            const int row = k - first;
            EXPECT_EQ(RecordNumber(row), k) << "row " << row;
            const int minutes = (k - 1) * 20;
            EXPECT_EQ(measurementGrid->GetCellValue(row, 1),
                      wxString::Format("Time:%02d:%02d:00", 7 + minutes / 60, minutes % 60));
            EXPECT_TRUE(measurementGrid->GetCellValue(row, 9).StartsWith("T8=")) << row;
        }
        EXPECT_TRUE(measurementGrid->GetCellValue(last - first + 1, 0).empty());
        EXPECT_GT(highestGauge, 0);
        EXPECT_EQ(progressGauge->GetValue(), 0);
    }

};

// ----------------------------------------------------------------------------
// the list
// ----------------------------------------------------------------------------

TEST_F(ImportPage, RefreshListsEveryFileAndTheNextRefreshStartsFromEightRows)
{
    GoOnline({"--files", "30", "--records", "5", "--file-period", "60"});
    importStartText->ChangeValue("old");
    Refresh();
    EXPECT_EQ(fileCount, 30);
    EXPECT_EQ(fileGrid->GetNumberRows(), 31);
    for (int col = 0; col < 5; ++col)
        EXPECT_TRUE(fileGrid->GetCellValue(30, col).empty());
    EXPECT_TRUE(importStartText->GetValue().empty());
    EXPECT_EQ(fileGrid->GetCellValue(0, 0), "P0000001.TXT");
    EXPECT_EQ(fileGrid->GetCellValue(29, 0), "P0000030.TXT");
    EXPECT_EQ(fileGrid->GetCellValue(0, 3), "5");
    EXPECT_FALSE(fileGrid->GetCellValue(0, 4).empty());
    // Files lie 6 hours apart and end before the clock's hour.
    EXPECT_EQ(fileGrid->GetCellValue(29, 1), "24-01-05 07:00:00");
    EXPECT_EQ(fileGrid->GetCellValue(29, 2), "24-01-05 07:04:00");
    EXPECT_EQ(fileGrid->GetCellValue(28, 1), "24-01-05 01:00:00");

    const std::vector<std::string> commands = CommandsFrom("PLIK_LIST");
    ASSERT_EQ(commands.size(), 31u);
    EXPECT_EQ(commands[0], "PLIK_LIST\\r");
    for (size_t i = 1; i < commands.size(); ++i)
        EXPECT_EQ(commands[i], "OKF\\r") << i;
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_EQ(progressGauge->GetValue(), 0);

    // The next refresh empties the list down to its first eight rows before any reply.
    Click(refreshFilesButton);
    EXPECT_EQ(fileGrid->GetNumberRows(), 8);
    EXPECT_EQ(fileCount, 0);
    for (int row = 0; row < 8; ++row)
        EXPECT_TRUE(fileGrid->GetCellValue(row, 0).empty()) << row;
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(fileGrid->GetNumberRows(), 31);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(ImportPage, NameHoldingOkEndsTheList)
{
    GoOnline({"--files", "3", "--file-name", "2=BOOK.TXT"});
    Refresh();
    EXPECT_EQ(fileCount, 1);
    EXPECT_EQ(fileGrid->GetCellValue(0, 0), "P0000001.TXT");
    EXPECT_TRUE(fileGrid->GetCellValue(1, 0).empty());
    EXPECT_EQ(CommandsFrom("PLIK_LIST"), (std::vector<std::string>{"PLIK_LIST\\r", "OKF\\r"}));
}

TEST_F(ImportPage, EmptyCardAddsNoRowAndSendsNoAcknowledgement)
{
    GoOnline({"--files", "0"});
    Refresh();
    EXPECT_EQ(fileCount, 0);
    EXPECT_EQ(fileGrid->GetNumberRows(), 8);
    EXPECT_TRUE(fileGrid->GetCellValue(0, 0).empty());
    EXPECT_EQ(CommandsFrom("PLIK_LIST"), (std::vector<std::string>{"PLIK_LIST\\r"}));
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_EQ(progressGauge->GetValue(), 0);
}

// ----------------------------------------------------------------------------
// selection and import
// ----------------------------------------------------------------------------

TEST_F(ImportPage, SelectionFillsTheBoxesAndImportsBringExactlyTheRangesRecords)
{
    GoOnline();
    Refresh();
    ASSERT_EQ(fileCount, 1);
    SelectRow(3); // an empty row changes nothing
    EXPECT_TRUE(importFileText->GetValue().empty());

    SelectRow(0);
    EXPECT_EQ(importFileText->GetValue(), "P0000001.TXT");
    EXPECT_EQ(importStartText->GetValue(), FILE_START);
    EXPECT_EQ(importEndText->GetValue(), FILE_END);
    EXPECT_EQ(fromNumberText->GetValue(), "0");
    EXPECT_EQ(toNumberText->GetValue(), "7");
    EXPECT_TRUE(fileGrid->IsInSelection(0, 4));

    ImportAndExpect(FILE_START, FILE_END, "PLIK_RETRY P0000001.TXT;0;7\\r", 1, 7);
    EXPECT_EQ(measurementInterval, 1200);
    // Buttons off during the conversation come back once it has ended.
    EXPECT_TRUE(PumpUntil([] { return importButton->IsEnabled() && refreshFilesButton->IsEnabled(); }, 2000ms));

    // 30 minutes after the start: from the second measurement.
    ImportAndExpect("24-01-05 07:30:00", FILE_END, "PLIK_RETRY P0000001.TXT;2;7\\r", 2, 7);
    // and 50 minutes before the end as well: up to the fifth.
    ImportAndExpect("24-01-05 07:30:00", "24-01-05 08:10:00", "PLIK_RETRY P0000001.TXT;2;5\\r", 2, 5);
    EXPECT_EQ(fromNumberText->GetValue(), "2");
    EXPECT_EQ(toNumberText->GetValue(), "5");
}

TEST_F(ImportPage, TurningToAnotherWindowDoesNotCutAnImport)
{
    GoOnline();
    Refresh();
    SelectRow(0);
    Click(importButton);
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 2; }, 10000ms));
    for (bool active : {false, true})
    {
        wxActivateEvent event(wxEVT_ACTIVATE, active);
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    EXPECT_EQ(CurrentLinkState(), LINK_FILE);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(measurementCount, 7);
    EXPECT_EQ(RecordNumber(6), 7);
    EXPECT_EQ(CommandsFrom("PLIK_RETRY").size(), 8u);
}

TEST_F(ImportPage, RecordLineCutShortIsAcknowledgedAndSkipped)
{
    GoOnline({"--cut-record", "3"});
    Refresh();
    SelectRow(0);
    Click(importButton);
    ASSERT_TRUE(WaitQuiet());
    ASSERT_EQ(measurementCount, 6);
    const long expected[] = {1, 2, 4, 5, 6, 7};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(RecordNumber(row), expected[row]) << row;
    EXPECT_EQ(CommandsFrom("PLIK_RETRY").size(), 8u) << "seven acknowledgements";
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(ImportPage, LinkDropMidImportKeepsTheRowsAndDisablesTheButtons)
{
    GoOnline({"--drop-in-record", "5"});
    Refresh();
    SelectRow(0);
    Click(importButton);
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 15000ms)) << Logger().Transcript();
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_NO_RESPONSE));
    EXPECT_EQ(measurementCount, 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(RecordNumber(row), row + 1) << row;
    EXPECT_EQ(progressGauge->GetValue(), 0);
    EXPECT_TRUE(PumpUntil([] { return !importButton->IsEnabled() && !refreshFilesButton->IsEnabled(); }, 2000ms));
    // They stay off until the page check finds the link up again.
    PumpFor(200ms);
    EXPECT_FALSE(importButton->IsEnabled());
    ClickTab(3);
    EXPECT_FALSE(importButton->IsEnabled());
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(m_boxes.Dialogs()[1].message, Message(MSG_TAB_INACTIVE));
}

TEST_F(ImportPage, ImportRowsEndWithTheLastRecordThatCame)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        int records;
        int rows;
    };
    const Case cases[] = {
        // 30 records: 30 rows, no empty one reserved beyond them.
        {"whole file", {"--records", "30", "--file-period", "240"}, 30, 30},
        // A transfer cut at its fifth record keeps four rows and the grid's usual twenty.
        {"cut short", {"--records", "30", "--file-period", "240", "--drop-in-record", "5"}, 4, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GoOnline(c.options);
        Refresh();
        SelectRow(0);
        Click(importButton);
        ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() != LINK_FILE; }, 30000ms));
        // The grid gets its last rows when the stored ones reach the view.
        PumpUntil([&] { return measurementCount == c.records && measurementGrid->GetNumberRows() == c.rows; },
                  5000ms);
        EXPECT_EQ(measurementCount, c.records);
        EXPECT_EQ(measurementGrid->GetNumberRows(), c.rows);
        CloseSession();
    }
}

TEST_F(ImportPage, TabClickAndSaveDialogsDuringAnImportLeaveItRunning)
{
    GoOnline({"--reply-delay-ms", "150"});
    Refresh();
    SelectRow(0);
    Click(importButton);
    ASSERT_EQ(CurrentLinkState(), LINK_FILE);
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 2; }, 10000ms));
    // The user clicks the page's tab again, then saves with the dialogs open a while.
    ClickTab(3);
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << "no box during a transfer";
    m_boxes.Push({wxID_OK, {}, {}, 700ms, {}});
    m_boxes.Push({wxID_CANCEL, {}, {}, 700ms, {}});
    ClickTool(1003);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(measurementCount, 7) << "every record of the file";
    EXPECT_EQ(RecordNumber(6), 7);
    EXPECT_EQ(CommandsFrom("PLIK_RETRY").size(), 8u);
    EXPECT_EQ(m_boxes.Dialogs().size(), 2u) << "the save's two dialogs and nothing else";
    EXPECT_TRUE(PumpUntil([] { return importButton->IsEnabled(); }, 2000ms));
}

TEST_F(ImportPage, CrLfLoggerAtSlowRatesListsAndImportsItsFiles)
{
    for (int baud : {1, 3}) // 2,400 and 9,600 bit/s
    {
        SCOPED_TRACE(baudTable[baud]);
        ASSERT_TRUE(LoggerSession(SessionOptions(QuietLogger({"--crlf"})).Rate(baud).Page(3)));
        ASSERT_TRUE(WaitQuiet());
        ClickTab(3);
        Refresh();
        ASSERT_EQ(fileCount, 1);
        EXPECT_EQ(fileGrid->GetCellValue(0, 0), "P0000001.TXT");
        SelectRow(0);
        Click(importButton);
        ASSERT_TRUE(WaitQuiet(60000ms));
        EXPECT_EQ(CommandsFrom("PLIK_RETRY").front(), "PLIK_RETRY P0000001.TXT;0;7\\r");
        EXPECT_EQ(measurementCount, 7);
        EXPECT_EQ(RecordNumber(6), 7);
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        CloseSession();
    }
}

TEST_F(ImportPage, RecordOnTheLineWhenTheListGoesOutIsStoredNotAcknowledged)
{
    // Records back to back at 9,600 bit/s: the list's command often meets one half sent.
    ASSERT_TRUE(LoggerSession(SessionOptions(QuietLogger({"--files", "3", "--free-run", "--period", "0.2",
                                                          "--first-record", "2"}))
                                  .Rate(3)
                                  .Page(3)));
    ASSERT_TRUE(WaitQuiet());
    ClickTab(3);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Refresh();
        EXPECT_EQ(fileCount, 3) << Logger().Transcript();
        EXPECT_EQ(fileGrid->GetCellValue(2, 0), "P0000003.TXT");
        // One acknowledgement per entry, none for a record.
        const std::vector<std::string> commands = CommandsFrom("PLIK_LIST");
        size_t from = commands.size();
        while (from > 0 && commands[from - 1] != "PLIK_LIST\\r")
            --from;
        ASSERT_GT(from, 0u);
        EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<long>(from - 1), commands.end()),
                  (std::vector<std::string>{"PLIK_LIST\\r", "OKF\\r", "OKF\\r", "OKF\\r"}));
    }
    const std::vector<std::vector<std::string>> sent = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX"));
    const std::vector<std::vector<std::string>> stored = TableRows();
    ASSERT_GE(sent.size(), stored.size());
    EXPECT_LE(sent.size() - stored.size(), 1u);
    EXPECT_EQ(stored, std::vector<std::vector<std::string>>(sent.begin(), sent.begin() + static_cast<long>(stored.size())))
        << Logger().Transcript();
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(ImportPage, LiveRecordsFollowTheImportedRows)
{
    GoOnline({"--period", "1.5", "--first-record", "3"});
    // Each conversation starts right after a live record, so that none is on the wire
    // with its command.
    const auto nextLiveRecord = [] {
        const int before = measurementCount;
        return PumpUntil([&] { return measurementCount > before; }, 5000ms);
    };
    ASSERT_TRUE(nextLiveRecord());
    Refresh();
    ASSERT_EQ(fileCount, 1);
    SelectRow(0);
    ASSERT_TRUE(nextLiveRecord());
    Click(importButton);
    ASSERT_TRUE(WaitQuiet());
    ASSERT_EQ(measurementCount, 7);
    EXPECT_EQ(RecordNumber(6), 7);
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 9; }, 8000ms));
    for (int row = 7; row < 9; ++row)
    {
        // Live records carry the clock's time, not the file's.
        EXPECT_TRUE(measurementGrid->GetCellValue(row, 1).StartsWith("Time:13:")) << row;
        EXPECT_TRUE(measurementGrid->GetCellValue(row, 9).EndsWith("C")) << row;
    }
    EXPECT_EQ(RecordNumber(8), RecordNumber(7) + 1);
}

TEST_F(ImportPage, RecordDueAsTheTransferIsAskedForIsStoredAndRecordedAsLive)
{
    struct Case
    {
        const char* what;
        const char* start;
        const char* command;
        int first;
    };
    // The live record at the command carries the stream's next number, never 1 or 2 here.
    const Case cases[] = {
        {"whole file", FILE_START, "PLIK_RETRY P0000001.TXT;0;7\\r", 1},
        {"from the second record", "24-01-05 07:30:00", "PLIK_RETRY P0000001.TXT;2;7\\r", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GoOnline({"--record-at-retry", "--period", "1.5", "--first-record", "0.3"});
        Refresh();
        SelectRow(0);
        importStartText->ChangeValue(c.start);
        importEndText->ChangeValue(FILE_END);
        ASSERT_TRUE(PumpUntil(
            [] {
                const std::optional<uint32_t> last = LastLiveRecordNumber();
                return last && *last >= 2;
            },
            5000ms));
        // Right after a live record, so that no other is on the line with the command.
        const int before = measurementCount;
        ASSERT_TRUE(PumpUntil([before] { return measurementCount != before; }, 5000ms));
        const uint32_t lastLive = *LastLiveRecordNumber();
        Click(importButton);
        ASSERT_TRUE(WaitQuiet()) << Logger().Transcript();

        const std::vector<std::string> commands = CommandsFrom(c.command);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands[0], c.command);
        EXPECT_EQ(commands.size(), static_cast<size_t>(7 - c.first + 2)) << "one acknowledgement per file record";
        const std::vector<std::vector<std::string>> sent =
            RecordsIn(TranscriptBytes(Logger().Transcript(), "TX", "PLIK_RETRY"));
        ASSERT_GE(sent.size(), static_cast<size_t>(7 - c.first + 2)) << Logger().Transcript();
        const std::vector<std::string>& live = sent[0];
        EXPECT_EQ(live[0], "N:" + std::to_string(lastLive + 1)) << "the stream's next record";
        EXPECT_EQ(live[1].substr(0, 8), "Time:13:") << "the stream's, not the file's";
        EXPECT_NE(live[0], "N:" + std::to_string(c.first));

        // The live record where it came, then the file's records, each once.
        const std::vector<std::vector<std::string>> rows = TableRows();
        ASSERT_GE(rows.size(), static_cast<size_t>(7 - c.first + 2));
        EXPECT_EQ(rows[0], live);
        for (int k = c.first; k <= 7; ++k)
            EXPECT_EQ(RecordNumber(k - c.first + 1), k) << "row " << k - c.first + 1;

        // The recording holds every live record the logger sent, in order, once.
        std::vector<std::string> liveNumbers;
        for (const std::vector<std::string>& record : RecordsIn(TranscriptBytes(Logger().Transcript(), "TX")))
            if (record[1].substr(0, 8) == "Time:13:")
                liveNumbers.push_back(record[0]);
        ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 3000ms));
        std::vector<std::string> recorded;
        std::istringstream lines(ReadFile(m_frame->Recording().Path()));
        for (std::string line; std::getline(lines, line);)
            recorded.push_back(line.substr(0, line.find(';')));
        EXPECT_EQ(recorded, liveNumbers);
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), live[0]), recorded.end());
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        const std::string recording = m_frame->Recording().Path();
        CloseSession();
        std::remove(recording.c_str()); // the next session records into the same day's file
    }
}

// ----------------------------------------------------------------------------
// a peer on the line that the test speaks for
// ----------------------------------------------------------------------------

class ImportPeer : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// On line with a port that answers only "+++" (the connect conversation cut once it
    /// has), on the import page with its buttons enabled.
    void GoOnline()
    {
        m_peer = std::make_unique<SilentPort>(m_dir.Path(), 1, true);
        WriteSettings(1, 7);
        MakeFrame();
        ASSERT_TRUE(ConnectToCommandMode(20000ms));
        SetLinkStateForTest(LINK_ONLINE);
        ClickTab(3);
        ASSERT_TRUE(importButton->IsEnabled());
    }

    /// Waits until what the program sent since `from` bytes is `commands`.
    bool SentSince(size_t from, const std::string& commands) const
    {
        return PumpUntil([&] { return m_peer->Received().substr(from) == commands; }, 3000ms);
    }

    /// A record of the stream whose "C" comes before the next command and its CR LF after.
    void RecordUpToItsC(int number)
    {
        const int before = measurementCount;
        m_peer->Write("N:" + std::to_string(number) +
                      " Time:13:30:00 T1=20.1C T2=20.2C T3=20.3C T4=20.4C T5=20.5C T6=20.6C T7=20.7C T8=20.8C");
        ASSERT_TRUE(PumpUntil([before] { return measurementCount == before + 1; }, 2000ms));
    }

    std::unique_ptr<SilentPort> m_peer;
};

TEST_F(ImportPeer, LoneLineEndAfterAFileCommandIsNoReply)
{
    GoOnline();
    RecordUpToItsC(7);
    size_t mark = m_peer->Received().size();
    Click(refreshFilesButton);
    ASSERT_TRUE(SentSince(mark, "PLIK_LIST\r"));
    m_peer->Write("\r\nP0000001.TXT ST:240105-070000;SP:240105-072000;IE:2;RR:200\r");
    ASSERT_TRUE(SentSince(mark, "PLIK_LIST\rOKF\r"));
    m_peer->Write("OK\r");
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_ONLINE && ConversationIdle(); }, 3000ms));
    PumpFor(100ms);
    EXPECT_EQ(m_peer->Received().substr(mark), "PLIK_LIST\rOKF\r") << "one acknowledgement, for the entry";
    EXPECT_EQ(fileCount, 1);
    EXPECT_EQ(fileGrid->GetCellValue(0, 0), "P0000001.TXT");
    EXPECT_TRUE(fileGrid->GetCellValue(1, 0).empty());
    EXPECT_TRUE(fileGrid->GetCellValue(1, 1).empty()) << "no blank entry";

    ClickCell(fileGrid, 0, 1);
    RecordUpToItsC(8);
    mark = m_peer->Received().size();
    Click(importButton);
    ASSERT_TRUE(SentSince(mark, "PLIK_RETRY P0000001.TXT;0;2\r"));
    const char* const records[] = {
        "N:1 Time:07:00:00 T1=19.1C T2=19.2C T3=19.3C T4=19.4C T5=19.5C T6=19.6C T7=19.7C T8=19.8C\r",
        "N:2 Time:07:20:00 T1=18.1C T2=18.2C T3=18.3C T4=18.4C T5=18.5C T6=18.6C T7=18.7C T8=18.8C\r",
    };
    m_peer->Write(std::string("\r\n") + records[0]);
    ASSERT_TRUE(SentSince(mark, "PLIK_RETRY P0000001.TXT;0;2\rOKF\r"));
    m_peer->Write(records[1]);
    ASSERT_TRUE(SentSince(mark, "PLIK_RETRY P0000001.TXT;0;2\rOKF\rOKF\r"));
    m_peer->Write("OK\r");
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_ONLINE && ConversationIdle(); }, 3000ms));
    PumpFor(100ms);
    EXPECT_EQ(m_peer->Received().substr(mark), "PLIK_RETRY P0000001.TXT;0;2\rOKF\rOKF\r");
    ASSERT_EQ(measurementCount, 2);
    EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:1");
    EXPECT_EQ(measurementGrid->GetCellValue(1, 0), "N:2");
    EXPECT_EQ(measurementGrid->GetCellValue(1, 9), "T8=18.8C");
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

// ----------------------------------------------------------------------------
// refused ranges (no logger needed: nothing may be sent)
// ----------------------------------------------------------------------------

class ImportRange : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        SetLinkStateForTest(LINK_ONLINE); // nothing is sent unless a range is accepted
    }
    /// The import page shown: its check enables the buttons while the link is on line.
    void ShowPage()
    {
        ClickTab(3);
        ASSERT_TRUE(PumpUntil([] { return importButton->IsEnabled(); }, 2000ms));
    }
    void TearDown() override
    {
        SetLinkStateForTest(LINK_NONE);
        FrameTest::TearDown();
    }
};

TEST_F(ImportRange, BadRangesAreRefusedWithTheBoxesRestored)
{
    ShowPage();
    ZakladkaImportu().ParseFileEntry("P0000001.TXT ST:240105-070000;SP:240105-090000;IE:7;RR:700");
    ClickCell(fileGrid, 0, 1);
    measurementGrid->SetCellValue(0, 0, "N:99");
    const int rowsBefore = measurementCount;

    struct Case
    {
        const char* what;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"start equal to end", "24-01-05 07:30:00", "24-01-05 07:30:00"},
        {"start after end", "24-01-05 08:30:00", "24-01-05 07:30:00"},
        {"start before the file", "24-01-05 06:59:59", FILE_END},
        {"end after the file", FILE_START, "24-01-05 09:00:01"},
        {"one-digit month", "24-1-05 07:30:00", FILE_END},
        {"impossible hour", "24-01-05 25:30:00", FILE_END},
        {"empty start", "", FILE_END},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_boxes.Clear();
        importStartText->ChangeValue(c.start);
        importEndText->ChangeValue(c.end);
        Click(importButton);
        ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
        EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_BAD_PARAMETER));
        EXPECT_EQ(m_boxes.Dialogs()[0].caption, wxString::FromUTF8("BŁĄD!"));
        EXPECT_EQ(importStartText->GetValue(), FILE_START);
        EXPECT_EQ(importEndText->GetValue(), FILE_END);
        EXPECT_EQ(fromNumberText->GetValue(), "0");
        EXPECT_EQ(toNumberText->GetValue(), "7");
        EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
        EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:99") << "table untouched";
        EXPECT_EQ(measurementCount, rowsBefore);
    }
}

TEST_F(ImportRange, ImportBeforeAnySelectionIsRefused)
{
    ShowPage();
    struct Case
    {
        const char* what;
        const char* start;
        const char* end;
    };
    // Empty boxes fail the parse; filled ones fail for want of a file's start and end.
    const Case cases[] = {
        {"empty boxes", "", ""},
        {"stamps typed in", FILE_START, FILE_END},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_boxes.Clear();
        importStartText->ChangeValue(c.start);
        importEndText->ChangeValue(c.end);
        Click(importButton);
        ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
        EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_BAD_PARAMETER));
        EXPECT_TRUE(importStartText->GetValue().empty());
        EXPECT_TRUE(importEndText->GetValue().empty());
    }
}

TEST_F(ImportRange, ButtonsFollowTheLinkOnceThePageCheckEnabledThem)
{
    const auto pageCheck = [] { ClickTab(3); };
    const auto buttonsAre = [](bool on) {
        return PumpUntil([on] { return importButton->IsEnabled() == on && refreshFilesButton->IsEnabled() == on; },
                         2000ms);
    };
    pageCheck();
    ASSERT_TRUE(buttonsAre(true));

    // A conversation turns them off for its duration.
    SetLinkStateForTest(LINK_SERVICE);
    EXPECT_TRUE(buttonsAre(false));
    SetLinkStateForTest(LINK_ONLINE);
    EXPECT_TRUE(buttonsAre(true));

    // A drop turns them off until the next page check, even once the link is back.
    SetLinkStateForTest(LINK_LOST);
    EXPECT_TRUE(buttonsAre(false));
    SetLinkStateForTest(LINK_ONLINE);
    PumpFor(200ms);
    EXPECT_FALSE(importButton->IsEnabled());
    EXPECT_FALSE(refreshFilesButton->IsEnabled());
    pageCheck();
    EXPECT_TRUE(buttonsAre(true));
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(ImportRange, EntryLinesOfOtherShapesFillWhatTheyHave)
{
    ShowPage();
    ZakladkaImportu page;
    page.ParseFileEntry("P0000001.TXT ST:240105-070000;SP:240105-090000;IE:7;RR:700");
    page.ParseFileEntry("no keys at all");
    page.ParseFileEntry("X.TXT ST:2401");
    EXPECT_EQ(fileCount, 3);
    EXPECT_EQ(fileGrid->GetCellValue(0, 1), FILE_START);
    EXPECT_EQ(fileGrid->GetCellValue(0, 4), "700");
    EXPECT_TRUE(fileGrid->GetCellValue(1, 0).empty());
    EXPECT_EQ(fileGrid->GetCellValue(1, 1), "-- ::");
    EXPECT_EQ(fileGrid->GetCellValue(2, 0), "X.TXT");
    EXPECT_EQ(fileGrid->GetCellValue(2, 1), "24-01- ::");

    // A row whose stamps make no time cannot be imported in part or whole.
    ClickCell(fileGrid, 2, 1);
    EXPECT_EQ(importFileText->GetValue(), "X.TXT");
    Click(importButton);
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_BAD_PARAMETER));
}
} // namespace
