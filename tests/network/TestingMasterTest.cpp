// The testing-master link against a real master on loopback: hello and statuses out,
// keys and clicks in as messages posted to the program's own window.
#include "network/TestingMaster.h"

#include "LoopbackPeer.h"
#include "app/CommandLine.h"
#include "app/ProgramOptions.h"
#include "network/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Network::TestingMaster;
using WindowMessage = Platform::Message;
using TestPeers::Bytes;

// How long a poll waits for what the link must bring: generous, as only a failing test
// waits that long.
constexpr std::chrono::seconds kWait{60};

// Passing true makes PeekMessage take each message off the queue, which is what ends the loop. A
// second call straight after the first therefore gives only what was posted in between.
std::vector<WindowMessage> TakeQueue()
{
    std::vector<WindowMessage> messages;
    for (WindowMessage m; Platform::PeekMessage(m, true);) messages.push_back(m);
    return messages;
}

// A master listening on loopback and the link connected to it.
class MasterLink : public ::testing::Test {
protected:
    // Brings the pair up to the point where the hello has been read, so the next byte a test reads
    // from peer_ is the first byte of a status. A fatal ASSERT here makes gtest skip the test
    // body, so tests may use peer_ and link_ without checking them.
    void SetUp() override
    {
        // The queue, the recorded boxes and the keyboard state belong to the process, not to the
        // fixture. Without these resets an earlier test's Shift key or message would show up in
        // this one.
        Platform::ClearMessageQueue();
        Platform::ClearRecordedMessageBoxes();
        Platform::SetKeyboardState({});
        // The link connects before Accept is called. That works on one thread because the listener
        // already listens, and the system completes the TCP handshake and holds the connection
        // until it is accepted.
        link_ = std::make_unique<TestingMaster>(L"127.0.0.1:" + std::to_wstring(listener_.Port()));
        socket_ = listener_.Accept(5000);
        ASSERT_TRUE(socket_.IsOpen());
        peer_ = std::make_unique<TestPeers::PeerConnection>(socket_.Native());
        // The hello is one id byte and then the 32-bit process id. Both reads are needed even
        // where a test does not care about them, since they move the peer past the hello.
        ASSERT_EQ(peer_->U8(), TestingMaster::kHelloId);
        ASSERT_EQ(peer_->U32(), Platform::ProcessId());
    }
    void TearDown() override { Platform::ClearMessageQueue(); }

    // Sends the bytes and polls until `count` messages are queued (or kWait passes).
    std::vector<WindowMessage> Inject(const Bytes& bytes, size_t count)
    {
        peer_->SendRaw(bytes, 0, 0);
        std::vector<WindowMessage> queued;
        const auto end = std::chrono::steady_clock::now() + kWait;
        // TCP may deliver the bytes in parts, so messages are gathered over as many polls as it
        // takes. The result can hold more than `count` messages, because the whole queue is taken
        // after each poll, and fewer after a timeout. Callers therefore assert the exact size.
        while (queued.size() < count && std::chrono::steady_clock::now() < end) {
            link_->Poll(&window_);
            for (const WindowMessage& m : TakeQueue()) queued.push_back(m);
            if (queued.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return queued;
    }

    // Polls until the link fails (at most kWait): the failure's text, empty when none came.
    std::string PollUntilFailure()
    {
        // Only a DeserialisationFailure counts as the awaited failure; another exception leaves
        // the loop and fails the test. A timeout gives an empty text, which matches none of the
        // expected error texts.
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            try {
                link_->Poll(&window_);
            } catch (const Network::DeserialisationFailure& error) {
                return error.what();
            }
        }
        return {};
    }

    // Members are destroyed in reverse order, so the window and the link go first, then the peer,
    // which was made from the socket's native handle, then the socket and the listener. Keep
    // socket_ above peer_, so that the handle outlives its user.
    Platform::LoopbackListener listener_;
    Platform::Socket socket_;
    std::unique_ptr<TestPeers::PeerConnection> peer_;
    std::unique_ptr<TestingMaster> link_;
    Platform::Window window_{L"own", 800, 600};
};

// 0x80 is the key-down bit of a keyboard state entry. Comparing for equality also demands that the
// toggle bit, 0x01, is clear, and the generic, left and right Shift entries must agree.
bool ShiftHeld()
{
    const Platform::KeyboardState keys = Platform::GetKeyboardState();
    return keys[Platform::VK_SHIFT] == 0x80 && keys[Platform::VK_LSHIFT] == 0x80 && keys[Platform::VK_RSHIFT] == 0x80;
}

// Not simply the negation of ShiftHeld: all three entries must be exactly zero. A state with one
// side still down satisfies neither function.
bool ShiftReleased()
{
    const Platform::KeyboardState keys = Platform::GetKeyboardState();
    return keys[Platform::VK_SHIFT] == 0 && keys[Platform::VK_LSHIFT] == 0 && keys[Platform::VK_RSHIFT] == 0;
}

}  // namespace

