/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/LinkConversationTest.cpp
// Purpose:     The link as the one owner of its state: what its observer hears, and
//              when, from a search, a reconnection's try, a hung-up line, a
//              conversation's begin and end, and the link's drop
/////////////////////////////////////////////////////////////////////////////

#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "link/ReceiveBuffers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

/// One thing the observer heard, with the link's state at that moment.
struct Heard
{
    std::string what;
    uint8_t state = 0;
    LinkLossReport loss;
    ConversationEnd end = ConversationEnd::Done;
    unsigned code = 0;
};

/// Takes the frame's place: records, and passes nothing on (no connect conversation, no
/// box, no page cleared).
class RecordingObserver : public LinkObserver
{
public:
    void Opened() override { Add("opened"); }
    void Lost(const LinkLossReport& loss) override { Add("lost").loss = loss; }
    void ConversationEnded(ConversationEnd reason) override { Add("ended").end = reason; }
    void Message(unsigned code) override { Add("message").code = code; }

    std::vector<Heard> heard;

    std::vector<std::string> What() const
    {
        std::vector<std::string> names;
        for (const Heard& h : heard)
            names.push_back(h.what);
        return names;
    }
    const Heard* Find(const std::string& what) const
    {
        for (const Heard& h : heard)
            if (h.what == what)
                return &h;
        return nullptr;
    }

private:
    Heard& Add(const char* what)
    {
        heard.push_back(Heard());
        heard.back().what = what;
        heard.back().state = CurrentLinkState();
        return heard.back();
    }
};

class LinkOwner : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void TearDown() override
    {
        if (CurrentLinkObserver() == &m_observer)
            SetLinkObserver(m_frameObserver);
        FrameTest::TearDown();
    }

    /// The frame made, and this test's observer in its place.
    void Observe()
    {
        MakeFrame();
        m_frameObserver = CurrentLinkObserver();
        ASSERT_NE(m_frameObserver, nullptr) << "the frame sets the link's observer";
        SetLinkObserver(&m_observer);
    }

    /// On line on COM1 at 115200 b/s, as a search leaves the link.
    bool OnLine()
    {
        portNumber = 1;
        baudIndex = 7;
        if (!ObslugaUART().StartLink(1, 115200, nullptr))
            return false;
        return PumpUntil([] { return CurrentLinkState() == LINK_ONLINE && portOpen.load(); }, 5000ms);
    }

    bool WaitHeard(const std::string& what, std::chrono::milliseconds timeout = 5000ms)
    {
        return PumpUntil([this, what] { return m_observer.Find(what) != nullptr; }, timeout);
    }

    RecordingObserver m_observer;
    LinkObserver* m_frameObserver = nullptr;
};

TEST_F(LinkOwner, SearchAndReconnectionShareTheConnectStepAndLeaveTheConversationToTheObserver)
{
    struct Case
    {
        const char* name;
        bool deviceThere;
        bool bySearch;
    };
    const Case cases[] = {
        {"search finds the logger", true, true},
        {"reconnection's try on the logger", true, false},
        {"reconnection's try on a port without a device", false, false},
    };
    Observe();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_observer.heard.clear();
        std::unique_ptr<SilentPort> com1;
        if (c.deviceThere)
            com1 = std::make_unique<SilentPort>(m_dir.Path(), 1, true);
        if (c.bySearch)
        {
            portNumber = 1;
            baudIndex = 7;
            ClickTool(ID_TOOL_CONNECT);
        }
        else
        {
            ASSERT_TRUE(ReconnectTry(1, 7));
        }
        ASSERT_TRUE(PumpUntil([this] { return m_observer.Find("opened") || m_observer.Find("lost"); }, 8000ms));
        if (c.deviceThere)
        {
            const Heard* opened = m_observer.Find("opened");
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->state, LINK_ONLINE);
            EXPECT_TRUE(ObslugaUART().LinkUp());
            EXPECT_EQ(portNumber, 1);
            EXPECT_EQ(baudIndex, 7);
            // The link itself starts no conversation: it stays on line, and the logger got
            // nothing but the search's probes.
            const size_t probesBefore = com1->Probes().size();
            PumpFor(300ms);
            EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
            EXPECT_EQ(com1->Probes().size(), probesBefore);
            EXPECT_EQ(com1->Received(), std::string(3 * probesBefore, '+'));
            EXPECT_FALSE(ConversationRuns());
        }
        else
        {
            const Heard* lost = m_observer.Find("lost");
            ASSERT_NE(lost, nullptr);
            EXPECT_EQ(lost->loss.reason, LinkLoss::PortWontOpen);
            EXPECT_EQ(lost->loss.port, 1);
            EXPECT_EQ(lost->loss.baudIndex, 7);
            EXPECT_EQ(lost->state, LINK_LOST) << "dropped before the observer hears of it";
            EXPECT_EQ(receiveThread, nullptr);
        }
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        ObslugaUART().DropLink(LINK_NONE);
    }
}

