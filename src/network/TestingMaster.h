// The optional link to a testing master, a program that drives the client for automated
// tests: the client reports named statuses to it and it injects key presses, mouse
// clicks, wheel turns and drags, which the client posts to its own window as if the user
// had made them, sets whether the window is in front, and asks for the picture on the
// screen, which the client sends back as PNG bytes, and asks about a control of the
// screen (where it is drawn and what it shows). The link is plain (no cipher) and
// exists only when "--testing-master" host:port is given.
#pragma once

#include "network/Fields.h"
#include "network/MessageDispatcher.h"
#include "network/SocketStream.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utility {
class CommandLine;
}

namespace Network {

// 148, client to master: a status name and its value.
struct StatusMessage final : FieldMessage {
    static constexpr uint8_t kId = 148;

    StatusMessage(std::wstring name = {}, std::wstring value = {})
        : FieldMessage(kId), name(std::move(name)), value(std::move(value)) {}
    template <class V> void Fields(V& v) { v(name)(value); }
    DKR_FIELD_MESSAGE(StatusMessage);

    std::wstring name;
    std::wstring value;
};

// 150, master to client: a key going down or up, with Shift held or not (each 0 or 1).
struct RemoteKeyMessage final : FieldMessage {
    static constexpr uint8_t kId = 150;

    RemoteKeyMessage(uint8_t shift = 0, uint8_t down = 0, uint8_t key = 0)
        : FieldMessage(kId), shift(shift), down(down), key(key) {}
    template <class V> void Fields(V& v) { v(shift)(down)(key); }
    DKR_FIELD_MESSAGE(RemoteKeyMessage);

    uint8_t shift;
    uint8_t down;
    uint8_t key;   // the virtual-key code
};

// 155, master to client: a left-button drag from (x, y) to (x2, y2) in client pixels,
// each at most kMaxPoint. The client posts one of its steps (Platform::DragSteps) each
// frame, as a hand moves, so that what runs every frame sees the button held and the
// mouse on its way; the master's later messages wait until the drag has ended.
struct RemoteDragMessage final : FieldMessage {
    static constexpr uint8_t kId = 155;
    static constexpr uint32_t kMaxPoint = 0x7FFF;

    RemoteDragMessage(uint32_t x = 0, uint32_t y = 0, uint32_t x2 = 0, uint32_t y2 = 0)
        : FieldMessage(kId), x(x), y(y), x2(x2), y2(y2) {}
    template <class V> void Fields(V& v) { v(x)(y)(x2)(y2); }
    DKR_FIELD_MESSAGE(RemoteDragMessage);

    uint32_t x, y, x2, y2;
};

// 157, master to client: asks about the shown control of that name; the client answers
// with the status "Control" (ControlQueryAnswer's text).
struct RemoteQueryMessage final : FieldMessage {
    static constexpr uint8_t kId = 157;

    explicit RemoteQueryMessage(std::wstring name = {}) : FieldMessage(kId), name(std::move(name)) {}
    template <class V> void Fields(V& v) { v(name); }
    DKR_FIELD_MESSAGE(RemoteQueryMessage);

    std::wstring name;
};

class TestingMaster : public MessageCallback {
public:
    // 149, client to master (U32Message): the client's process id, the link's first message.
    static constexpr uint8_t kHelloId = 149;
    // 151, master to client (TripleU32Message): a left click at x, y; the third value is
    // not used.
    static constexpr uint8_t kClickId = 151;
    // 152, master to client (IdOnlyMessage): asks for the picture on the screen.
    static constexpr uint8_t kPictureRequestId = 152;
    // 153, client to master: a part of the picture's PNG bytes behind a 16-bit count; an
    // empty part ends the picture.
    static constexpr uint8_t kPicturePartId = 153;
    static constexpr uint16_t kPicturePartSize = 32768;
    // 154, master to client (U16Message): the wheel turned by a signed 16-bit count of
    // notches (positive away from the user, at most Platform::kMaxWheelNotches either
    // way) where the mouse is: the point of the last click or drag.
    static constexpr uint8_t kWheelId = 154;
    // 156, master to client (U8Message): 1 brings the window to the front, 0 puts another
    // application's window in front of it.
    static constexpr uint8_t kForegroundId = 156;
    // 158, master to client (TwoU32Message): the mouse moved to x, y (client pixels, each
    // at most RemoteDragMessage::kMaxPoint) with no button, so that the keys that act
    // where the mouse points act there.
    static constexpr uint8_t kPointId = 158;