// Each status is an id byte followed by two counted texts. An empty value is still sent as an
// empty text; were it left out, the second status's id byte would be taken for part of the first.
// A link that connects shows no message box.
TEST_F(MasterLink, SaysHelloThenSendsStatusesAsNameAndValue)
{
    link_->SendStatus(L"EnterFrameLoop", L"");
    link_->SendStatus(L"ClientResolution", L"1024 768");
    EXPECT_EQ(peer_->U8(), Network::StatusMessage::kId);
    EXPECT_EQ(peer_->WideString(), u"EnterFrameLoop");
    EXPECT_EQ(peer_->WideString(), u"");
    EXPECT_EQ(peer_->U8(), Network::StatusMessage::kId);
    EXPECT_EQ(peer_->WideString(), u"ClientResolution");
    EXPECT_EQ(peer_->WideString(), u"1024 768");
    EXPECT_TRUE(Platform::RecordedMessageBoxes().empty());
}

TEST_F(MasterLink, KeysArePostedToTheWindowWithShiftAroundThem)
{
    // A key message is the id 150, a Shift flag, a down flag and the key code. {150, 1, 0, 0x41}
    // is thus key 0x41 going up with Shift.
    struct Case {
        Bytes message;
        uint32_t posted;
        Platform::LPARAM lParam;
        bool shiftAfter;
    };
    // The order matters, as keyboard state carries over from case to case: the first leaves Shift
    // held and the second must release it. In the lParam of a key-up, 0xC0000001 is a repeat count
    // of 1 with bit 30 (the key was down before) and bit 31 (it is being released) set.
    const Case cases[] = {
        {{150, 1, 1, 0x41}, Platform::WM_KEYDOWN, 0, true},
        {{150, 1, 0, 0x41}, Platform::WM_KEYUP, 0xC0000001, false},
        {{150, 0, 1, 0x0D}, Platform::WM_KEYDOWN, 0, false},
        {{150, 0, 0, 0x0D}, Platform::WM_KEYUP, 0xC0000001, false},
    };
    for (const Case& c : cases) {
        // Labels a failure by the two flags as decimal digits: 11, 10, 1 and 0 for the four cases,
        // so 10 is Shift with a key going up.
        SCOPED_TRACE(int(c.message[1]) * 10 + c.message[2]);
        const std::vector<WindowMessage> queued = Inject(c.message, 1);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].window, &window_);
        EXPECT_EQ(queued[0].message, c.posted);
        EXPECT_EQ(queued[0].wParam, c.message[3]);
        EXPECT_EQ(queued[0].lParam, c.lParam);
        EXPECT_TRUE(c.shiftAfter ? ShiftHeld() : ShiftReleased());
    }
}

TEST_F(MasterLink, AClickIsAMoveADownAndAnUpAtItsPoint)
{
    // x 100, y 200, a third value that is not used; a key message split across frames
    // right behind it.
    const Bytes click{151, 0, 0, 0, 100, 0, 0, 0, 200, 0xDE, 0xAD, 0xBE, 0xEF, 150, 1};
    // The bytes end with 150, 1, the first half of a key message. Three messages must come out,
    // with no fourth from the half key and no error about it.
    std::vector<WindowMessage> queued = Inject(click, 3);
    ASSERT_EQ(queued.size(), 3u);
    const uint32_t expected[] = {Platform::WM_MOUSEMOVE, Platform::WM_LBUTTONDOWN, Platform::WM_LBUTTONUP};
    // Only the button-down message carries MK_LBUTTON: at the move before it the button is not yet
    // down, and at the release it no longer is.
    const Platform::WPARAM flags[] = {0, Platform::MK_LBUTTON, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(queued[i].window, &window_);
        EXPECT_EQ(queued[i].message, expected[i]);
        EXPECT_EQ(queued[i].wParam, flags[i]);
        // A mouse lParam holds y in the high word and x in the low one: 200 * 65536 + 100 =
        // 13107300.
        EXPECT_EQ(queued[i].lParam, 200 * 65536 + 100);
    }
    // Completes the key message begun behind the click: 150, 1 from there and 1, 0x42 from here
    // make key 0x42 going down with Shift. It succeeds only if the link kept the first two bytes
    // over the polls.
    queued = Inject({1, 0x42}, 1);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].message, Platform::WM_KEYDOWN);
    EXPECT_EQ(queued[0].wParam, 0x42u);
}