TEST_F(LinkOwner, HungUpLineIsDroppedFirstAndReportedWithWhatTheLinkWas)
{
    SilentPort com1(m_dir.Path(), 1);
    Observe();
    ASSERT_TRUE(OnLine());
    // The link's drop leaves the page to the frame: a page nobody is told about keeps it.
    deviceNumberText->ChangeValue("LKT4-0042");
    m_observer.heard.clear();
    com1.HangUp();
    ASSERT_TRUE(WaitHeard("lost"));
    const std::vector<std::string> expected = {"ended", "lost"};
    EXPECT_EQ(m_observer.What(), expected);
    const Heard& ended = m_observer.heard[0];
    EXPECT_EQ(ended.end, ConversationEnd::LinkDropped);
    EXPECT_EQ(ended.state, LINK_LOST);
    const Heard& lost = m_observer.heard[1];
    EXPECT_EQ(lost.loss.reason, LinkLoss::LineHungUp);
    EXPECT_EQ(lost.loss.stateBefore, LINK_ONLINE);
    EXPECT_EQ(lost.loss.port, 1);
    EXPECT_EQ(lost.loss.baudIndex, 7);
    EXPECT_EQ(lost.state, LINK_LOST);
    EXPECT_EQ(portNumber, 1) << "a drop to LINK_LOST forgets the port";
    EXPECT_EQ(baudIndex, BAUD_INDEX_NONE);
    EXPECT_EQ(receiveThread, nullptr);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");

    // The frame, told, clears what showed the logger.
    SetLinkObserver(m_frameObserver);
    ObslugaUART().DropLink(LINK_NONE);
    EXPECT_TRUE(deviceNumberText->GetValue().empty());
}

TEST_F(LinkOwner, ConversationStateFollowsItsFirstSendAndItsEnd)
{
    SilentPort com1(m_dir.Path(), 1);
    Observe();
    ASSERT_TRUE(OnLine());
    for (const uint8_t state : {LINK_SERVICE, LINK_FILE})
    {
        SCOPED_TRACE(state == LINK_SERVICE ? "service" : "file");
        m_observer.heard.clear();
        const std::string command = state == LINK_SERVICE ? "+++" : "PLIK_LIST\r";
        ASSERT_TRUE(BeginConversation(state, command.data(), command.size()));
        EXPECT_EQ(CurrentLinkState(), state);
        ASSERT_TRUE(PumpUntil([&com1, &command] { return com1.Received().find(command) != std::string::npos; },
                              3000ms));
        EndConversation(ConversationEnd::Done);
        EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
        ASSERT_EQ(m_observer.heard.size(), 1u);
        EXPECT_EQ(m_observer.heard[0].what, "ended");
        EXPECT_EQ(m_observer.heard[0].end, ConversationEnd::Done);
        EXPECT_EQ(m_observer.heard[0].state, LINK_ONLINE);
    }

    // A script with steps left is a conversation under way until the link's drop ends it.
    commandSequence[0] = 0;
    commandSequence[1] = SEQUENCE_END;
    commandCursor = 0;
    EXPECT_TRUE(ConversationRuns());
    m_observer.heard.clear();
    ObslugaUART().DropLink(LINK_NONE);
    EXPECT_FALSE(ConversationRuns());
    ASSERT_EQ(m_observer.heard.size(), 1u);
    EXPECT_EQ(m_observer.heard[0].end, ConversationEnd::LinkDropped);
    EXPECT_EQ(m_observer.heard[0].state, LINK_NONE);

    // A first command that cannot go out leaves the state out of the conversation's: the
    // link is lost, and the user hears of it through the observer.
    m_observer.heard.clear();
    EXPECT_FALSE(BeginConversation(LINK_SERVICE, "+++", 3));
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    const std::vector<std::string> expected = {"ended", "message"};
    EXPECT_EQ(m_observer.What(), expected);
    EXPECT_EQ(m_observer.heard.back().code, static_cast<unsigned>(MSG_NO_RESPONSE));
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(LinkOwner, MessagesReachTheUserThroughTheObserver)
{
    struct Case
    {
        const char* name;
        bool ownObserver;
        bool frameObserver;
        size_t boxes;
    };
    const Case cases[] = {
        {"no observer: the box", false, false, 1},
        {"the frame's, no reconnection under way: the box", false, true, 1},
        {"a test's own: no box", true, false, 0},
    };
    Observe();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        m_observer.heard.clear();
        SetLinkObserver(c.ownObserver ? &m_observer : c.frameObserver ? m_frameObserver : nullptr);
        TellUser(MSG_NO_RESPONSE);
        ASSERT_EQ(m_boxes.Dialogs().size(), c.boxes);
        if (c.boxes)
            EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_NO_RESPONSE));
        EXPECT_EQ(m_observer.heard.size(), c.ownObserver ? 1u : 0u);
    }
}
} // namespace
