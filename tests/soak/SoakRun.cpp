/////////////////////////////////////////////////////////////////////////////
// Name:        tests/soak/SoakRun.cpp
// Purpose:     A soak run: the program against a logger streaming at 9,600 bit/s,
//              driven through its events by random user actions at a human pace.
//              At the end every record the logger streamed must have been stored
//              once and in order, and every conversation must have ended properly.
//              TERMOWID_SOAK_MINUTES (default 1) and TERMOWID_SOAK_SEED (default:
//              from the clock; printed) set the run.
/////////////////////////////////////////////////////////////////////////////
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "gui/GUIFrame.h"
#include "import/ZakladkaImportu.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;
using Fields = std::vector<std::string>;

std::vector<Fields> g_stored;

void LogStored(const std::array<std::string_view, 10>& fields)
{
    g_stored.emplace_back(fields.begin(), fields.end());
}

long EnvLong(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

/// What the simulator's transcript says about the run.
struct TranscriptFacts
{
    std::vector<Fields> streamed; ///< records of the stream (not of a card transfer), in order
    int conversations = 0;
    int cut = 0;   ///< conversations that a new command began before their end, or never ended
    int drops = 0; ///< conversations that ended with the port closed
};

bool HasLine(const std::string& text, const char* line)
{
    const std::string needle = line;
    return text.compare(0, needle.size(), needle) == 0 || text.find("\r" + needle) != std::string::npos ||
           text.find("\n" + needle) != std::string::npos;
}

TranscriptFacts ReadTranscript(const std::string& transcript)
{
    TranscriptFacts facts;
    enum class Open
    {
        None,
        Escape,
        File
    } open = Open::None;
    bool leaving = false;      // "ATO" went out: the escape ends with its "OK"
    bool transfer = false;     // records of a card file are coming
    bool tailPending = false;  // a stream record was half sent when the transfer began
    std::string reply;         // what the logger sent since the last command
    std::string stream;        // what it sent as its stream
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("-- port closed") != std::string::npos)
        {
            if (open != Open::None)
                ++facts.drops;
            open = Open::None;
            transfer = false;
            stream += "\r\n"; // a record cut by the close is no record
            continue;
        }
        const bool rx = line.find(" RX \"") != std::string::npos;
        const bool tx = line.find(" TX \"") != std::string::npos;
        if (!rx && !tx)
            continue;
        const std::string bytes = QuotedBytes(line);
        if (rx)
        {
            const bool escape = bytes == "+++";
            const bool list = bytes.rfind("PLIK_LIST", 0) == 0;
            const bool retry = bytes.rfind("PLIK_RETRY", 0) == 0;
            if (escape || list || retry)
            {
                if (open != Open::None)
                    ++facts.cut;
                ++facts.conversations;
                open = escape ? Open::Escape : Open::File;
                leaving = false;
                if (retry)
                {
                    transfer = true;
                    tailPending = !stream.empty() && stream.back() != '\n' && stream.back() != '\r';
                }
            }
            else if (bytes == "ATO\r" && open == Open::Escape)
                leaving = true;
            reply.clear();
            continue;
        }
        if (!transfer)
            stream += bytes;
        else if (tailPending)
        {
            // The stream keeps the half-sent record's tail; the file's records are left out.
            const size_t end = bytes.find('\n');
            stream += bytes.substr(0, end == std::string::npos ? bytes.size() : end + 1);
            tailPending = end == std::string::npos;
        }
        reply += bytes;
        if ((open == Open::Escape && leaving) || open == Open::File)
        {
            if (HasLine(reply, "OK\r"))
            {
                open = Open::None;
                transfer = false;
            }
        }
    }
    if (open != Open::None)
        ++facts.cut;
    facts.streamed = RecordsIn(stream);
    return facts;
}