    // The link to `address` ("host:port", split at the first colon). Without a colon
    // there is no connection; a master that cannot be reached is told in the message box
    // "Unable to connect" and there is none either. Connected, the link says hello.
    explicit TestingMaster(std::wstring_view address);
    ~TestingMaster() override;
    TestingMaster(const TestingMaster&) = delete;
    TestingMaster& operator=(const TestingMaster&) = delete;

    // Writes the status and sends without waiting; nothing without a connection. A
    // master that has closed drops it.
    void SendStatus(std::wstring_view name, std::wstring_view value);
    // Once per frame: `window` receives the injected input; the next step of a drag is
    // posted, else every complete message from the master is handled. A message other than a key, a click, a mouse move, a wheel turn, a drag, the
    // foreground flag or a picture request, or one whose values are out of their range,
    // raises DeserialisationFailure.
    void Poll(Platform::Window* window);

    // Whether the master asked for a picture that has not been sent yet.
    bool PictureRequested() const { return pictureRequested_; }
    // Sends the picture (the bytes of a PNG file; none when it could not be made, which
    // the master takes as a failure) in parts, waiting while the link is full, and
    // answers the request.
    void SendPicture(std::span<const uint8_t> png);
    // Answers a control query: the status value for the control of that name (the
    // program's screens know their controls; without an answerer the name and "none").
    using ControlQuery = std::function<std::wstring(const std::wstring& name)>;
    void SetControlQuery(ControlQuery query) { controlQuery_ = std::move(query); }
    // Whether input (a key, a click, a mouse move, a wheel turn, a drag's last step or the
    // foreground flag) came over the link since the last call.
    bool TakeInputTaken() { return std::exchange(inputTaken_, false); }

    void OnMessage(SocketStream& stream, std::unique_ptr<Message> message) override;

    // Builds the master's messages, 150 to 152 and 154 to 158; none for any other id.
    class Factory : public MessageHandler {
    public:
        using MessageHandler::MessageHandler;
        std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) override;
    };

    SocketStream* Stream() const { return stream_.get(); }
    uint32_t ProcessId() const { return processId_; }

private:
    void Handle(std::unique_ptr<Message> message);
    void InjectKey(const RemoteKeyMessage& key);
    void InjectClick(uint32_t x, uint32_t y);
    // Posts the drag's next step; once its last is posted, handles the messages that
    // waited behind it.
    void StepDrag();

    Platform::Window* window_ = nullptr;
    std::unique_ptr<SocketStream> stream_;
    MessageDispatcher dispatcher_;
    Factory handler_;
    uint32_t processId_ = 0;
    bool pictureRequested_ = false;
    bool inputTaken_ = false;
    std::vector<Platform::MouseStep> dragSteps_;   // the drag's steps not posted yet, last first
    std::vector<std::unique_ptr<Message>> waiting_;   // messages that came during a drag
    ControlQuery controlQuery_;
};

// The process-wide link: made from the command line's "--testing-master" value,
// replacing an earlier one; without the option there is none.
void CreateTestingMaster(const Utility::CommandLine& commandLine);
// The process-wide link, or null.
TestingMaster* GetTestingMaster();
// Ends the process-wide link.
void ReleaseTestingMaster();
// Reports a status to the process-wide link when there is one.
void SendTestingStatus(std::wstring_view name, std::wstring_view value = {});

}  // namespace Network
