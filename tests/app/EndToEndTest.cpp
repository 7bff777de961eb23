/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/EndToEndTest.cpp
// Purpose:     One whole user session against the logger simulator, through the
//              events a user causes: search, stream, chart, mark, the control page,
//              an unplugged logger, the card import, save, load and close
/////////////////////////////////////////////////////////////////////////////

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartScale.h"
#include "charts/Wykresy.h"
#include "import/ZakladkaImportu.h"
#include "link/CComm.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "link/ReceiveBuffers.h"
#include "measure/RecordParser.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

/// The logger: a record a second, the first one after the probe; two card files of
/// seven measurements 20 minutes apart, the second from 07:00:00 to 09:00:00.
const Strings LOGGER = {"--period", "1", "--first-record", "3", "--clock", "2024-01-05 13:30:00",
                        "--files", "2", "--records", "7", "--file-period", "1200"};

/// The measurement text file of the first `rows` records: fields ended by ";", CR LF.
std::string FileText(const std::vector<Strings>& records, size_t rows)
{
    std::string text;
    for (size_t r = 0; r < rows && r < records.size(); ++r)
    {
        for (const std::string& field : records[r])
            text += field + ";";
        text += "\r\n";
    }
    return text;
}

/// Named for a conversation so that it runs under ThreadSanitizer too.
class SessionConversation : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    static bool Idle() { return CurrentLinkState() == LINK_ONLINE && !ConversationRuns(); }

    /// Waits for the next record. Conversations start right after one, so that no
    /// record is on the wire when the logger switches to command mode: the escape
    /// empties the receive buffer, and a record half received there would be lost.
    static bool NextRecord()
    {
        const int before = measurementCount;
        return PumpUntil([before] { return measurementCount > before; }, 20000ms);
    }

    /// Starts a conversation between two records and waits until it is over.
    void Converse(const std::function<void()>& start)
    {
        ASSERT_TRUE(NextRecord()) << "the logger stopped streaming";
        start();
        ASSERT_TRUE(WaitQuiet(30000ms)) << Logger().Transcript();
    }

    /// The receive buffer holds a whole record, its line end included.
    static bool WholeRecordWaits()
    {
        std::string received;
        {
            std::lock_guard<std::mutex> lock(receiverMutex);
            received.assign(rxRead, rxWrite.load());
        }
        const RecordScan scan = ScanMeasurementRecord(received.data(), received.size());
        return scan.complete && received.size() >= 2 && received.compare(received.size() - 2, 2, "\r\n") == 0;
    }

    /// Starts a conversation while a record waits unread in the receive buffer, as when
    /// the program was busy when it came: the record must be stored, not emptied out
    /// with the buffer for the conversation's reply.
    static void StartWithARecordWaiting(const std::function<void()>& start)
    {
        ASSERT_TRUE(NextRecord());
        // The next record comes a second after the last; nothing reads it meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!WholeRecordWaits() && std::chrono::steady_clock::now() < deadline)
            wxMilliSleep(5);
        ASSERT_TRUE(WholeRecordWaits()) << "no record came";
        const int before = measurementCount;
        start();
        EXPECT_EQ(measurementCount, before + 1) << "the record that waited";
    }

    /// The chart as the program draws it now, at the size of the chart panel.
    static wxImage DrawnChart()
    {
        const wxSize size = chartPanel->GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        Wykresy().DrawChart(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    /// Pixels of a colour in one pixel column of a picture.
    static int PixelsInColumn(const wxImage& image, int x, const wxColour& colour)
    {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
        return count;
    }

    /// Brings the chart page to the front and waits until the panel has been painted
    /// with at least `rows` rows.
    static bool ShowChart(int rows)
    {
        rowCount = -1;
        notebook->SetSelection(1);
        return PumpUntil([rows] { return rowCount >= rows; }, 10000ms);
    }
};

TEST_F(SessionConversation, FromSearchToCloseNothingIsLost)
{
    // --- start: a new user, no settings file; nothing runs until asked.
    m_logger = std::make_unique<SimulatorProcess>(m_dir.Path(), 1, LOGGER);
    MakeFrame();
    EXPECT_FALSE(ObslugaUART().LinkUp());
    EXPECT_FALSE(portOpen.load());
    EXPECT_EQ(CurrentLinkState(), LINK_NONE);

    // --- search: the logger is found on COM1 at 115200 and the control page filled.
    ClickTool(1000);
    ASSERT_TRUE(WaitConnected(60000ms)) << Logger().Transcript();
    notebook->SetSelection(2);
    EXPECT_EQ(portText->GetValue(), "1");
    EXPECT_EQ(baudText->GetValue(), "115200");
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    EXPECT_EQ(versionText->GetValue(), "2.06");
    EXPECT_TRUE(startCheck->IsEnabled());
    EXPECT_FALSE(startCheck->GetValue());
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;

    // --- stream for a while.
    notebook->SetSelection(0);
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 5; }, 30000ms)) << Logger().Transcript();

    // --- the chart, with the first thermometer's line switched on.
    ClickTool(1006);
    EXPECT_EQ(sensorMask, 1u);
    ASSERT_TRUE(ShowChart(5)) << "chart never painted";
    EXPECT_NE(tMin, NO_VALUE);
    EXPECT_TRUE(chartTimer->IsRunning());
    const int markedRow = 2;
    {
        const wxImage chart = DrawnChart();
        ASSERT_GT(stepN, 0);
        EXPECT_GT(PixelsInColumn(chart, ChartPointX(markedRow, stepN), SERIES_COLOURS[0]), 0)
            << "the line passes the third reading";
    }

    // --- mark that reading: a click on its cell in the table.
    notebook->SetSelection(0);
    EXPECT_TRUE(PumpUntil([] { return !chartTimer->IsRunning(); }, 3000ms)) << "hidden chart still redrawn";
    ClickCell(measurementGrid, markedRow, 2);
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(markedRow, 2), *wxRED);
    ASSERT_TRUE(ShowChart(5));
    {
        const wxImage chart = DrawnChart();
        EXPECT_EQ(PixelsInColumn(chart, ChartPointX(markedRow, stepN), SERIES_COLOURS[0]), 0)
            << "the marked reading is left out of the line";
        EXPECT_GT(PixelsInColumn(chart, ChartPointX(markedRow + 2, stepN), SERIES_COLOURS[0]), 0)
            << "the line goes on after it";
    }
    chartPanel->Refresh();

    // --- the control page: the clock, the period, then a measurement cycle.
    notebook->SetSelection(2);
    m_boxes.Clear();
    size_t seen = Received().size();
    Converse([] { Click(rtcAcceptButton); });
    Strings sent = Received();
    ASSERT_EQ(sent.size(), seen + 4) << Logger().Transcript();
    EXPECT_EQ(sent[seen + 1].rfind("AT$S230=", 0), 0u) << sent[seen + 1];
    EXPECT_EQ(sent[seen + 2].rfind("AT$S231=", 0), 0u) << sent[seen + 2];
    seen = sent.size();

    hoursText->ChangeValue("0");
    minutesText->ChangeValue("0");
    secondsText->ChangeValue("1");
    Converse([] { Click(periodAcceptButton); });
    sent = Received();
    EXPECT_EQ(Strings(sent.begin() + static_cast<long>(seen), sent.end()),
              (Strings{"+++", "ATS501=00:00:01\r", "ATO\r"}));
    seen = sent.size();

    Converse([] { ClickTool(1002); });
    EXPECT_TRUE(startCheck->GetValue());
    sent = Received();
    EXPECT_EQ(Strings(sent.begin() + static_cast<long>(seen), sent.end()),
              (Strings{"+++", "ATS500= 1=1 2=0 3=0 4=1 5=0 6=0 7=0\r", "ATO\r"}));
    EXPECT_FALSE(periodAcceptButton->IsEnabled()) << "no period change during a cycle";
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>(3, Message(MSG_SETTINGS_CHANGED)));

    // A refresh clicked while a record waits unread in the receive buffer (the program
    // was busy when it came): the record is stored, not emptied out with the buffer.
    StartWithARecordWaiting([] { ClickTool(1001); });
    ASSERT_TRUE(PumpUntil(Idle, 30000ms)) << Logger().Transcript();

    // --- the logger is unplugged while it streams. Every record it had sent is in
    // the table, in order.
    ASSERT_TRUE(NextRecord());
    m_boxes.Clear();
    m_logger.reset();
    const std::string firstTranscript = ReadFile(m_dir.File("sim-com1.log"));
    const std::vector<Strings> firstRecords = RecordsIn(TranscriptBytes(firstTranscript, "TX"));
    // The program notices the loss and stores what had come before it.
    EXPECT_TRUE(PumpUntil([&]
                          { return CurrentLinkState() == LINK_LOST && measurementCount >= static_cast<int>(firstRecords.size()); },
                          10000ms));
    const int rowsBeforeUnplug = measurementCount;
    ASSERT_GE(rowsBeforeUnplug, 8);
    EXPECT_EQ(TableRows(), firstRecords);

    // The loss is noticed at once, without a box: the port is closed and the program
    // tries the same port again by itself, saying so in the status bar.
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_FALSE(receiverRunning.load());
    EXPECT_FALSE(ObslugaUART().LinkUp());
    EXPECT_EQ(portHandle, -1);
    EXPECT_TRUE(StatusBar(m_frame)->GetStatusText(STATUS_LINK).StartsWith(wxString::FromUTF8("ponowne łączenie…")))
        << StatusBar(m_frame)->GetStatusText(STATUS_LINK);
    // Turned off, the tries end; a refresh with no link does nothing.
    Click(ReconnectCheck(m_frame));
    EXPECT_EQ(StatusBar(m_frame)->GetStatusText(STATUS_LINK), wxString::FromUTF8("połączenie utracone"));
    ClickTool(1001);
    PumpFor(500ms);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    EXPECT_FALSE(startCheck->IsEnabled());

    // The program stays usable: the table, its mark and the chart are still there.
    EXPECT_EQ(measurementCount, rowsBeforeUnplug);
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(markedRow, 2), *wxRED);
    ASSERT_TRUE(ShowChart(rowsBeforeUnplug));
    ClickTool(1007);
    EXPECT_EQ(sensorMask, 3u);

    // --- plugged in again: tool 1000 finds it and the stream goes on below the rows.
    m_logger = std::make_unique<SimulatorProcess>(m_dir.Path(), 1, LOGGER);
    m_boxes.Clear();
    ClickTool(1000);
    ASSERT_TRUE(WaitConnected(60000ms)) << Logger().Transcript();
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    ASSERT_TRUE(PumpUntil([&] { return measurementCount >= rowsBeforeUnplug + 2; }, 30000ms));
    EXPECT_TRUE(m_boxes.Dialogs().empty());

    // --- the card: the page check enables its buttons, the list shows both files.
    ClickTab(3);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    ASSERT_TRUE(refreshFilesButton->IsEnabled());
    ASSERT_TRUE(importButton->IsEnabled());
    // Again with a record waiting unread: it is stored before the list's command.
    StartWithARecordWaiting([] { Click(refreshFilesButton); });
    ASSERT_TRUE(PumpUntil(Idle, 30000ms)) << Logger().Transcript();
    ASSERT_EQ(fileCount, 2);
    EXPECT_EQ(fileGrid->GetCellValue(1, 0), "P0000002.TXT");

    // Part of the second file: from 07:30 to 08:10, its measurements 2 to 5.
    ClickCell(fileGrid, 1, 0);
    EXPECT_EQ(importFileText->GetValue(), "P0000002.TXT");
    EXPECT_EQ(importStartText->GetValue(), "24-01-05 07:00:00");
    EXPECT_EQ(importEndText->GetValue(), "24-01-05 09:00:00");
    importStartText->ChangeValue("24-01-05 07:30:00");
    importEndText->ChangeValue("24-01-05 08:10:00");
    Converse([] { Click(importButton); });
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    ASSERT_EQ(measurementCount, 4) << "the import replaces the table";
    EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:2");
    EXPECT_EQ(measurementGrid->GetCellValue(0, 1), "Time:07:20:00");
    EXPECT_EQ(measurementGrid->GetCellValue(3, 0), "N:5");
    // The stream goes on below the imported rows.
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 6; }, 30000ms));

    // --- save the table.
    const std::string folder = m_dir.File("dane");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    m_boxes.Clear();
    m_boxes.Push({wxID_OK, {}, {}, {}, {}}); // the folder chooser
    m_boxes.Push({wxID_OK, wxString(folder), "sesja.txt", {}, {}});
    const int savedRows = measurementCount;
    ClickTool(1003);
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u) << m_boxes.Dialogs().back().message;
    std::vector<Strings> importedAndLive;
    // The simulator writes its transcript after it sent the bytes.
    PumpUntil(
        [&]
        {
            importedAndLive = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX", "PLIK_RETRY"));
            return importedAndLive.size() >= static_cast<size_t>(savedRows);
        },
        5000ms);
    ASSERT_GE(importedAndLive.size(), static_cast<size_t>(savedRows));
    const std::string saved = ReadFile(folder + "/sesja.txt");
    EXPECT_EQ(saved, FileText(importedAndLive, static_cast<size_t>(savedRows)));
    EXPECT_EQ(saved.rfind("N:2;Time:07:20:00;T1=", 0), 0u);

    // --- load it back: the program asks first, as the link has to stop.
    const std::vector<Strings> savedTable(importedAndLive.begin(), importedAndLive.begin() + savedRows);
    m_boxes.Clear();
    m_boxes.PushId(wxID_YES);
    m_boxes.Push({wxID_OK, wxString(folder), "sesja.txt", {}, {}});
    ClickTool(1004);
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(m_boxes.Dialogs()[0].caption, "Pytanie");
    EXPECT_EQ(m_boxes.Dialogs()[1].kind, "file");
    EXPECT_EQ(CurrentLinkState(), LINK_NONE);
    EXPECT_FALSE(portOpen.load());
    EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, 5000ms));
    PumpFor(1500ms); // no record arrives any more
    EXPECT_EQ(TableRows(), savedTable);

    // --- close: the settings hold the port, the rate and the folder of the file.
    m_boxes.Clear();
    m_frame->Close();
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 10000ms));
    m_frame = nullptr;
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    EXPECT_EQ(ReadFile(m_dir.File("ustawienia.ini")), ">com 1\n>baud 7\n>path " + folder + "\n\n");
}
} // namespace
