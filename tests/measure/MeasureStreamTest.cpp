/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasureStreamTest.cpp
// Purpose:     A save while the logger streams: every record of the stream lands in
//              the table in order, the dialogs' time included
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/grid.h>
#include <wx/timer.h>

#include "text/SafeFile.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "tests/measure/RecordText.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

/// The logger streams; a save keeps its dialogs open meanwhile. Every record, those
/// that arrived meanwhile included, must land in the table in order.
class MeasureStream : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// Connects to a simulated logger streaming every periodSeconds and waits for
    /// the first ten records.
    void Connect(const char* periodSeconds)
    {
        // The first record waits, so that nothing stands in front of the probe's "OK".
        ASSERT_TRUE(LoggerSession({"--period", periodSeconds, "--first-record", "3"}));
        ASSERT_TRUE(PumpUntil([] { return measurementCount >= 10; }, 5000ms));
    }

    /// Saves with the folder chooser and the file dialog open for the given times.
    std::string Save(const char* name, std::chrono::milliseconds dirOpen, std::chrono::milliseconds fileOpen)
    {
        m_boxes.Push({wxID_OK, {}, {}, dirOpen, {}});
        m_boxes.Push({wxID_OK, wxString(m_dir.Path()), name, fileOpen, {}});
        ClickTool(1003);
        return ReadFile(m_dir.File(name));
    }

    /// The logger's record numbers of a saved file, line by line. The first record may
    /// have lost its head to the end of the connection's conversation: a first line
    /// without "N:" is left out.
    static std::vector<long> Numbers(const std::string& text)
    {
        std::vector<long> numbers;
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        {
            if (at > 0 || text.compare(0, 2, "N:") == 0)
                numbers.push_back(RecordNumberAt(text, at));
            if (text.find('\n', at) == std::string::npos)
                break;
        }
        return numbers;
    }
};

TEST_F(MeasureStream, SaveWhileStreamingLosesNoRecord)
{
    Connect("0.05");
    const std::string saved = Save("zapis.txt", 1000ms, 0ms);
    EXPECT_GE(std::count(saved.begin(), saved.end(), '\n'), 10);

    // The poll may rest between records; the records that follow show the stream goes on.
    const int target = measurementCount + 30;
    ASSERT_TRUE(PumpUntil([&] { return measurementCount >= target; }, 10000ms));
    // Rows carry the logger's own consecutive numbers: none missing, none twice. The
    // first record may have lost its head to the end of the connection's conversation.
    const int top = measurementGrid->GetCellValue(0, 0).empty() ? 1 : 0;
    long first = 0;
    ASSERT_TRUE(measurementGrid->GetCellValue(top, 0).Mid(2).ToLong(&first))
        << measurementGrid->GetCellValue(0, 0) << " / " << measurementGrid->GetCellValue(1, 0);
    for (int row = top + 1; row < measurementCount; ++row)
    {
        long n = 0;
        ASSERT_TRUE(measurementGrid->GetCellValue(row, 0).Mid(2).ToLong(&n)) << row;
        EXPECT_EQ(n, first + row - top) << "row " << row;
        EXPECT_TRUE(measurementGrid->GetCellValue(row, 9).EndsWith("C")) << row;
    }
}

TEST_F(MeasureStream, AConversationGetsItsReplyWhileTheSaveDialogIsOpen)
{
    Connect("0.05");
    serviceLine[0] = 0;
    ASSERT_TRUE(SendCommandAs(LINK_SERVICE, "+++"));
    m_boxes.Push({wxID_CANCEL, {}, {}, 3000ms, {}}); // the folder chooser, open far longer than the watchdog waits
    ClickTool(1003);

    ASSERT_EQ(m_boxes.Dialogs().size(), 1u) << "no \"no response\" box";
    EXPECT_EQ(CurrentLinkState(), LINK_SERVICE);
    EXPECT_TRUE(portOpen.load());
    EXPECT_NE(serviceLine[0], 0) << "the reply line was taken while the dialog was open";
    EXPECT_FALSE(replyTimer->IsRunning());
}

TEST_F(MeasureStream, DialogsLeftOpenHalfAMinuteWhileTheLineIsFullLoseNothing)
{
    // 115200 bit/s carries about 100 records a second.
    Connect("0.01");
    const int before = measurementCount;
    const std::string first = Save("pierwszy.txt", 15000ms, 15000ms);
    const std::vector<long> firstNumbers = Numbers(first);
    ASSERT_GE(firstNumbers.size() + 1, static_cast<std::size_t>(before)) << "the text is taken at the click";
    EXPECT_LT(firstNumbers.size(), static_cast<std::size_t>(before) + 50);
    // The stream went on while the dialogs were open.
    EXPECT_GT(measurementCount, before + 1000);

    const std::string second = Save("drugi.txt", 0ms, 0ms);
    const std::vector<long> numbers = Numbers(second);
    ASSERT_GT(numbers.size(), firstNumbers.size() + 1000);
    EXPECT_EQ(second.compare(0, first.size(), first), 0) << "the first save is the start of the second";
    for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "line " << i << ": every record once, in order";
}
TEST_F(MeasureStream, LoadCancelledOrFailedKeepsTheLinkAndOnlyARealLoadStopsIt)
{
    Connect("0.1");
    const auto recordsStillCome = [] {
        const int count = measurementCount;
        return PumpUntil([count] { return measurementCount > count + 1; }, 5000ms);
    };
    // Yes to the question, then the file dialog cancelled.
    m_boxes.PushId(wxID_YES);
    m_boxes.PushId(wxID_CANCEL);
    ClickTool(1004);
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_TRUE(recordsStillCome());

    // Yes, then a file that cannot be read.
    m_boxes.Clear();
    m_boxes.PushId(wxID_YES);
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "brak.txt", {}, {}});
    ClickTool(1004);
    ASSERT_EQ(m_boxes.Dialogs().size(), 3u);
    EXPECT_EQ(m_boxes.Dialogs()[2].message, wxString::FromUTF8("Błąd otwarcia pliku"));
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_TRUE(recordsStillCome());

    // A file that is read: the link stops now, and the table is the file's.
    ASSERT_TRUE(WriteFileReplacing(m_dir.File("jeden.txt"), "N:7;Time:1;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n"));
    m_boxes.Clear();
    m_boxes.PushId(wxID_YES);
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "jeden.txt", {}, {}});
    ClickTool(1004);
    EXPECT_EQ(CurrentLinkState(), LINK_NONE);
    EXPECT_FALSE(ObslugaUART().LinkUp());
    EXPECT_EQ(measurementCount, 1);
    EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:7");
    PumpFor(500ms);
    EXPECT_EQ(measurementCount, 1) << "no record after the load";
}
} // namespace