/// The chart page's mark controls, which only the frame's own code reaches.
struct MarkControls : TRM4810Frame
{
    static wxButton* Mark(TRM4810Frame* frame) { return frame->*(&MarkControls::markButton); }
    static wxButton* Unmark(TRM4810Frame* frame) { return frame->*(&MarkControls::unmarkButton); }
    static wxTextCtrl* Number(TRM4810Frame* frame) { return frame->*(&MarkControls::markNumberText); }
};

class Soak : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void TearDown() override
    {
        measurementStoreHook = nullptr;
        FrameTest::TearDown();
    }

    /// One random user action; returns its name.
    const char* Act(std::mt19937& random)
    {
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto held = [&pick] { return std::chrono::milliseconds(pick(200, 1500)); };
        m_boxes.DropAnswers();
        if (linkState == LINK_NONE || linkState == LINK_LOST)
        {
            ClickTool(ID_TOOL_CONNECT);
            return "connect";
        }
        switch (pick(0, 13))
        {
        case 0:
            ClickTool(ID_TOOL_REFRESH);
            return "refresh";
        case 1:
            ClickTool(ID_TOOL_START_STOP);
            return "start/stop";
        case 2:
            Click(startStopEnabledCheck);
            return "button active";
        case 3:
            Click(rtcAcceptButton);
            return "clock";
        case 4:
            hoursText->ChangeValue("0");
            minutesText->ChangeValue("0");
            secondsText->ChangeValue(std::to_string(pick(1, 2)));
            Click(periodAcceptButton);
            return "period";
        case 5:
            ClickTab(pick(0, 3));
            return "page";
        case 6:
            m_boxes.Push({wxID_OK, {}, {}, held(), {}});
            m_boxes.Push({wxID_CANCEL, {}, {}, held(), {}});
            ClickTool(ID_TOOL_SAVE);
            return "save cancelled";
        case 7:
            for (bool active : {false, true})
            {
                wxActivateEvent event(wxEVT_ACTIVATE, active, m_frame->GetId());
                event.SetEventObject(m_frame);
                m_frame->ProcessWindowEvent(event);
                PumpFor(std::chrono::milliseconds(pick(0, 300)));
            }
            return "window switch";
        case 8:
            ClickTab(3);
            Click(refreshFilesButton);
            return "card list";
        case 9:
        {
            ClickTab(3);
            if (fileCount == 0)
                return "import (no list)";
            ClickCell(fileGrid, pick(0, fileCount - 1), 1);
            // A part of the file: from some minutes after its start to some minutes later.
            const std::string start(importStartText->GetValue().utf8_str());
            if (start.size() == 17)
            {
                const int from = pick(0, 10);
                char text[8];
                std::snprintf(text, sizeof text, "%02d:00", from);
                importStartText->ChangeValue(start.substr(0, 12) + text);
                std::snprintf(text, sizeof text, "%02d:00", from + pick(0, 15));
                importEndText->ChangeValue(start.substr(0, 12) + text);
            }
            Click(importButton);
            return "import";
        }
        case 10:
            ClickTab(0);
            MarkControls::Number(m_frame)->ChangeValue(std::to_string(pick(1, std::max(1, measurementCount))));
            Click(pick(0, 1) ? MarkControls::Mark(m_frame) : MarkControls::Unmark(m_frame));
            return "mark";
        case 11:
            m_boxes.Push({wxID_OK, {}, {}, held(), {}});
            m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "soak.txt", held(), {}});
            ClickTool(ID_TOOL_SAVE);
            return "save";
        case 12:
            m_boxes.Push({wxID_OK, {}, {}, held(), {}});
            ClickTool(ID_TOOL_ABOUT);
            return "about";
        default:
            PumpFor(held());
            return "look";
        }
    }
};