// Pointing moves the mouse to the point with no button, so that a key after it acts
// where the mouse points; it counts as input.
TEST_F(MasterLink, PointingMovesTheMouseWithoutAButton)
{
    // The point is x = 30 and y = 0x7FFF = 32767, the largest coordinate still accepted. The key
    // right behind it shows that exactly eight bytes were read after the id.
    const std::vector<WindowMessage> queued = Inject({158, 0, 0, 0, 30, 0, 0, 0x7F, 0xFF, 150, 0, 1, 0x51}, 2);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].window, &window_);
    EXPECT_EQ(queued[0].message, Platform::WM_MOUSEMOVE);
    EXPECT_EQ(queued[0].wParam, 0u);
    EXPECT_EQ(queued[0].lParam, Platform::PackPoint(30, 0x7FFF));
    EXPECT_EQ(queued[1].message, Platform::WM_KEYDOWN);
    EXPECT_EQ(queued[1].wParam, 0x51u);
    EXPECT_TRUE(link_->TakeInputTaken());
}

// The wheel turns where the last click left the mouse (its signed count of notches as the
// platform's delta); a drag is the button held from one point to the other; the
// foreground flag goes to the window. Each counts as input.
TEST_F(MasterLink, TheWheelTurnsWhereTheMouseIsADragHoldsTheButtonAndTheForegroundFollows)
{
    // Moves the window away from the screen's origin, so that client and screen coordinates
    // differ. With the window at (0, 0), a wheel message wrongly carrying client coordinates could
    // pass.
    window_.SetWindowPos(40, 20, 0, 0, Platform::SWP_NOSIZE);
    // Leaves the mouse at client point (10, 30) for the wheel messages below, and takes the
    // click's own three messages out of the queue.
    ASSERT_EQ(Inject({151, 0, 0, 0, 10, 0, 0, 0, 30, 0, 0, 0, 0}, 3).size(), 3u);
    EXPECT_TRUE(link_->TakeInputTaken());
    const Platform::Point screen = window_.ClientToScreen({10, 30});
    // Notches are a signed 16-bit number, high byte first, and each is worth 120. 0xFFFF is -1,
    // giving -120. 0x0111 is 273, giving 32760, the last multiple of 120 that fits a signed 16-bit
    // delta; 274 would give 32880.
    const struct {
        Bytes message;
        int16_t delta;
    } wheels[] = {{{154, 0, 2}, 240}, {{154, 0xFF, 0xFF}, -120}, {{154, 0x01, 0x11}, 273 * 120}, {{154, 0xFE, 0xEF}, -273 * 120}};
    for (const auto& w : wheels) {
        const std::vector<WindowMessage> queued = Inject(w.message, 1);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].message, Platform::WM_MOUSEWHEEL);
        // The delta sits in the high word of wParam. Narrowing to uint16_t and then to int16_t
        // brings its sign back: 0xFF88 becomes -120.
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint16_t>(queued[0].wParam >> 16)), w.delta);
        EXPECT_EQ(queued[0].lParam, Platform::PackPoint(screen.x, screen.y));
        EXPECT_TRUE(link_->TakeInputTaken());
    }

    // From (100, 200) to (20, 40), the moves a quarter of the way each, one step a frame;
    // a key sent right behind it waits for the release, and the input counts as taken
    // only with the last step.
    peer_->SendRaw({155, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 20, 0, 0, 0, 40, 150, 0, 1, 0x41}, 0, 0);
    // The expected total is 4 + kDragMoves: a move to the start, the button down, kDragMoves
    // moves, the release, and the key that was waiting.
    std::vector<WindowMessage> drag;
    std::vector<size_t> perFrame;
    bool takenEarly = false;
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (drag.size() < 4u + Platform::kDragMoves && std::chrono::steady_clock::now() < end) {
        link_->Poll(&window_);
        const std::vector<WindowMessage> queued = TakeQueue();
        // Polls that post nothing are left out of perFrame, as the bytes may need several polls to
        // arrive. What is checked is how many messages come together, not how many polls pass.
        if (!queued.empty()) perFrame.push_back(queued.size());
        drag.insert(drag.end(), queued.begin(), queued.end());
        // TakeInputTaken stands on the left of || so that it is called every time, even once
        // takenEarly is true. The check is skipped after the last step, because reading the flag
        // also clears it and the expectation below still needs it.
        if (drag.size() < 4u + Platform::kDragMoves) takenEarly = link_->TakeInputTaken() || takenEarly;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(drag.size(), 4u + Platform::kDragMoves);
    // The first move, the button down and each drag move come alone, which makes 2 + kDragMoves
    // polls of one message.
    std::vector<size_t> oneEach(2 + Platform::kDragMoves, 1);
    oneEach.push_back(2);   // the release and the key
    EXPECT_EQ(perFrame, oneEach);
    EXPECT_FALSE(takenEarly);
    EXPECT_TRUE(link_->TakeInputTaken());
    EXPECT_EQ(drag[1].message, Platform::WM_LBUTTONDOWN);
    EXPECT_EQ(drag[1].lParam, Platform::PackPoint(100, 200));
    EXPECT_EQ(drag[2].message, Platform::WM_MOUSEMOVE);
    EXPECT_EQ(drag[2].wParam, Platform::MK_LBUTTON);
    // From (100, 200) to (20, 40) is (-80, -160). A quarter of that is (-20, -40), so the first
    // move lands on (80, 160).
    EXPECT_EQ(drag[2].lParam, Platform::PackPoint(80, 160));
    EXPECT_EQ(drag[2 + Platform::kDragMoves].message, Platform::WM_LBUTTONUP);
    EXPECT_EQ(drag[2 + Platform::kDragMoves].lParam, Platform::PackPoint(20, 40));
    EXPECT_EQ(drag.back().message, Platform::WM_KEYDOWN);
    EXPECT_EQ(drag.back().wParam, 0x41u);

    // Going on, off and on again shows that the flag can be both set and cleared, whatever state
    // the window began in.
    for (const uint8_t on : {1, 0, 1}) {
        peer_->SendRaw({156, on}, 0, 0);
        const auto end = std::chrono::steady_clock::now() + kWait;
        // The foreground flag posts no message, so there is nothing in the queue to wait for; the
        // input flag is the signal instead. Reading it clears it, so each round waits for its own
        // message.
        while (!link_->TakeInputTaken() && std::chrono::steady_clock::now() < end) {
            link_->Poll(&window_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(window_.IsForeground(), on == 1);
    }
    EXPECT_TRUE(TakeQueue().empty());
}

// Values a person's input cannot have end the link as an unknown id does, before anything
// is posted: a wheel beyond the 16-bit delta, a drag or pointed point past 32767, a flag
// other than 0 or 1.
TEST_F(MasterLink, InputOutOfItsRangeIsAProtocolError)
{
    // Each row lies just past a limit. 0x0112 is 274 notches, a delta of 32880, and 0xFEEE is
    // -274, a delta of -32880. 0x00008000 is 32768, one more than the largest coordinate, and
    // 0xFFFFFFFF is out of range read as signed or unsigned.
    const struct {
        Bytes message;
        const char* error;
    } cases[] = {
        {{154, 0x01, 0x12}, "Unable to deserialise packet with pid 154"},
        {{154, 0xFE, 0xEE}, "Unable to deserialise packet with pid 154"},
        {{155, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "Unable to deserialise packet with pid 155"},
        {{155, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, "Unable to deserialise packet with pid 155"},
        {{156, 2}, "Unable to deserialise packet with pid 156"},
        {{158, 0, 0, 0x80, 0, 0, 0, 0, 1}, "Unable to deserialise packet with pid 158"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Every case needs a fresh connection, since the one before ended in a protocol error.
        // SetUp replaces the link, socket and peer through the same listener, while window_ stays
        // the same object for all the cases.
        TearDown();
        SetUp();
        peer_->SendRaw(c.message, 0, 0);
        EXPECT_EQ(PollUntilFailure(), c.error);
        EXPECT_TRUE(TakeQueue().empty());
        EXPECT_FALSE(window_.IsForeground());
    }
}

TEST_F(MasterLink, AnIdOtherThanKeyOrClickIsAProtocolError)
{
    // The whole message is refused on its id, with the bytes behind it left without meaning. The
    // error names the id in decimal.
    peer_->SendRaw({148, 0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(PollUntilFailure(), "Unable to deserialise packet with pid 148");
    EXPECT_TRUE(TakeQueue().empty());
}

TEST_F(MasterLink, AMasterThatClosesLeavesPlayGoingAndDropsStatuses)
{
    socket_.Close();
    // The close reaches the link only after a moment, so it is polled up to 50 times with 2 ms
    // between, ending as soon as the stream is no longer readable. None of these polls may throw.
    for (int i = 0; i < 50 && link_->Stream()->Readable(); ++i) {
        link_->Poll(&window_);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(link_->Stream()->Readable());
    link_->Poll(&window_);
    // Two statuses, because TCP can accept the first write after the other side has closed and
    // report the error only on a later one. Neither may throw or disturb the caller.
    link_->SendStatus(L"PerformanceStats", L"16 1 1000");
    link_->SendStatus(L"PerformanceStats", L"16 1 1000");
    EXPECT_TRUE(TakeQueue().empty());
}

// Without a colon there is no port, so no connection is tried and Stream() stays null. Sending and
// polling must then do nothing, even with a null window.
TEST(TestingMaster, AnAddressWithoutAColonMakesNoConnectionAndNoBox)
{
    Platform::ClearRecordedMessageBoxes();
    TestingMaster link(L"somehost");
    EXPECT_EQ(link.Stream(), nullptr);
    link.SendStatus(L"EnterFrameLoop", L"");
    link.Poll(nullptr);
    EXPECT_TRUE(Platform::RecordedMessageBoxes().empty());
}

TEST(TestingMaster, AMasterThatCannotBeReachedIsToldInABox)
{
    // Opening a listener and closing it again yields a port on which nothing listens. A fixed
    // number might happen to be in use on the machine running the test.
    Platform::LoopbackListener listener;
    const std::wstring refused = L"127.0.0.1:" + std::to_wstring(listener.Port());
    listener.Close();
    // Three ways to fail: a refused connection, a name that cannot resolve (the .invalid domain is
    // reserved for that), and an address whose host and port are both empty. Each gives exactly
    // one box.
    for (const std::wstring& address : {refused, std::wstring(L"x.invalid:4000"), std::wstring(L":")}) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        Platform::ClearRecordedMessageBoxes();
        TestingMaster link(address);
        EXPECT_EQ(link.Stream(), nullptr);
        const auto boxes = Platform::RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"Unable to connect");
        EXPECT_EQ(boxes[0].caption, L"");
        // A link that failed to connect can still be handed statuses; they are dropped.
        link.SendStatus(L"EnterFrameLoop", L"");
    }
}

TEST(TestingMaster, TheProcessWideLinkExistsOnlyWithTheOption)
{
    Utility::OptionTable table(L"duskreach");
    table.AddValueOption(L"-tm", Utility::Options::TestingMaster, L"");
    Platform::ClearRecordedMessageBoxes();

    const std::vector<std::wstring> without{L"duskreach"};
    Network::CreateTestingMaster(Utility::CommandLine(table, without));
    EXPECT_EQ(Network::GetTestingMaster(), nullptr);
    // With no link made, the free function has nowhere to send to and must simply return, so
    // callers need not ask first whether the option was given.
    Network::SendTestingStatus(L"EnterFrameLoop");

    Platform::LoopbackListener listener;
    const std::vector<std::wstring> with{L"duskreach", L"-tm", L"127.0.0.1:" + std::to_wstring(listener.Port())};
    Network::CreateTestingMaster(Utility::CommandLine(table, with));
    ASSERT_NE(Network::GetTestingMaster(), nullptr);
    Platform::Socket socket = listener.Accept(5000);
    ASSERT_TRUE(socket.IsOpen());
    TestPeers::PeerConnection peer(socket.Native());
    EXPECT_EQ(peer.U8(), TestingMaster::kHelloId);
    EXPECT_EQ(peer.U32(), Platform::ProcessId());
    Network::SendTestingStatus(L"StartupTime", L"12");
    EXPECT_EQ(peer.U8(), Network::StatusMessage::kId);
    EXPECT_EQ(peer.WideString(), u"StartupTime");
    EXPECT_EQ(peer.WideString(), u"12");

    // The link belongs to the process, so it must be released here or later tests would find it.
    // Releasing closes the connection, and the peer must see the end with no bytes after the one
    // status.
    Network::ReleaseTestingMaster();
    EXPECT_EQ(Network::GetTestingMaster(), nullptr);
    EXPECT_TRUE(peer.ClosesWithoutMore());
    EXPECT_TRUE(Platform::RecordedMessageBoxes().empty());
}
