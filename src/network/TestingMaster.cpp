// The testing-master link.
#include "network/TestingMaster.h"

#include "app/CommandLine.h"
#include "app/ProgramOptions.h"
#include "app/Strings.h"
#include "network/Exceptions.h"
#include "network/MessageShapes.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace Network {

// Keeps an optional link to a test driver and turns its messages into input posted to the
// program's window. Poll runs the link: it receives bytes, and the dispatcher has the factory
// build messages that arrive in OnMessage and go on to Handle. A drag changes that path, because
// while steps remain in dragSteps_ Poll only posts the next one and messages already received
// queue in waiting_. A null stream_ stands for having no connection, and the sending methods test
// it. The free functions at the end manage one process-wide instance.
DKR_DEFINE_FIELD_MESSAGE(StatusMessage)
DKR_DEFINE_FIELD_MESSAGE(RemoteKeyMessage)
DKR_DEFINE_FIELD_MESSAGE(RemoteDragMessage)
DKR_DEFINE_FIELD_MESSAGE(RemoteQueryMessage)

namespace {

// The message as read, or DeserialisationFailure as for an unknown id when `valid` says
// its values are out of their range.
template <class M, class Valid>
std::unique_ptr<Message> ReadChecked(std::unique_ptr<M> message, SocketStream& stream, Valid valid)
{
    // A field cut short by an underflow reads as 0, which every range check used here accepts, so
    // a message is not refused merely because its bytes have not all come.
    message->ReadFields(stream);
    if (!valid(*message))
        throw DeserialisationFailure("Unable to deserialise packet with pid " + std::to_string(message->id), stream);
    return message;
}

// Returns a reference to the owning pointer itself, so callers can reset or replace the link
// through it.
std::unique_ptr<TestingMaster>& Global()
{
    static std::unique_ptr<TestingMaster> master;
    return master;
}

}  // namespace

TestingMaster::TestingMaster(std::wstring_view address) : handler_(*this)
{
    const std::string text = Utility::NarrowString(address);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    processId_ = Platform::ProcessId();
    try {
        // No timeout is passed, so the constructor blocks for as long as the system lets each
        // address take.
        stream_ = std::make_unique<SocketStream>(text.substr(0, colon), text.substr(colon + 1), false);
    } catch (const std::runtime_error&) {
        stream_.reset();  // an address that cannot be taken counts as unreachable
    }
    // A failed connect still leaves a stream object, so the pointer alone does not prove a
    // connection.
    if (stream_ && stream_->Connected()) {
        dispatcher_.AddHandler(handler_);
        U32Message(kHelloId, processId_).Write(*stream_);
        stream_->Send(false);
        return;
    }
    Platform::ShowMessageBox(L"Unable to connect", L"");
    stream_.reset();
}

TestingMaster::~TestingMaster() = default;

// What the socket does not take at once stays in the send buffer for a later send; only a full
// buffer makes the write itself wait.
void TestingMaster::SendStatus(std::wstring_view name, std::wstring_view value)
{
    if (!stream_) return;
    StatusMessage(std::wstring(name), std::wstring(value)).Write(*stream_);
    stream_->Send(false);
}

void TestingMaster::SendPicture(std::span<const uint8_t> png)
{
    // Cleared before the connection test, so the request counts as answered even when nothing can
    // be sent.
    pictureRequested_ = false;
    if (!stream_) return;
    size_t at = 0;
    // The empty end part comes from the same loop: 70,000 bytes go out as parts of 32,768, 32,768,
    // 4,464 and 0, and an empty picture as the 0 part alone.
    do {
        const size_t size = std::min<size_t>(png.size() - at, kPicturePartSize);
        stream_->WriteU8(kPicturePartId);
        stream_->WriteU16(static_cast<uint16_t>(size));
        stream_->Write(png.data() + at, static_cast<uint32_t>(size));
        stream_->Send(true);
        at += size;
        if (size == 0) break;
    } while (true);
}

void TestingMaster::Poll(Platform::Window* window)
{
    if (!stream_) return;
    window_ = window;
    // Nothing is received during a drag, so later bytes stay in the socket or the ring until a
    // Poll after its last step.
    if (!dragSteps_.empty()) {
        StepDrag();
        return;
    }
    stream_->Receive();
    DispatchAll(*stream_, dispatcher_);
}

void TestingMaster::OnMessage(SocketStream&, std::unique_ptr<Message> message)
{
    // A master that has closed: later statuses go to the closed stream, which drops them.
    if (!message) return;
    // A drag handled earlier in the same dispatch has already filled dragSteps_, so the messages
    // behind it queue here in order.
    if (!dragSteps_.empty()) waiting_.push_back(std::move(message));
    else Handle(std::move(message));
}

// Needs at least one step left. A step is used up even when there is no window to post it to.
void TestingMaster::StepDrag()
{
    const Platform::MouseStep step = dragSteps_.back();
    dragSteps_.pop_back();
    if (window_) Platform::PostMouse(window_, step.message, step.wParam, step.x, step.y);
    if (!dragSteps_.empty()) return;
    inputTaken_ = true;
    // The queue is emptied first because a second drag puts messages back into it: with drag, key,
    // click waiting, the drag starts and key and click return to waiting_ in that order.
    std::vector<std::unique_ptr<Message>> waiting = std::exchange(waiting_, {});
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (!dragSteps_.empty()) {
            // Another drag: the rest waits for its end.
            for (; i < waiting.size(); ++i) waiting_.push_back(std::move(waiting[i]));
            break;
        }
        Handle(std::move(waiting[i]));
    }
}