TEST_F(Soak, EveryStreamedRecordStoredOnceInOrderAndEveryConversationEnded)
{
    const long minutes = EnvLong("TERMOWID_SOAK_MINUTES", 1);
    const unsigned seed =
        static_cast<unsigned>(EnvLong("TERMOWID_SOAK_SEED", static_cast<long>(std::random_device()() % 1000000)));
    std::printf("soak_seed: %u\nsoak_minutes: %ld\n", seed, minutes);
    std::fflush(stdout);
    std::mt19937 random(seed);

    g_stored.clear();
    measurementStoreHook = LogStored;
    // Records on the logger's own schedule, so that commands meet them half sent; every
    // fifth write refused; card files of 40 records a minute apart.
    ASSERT_TRUE(LoggerSession(SessionOptions({"--free-run", "--period", "1", "--refuse-writes-every", "5",
                                              "--files", "3", "--records", "40", "--file-period", "60", "--seed",
                                              std::to_string(seed % 1000 + 1)})
                                  .Rate(3)));

    int actions = 0, duringConversations = 0;
    std::map<std::string, int> kinds;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    while (std::chrono::steady_clock::now() < end)
    {
        const bool busy = !ConversationIdle();
        ++kinds[Act(random)];
        ++actions;
        duringConversations += busy ? 1 : 0;
        // Now and then a second action follows at once, while the first one's conversation runs.
        const bool quick = std::uniform_int_distribution<int>(0, 2)(random) == 0;
        PumpFor(std::chrono::milliseconds(std::uniform_int_distribution<int>(quick ? 0 : 100, quick ? 150 : 1200)(random)));
    }
    m_boxes.DropAnswers();
    ASSERT_TRUE(WaitQuiet(60s)) << "a conversation never ended";
    // What the logger had sent by now is stored within a few records' time.
    const TranscriptFacts facts = ReadTranscript(Logger().Transcript());
    PumpFor(1500ms);
    measurementStoreHook = nullptr;

    std::map<Fields, int> streamedOnce;
    for (const Fields& record : facts.streamed)
        ++streamedOnce[record];
    std::vector<Fields> stored; // the stored records that the stream brought, in order
    for (const Fields& record : g_stored)
        if (streamedOnce.count(record))
            stored.push_back(record);
    std::map<Fields, int> storedCount;
    for (const Fields& record : stored)
        ++storedCount[record];
    int lost = 0, repeated = 0;
    for (const auto& [record, count] : streamedOnce)
    {
        const int times = storedCount.count(record) ? storedCount[record] : 0;
        lost += times == 0 ? count : 0;
        repeated += times > count ? times - count : 0;
    }
    // In order: the stored ones are the streamed ones less the lost, in the same order.
    std::vector<Fields> expected;
    for (const Fields& record : facts.streamed)
        if (storedCount.count(record))
            expected.push_back(record);
    const bool inOrder = repeated == 0 && stored == expected;
    int noResponse = 0;
    for (const wxString& message : m_boxes.Messages())
        noResponse += message == Message(MSG_NO_RESPONSE) ? 1 : 0;

    std::printf("soak_records_streamed: %zu\n", facts.streamed.size());
    std::printf("soak_records_lost: %d\n", lost);
    std::printf("soak_records_repeated: %d\n", repeated);
    std::printf("soak_records_in_order: %s\n", inOrder ? "yes" : "no");
    std::printf("soak_conversations: %d\n", facts.conversations);
    std::printf("soak_conversations_cut: %d\n", facts.cut);
    std::printf("soak_links_dropped: %d (no-response boxes: %d)\n", facts.drops, noResponse);
    std::printf("soak_actions: %d\n", actions);
    std::printf("soak_actions_during_conversations: %d\n", duringConversations);
    for (const auto& [kind, count] : kinds)
        std::printf("  %s: %d\n", kind.c_str(), count);
    std::fflush(stdout);

    EXPECT_EQ(lost, 0) << Logger().Transcript();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(facts.cut, 0) << Logger().Transcript();
    EXPECT_GT(duringConversations, 0);
    EXPECT_GT(facts.streamed.size(), 0u);
}
} // namespace