// The casts rely on Factory::Create having built exactly the type that belongs to each id. Picture
// requests, queries and the start of a drag return before inputTaken_ is set.
void TestingMaster::Handle(std::unique_ptr<Message> message)
{
    if (message->id == kPictureRequestId) {
        pictureRequested_ = true;
        return;
    }
    if (message->id == RemoteQueryMessage::kId) {
        const std::wstring& name = static_cast<const RemoteQueryMessage&>(*message).name;
        SendStatus(L"Control", controlQuery_ ? controlQuery_(name) : name + L" none");
        return;
    }
    if (message->id == RemoteDragMessage::kId) {
        const auto& drag = static_cast<const RemoteDragMessage&>(*message);
        dragSteps_ = Platform::DragSteps(static_cast<int>(drag.x), static_cast<int>(drag.y), static_cast<int>(drag.x2),
                                         static_cast<int>(drag.y2));
        // Reversed so that StepDrag can take the next step off the back cheaply.
        std::reverse(dragSteps_.begin(), dragSteps_.end());
        return;
    }
    inputTaken_ = true;
    if (message->id == RemoteKeyMessage::kId) InjectKey(static_cast<const RemoteKeyMessage&>(*message));
    else if (message->id == kClickId) {
        const auto& click = static_cast<const TripleU32Message&>(*message);
        InjectClick(click.first, click.second);
    } else if (message->id == kWheelId) {
        if (window_) Platform::PostWheel(window_, static_cast<int16_t>(static_cast<const U16Message&>(*message).value));
    } else if (message->id == kPointId) {
        const auto& point = static_cast<const TwoU32Message&>(*message);
        if (window_)
            Platform::PostMouse(window_, Platform::WM_MOUSEMOVE, 0, static_cast<int>(point.first),
                                static_cast<int>(point.second));
    } else if (message->id == kForegroundId) {
        if (window_) window_->SetForeground(static_cast<const U8Message&>(*message).value != 0);
    }
}

// Any nonzero byte counts as down, or as Shift held.
void TestingMaster::InjectKey(const RemoteKeyMessage& key)
{
    // Input goes only to the program's own window; before it exists there is none,
    // but Shift still follows the master.
    Platform::PostKey(window_, key.key, key.down != 0, key.shift != 0);
}

void TestingMaster::InjectClick(uint32_t x, uint32_t y)
{
    if (!window_) return;
    // Clicks have no range check in the factory; only the low 16 bits of each coordinate count, so
    // 0x10005 becomes 5.
    Platform::PostClick(window_, static_cast<int>(x & 0xFFFF), static_cast<int>(y & 0xFFFF));
}

std::unique_ptr<Message> TestingMaster::Factory::Create(uint8_t id, SocketStream& stream)
{
    switch (id) {
    case RemoteKeyMessage::kId: {
        auto message = std::make_unique<RemoteKeyMessage>();
        message->ReadFields(stream);
        return message;
    }
    case kClickId: {
        auto message = std::make_unique<TripleU32Message>(id);
        message->ReadFields(stream);
        return message;
    }
    case kPictureRequestId:
        return std::make_unique<IdOnlyMessage>(id);
    case kWheelId:
        return ReadChecked(std::make_unique<U16Message>(id), stream, [](const U16Message& m) {
            // The unsigned field is reread as signed before the check: 0xFFFE means -2 notches.
            const int notches = static_cast<int16_t>(m.value);
            return notches >= -Platform::kMaxWheelNotches && notches <= Platform::kMaxWheelNotches;
        });
    case RemoteDragMessage::kId:
        return ReadChecked(std::make_unique<RemoteDragMessage>(), stream, [](const RemoteDragMessage& m) {
            // The fields are unsigned, so a negative coordinate arrives as a huge value and fails
            // this one upper bound.
            return std::max({m.x, m.y, m.x2, m.y2}) <= RemoteDragMessage::kMaxPoint;
        });
    case kPointId:
        return ReadChecked(std::make_unique<TwoU32Message>(id), stream, [](const TwoU32Message& m) {
            return std::max(m.first, m.second) <= RemoteDragMessage::kMaxPoint;
        });
    case kForegroundId:
        return ReadChecked(std::make_unique<U8Message>(id), stream, [](const U8Message& m) { return m.value <= 1; });
    case RemoteQueryMessage::kId: {
        auto message = std::make_unique<RemoteQueryMessage>();
        message->ReadFields(stream);
        return message;
    }
    default:
        return nullptr;
    }
}

void CreateTestingMaster(const Utility::CommandLine& commandLine)
{
    // The old link ends before the new one connects, and GetTestingMaster gives null until the new
    // constructor has finished.
    Global().reset();
    if (!commandLine.IsSet(Utility::Options::TestingMaster)) return;
    Global() = std::make_unique<TestingMaster>(commandLine.GetValue(Utility::Options::TestingMaster));
}

// The pointer holds only until the link is replaced or released. It can be non-null without a
// connection, and statuses then go nowhere.
TestingMaster* GetTestingMaster()
{
    return Global().get();
}

void ReleaseTestingMaster()
{
    Global().reset();
}

void SendTestingStatus(std::wstring_view name, std::wstring_view value)
{
    if (TestingMaster* master = GetTestingMaster()) master->SendStatus(name, value);
}

}  // namespace Network
