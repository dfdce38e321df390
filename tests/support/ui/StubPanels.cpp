// The HUD owner's test parts and the recording session.
#include "StubPanels.h"

#include "LoopbackPeer.h"
#include "settings/options/GraphicsSource.h"
#include "settings/options/OptionsPanel.h"

#include <array>
#include <vector>

namespace HudTest {

namespace {

// The session and the cipher that reads its output must both be given this same block. Byte i is i
// * 7 + 1 cut to eight bits: 1, 8, 15, and 260 becomes 4 at index 37.
std::array<uint8_t, 64> KeyBlock()
{
    std::array<uint8_t, 64> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Four characters make the plain part 1 + 2 + 8 + 4 = 15 bytes; std::size also counts the
// terminator, hence the - 1.
constexpr wchar_t kCharacter[] = L"Hero";
// The login goes in plain: id, name (count and units), ticket.
constexpr size_t kPlainLogin = 1 + 2 + 2 * (std::size(kCharacter) - 1) + 4;

}  // namespace

// The call is noted before it is passed on, so anything the base call adds to the list comes after
// it. The real window still does its work.
void RecordingChatWindow::SelectChannel(int32_t channel)
{
    calls.push_back(L"channel " + std::to_wstring(channel));
    ChatWindow::SelectChannel(channel);
}

void RecordingChatWindow::OpenInput()
{
    calls.push_back(L"open");
    ChatWindow::OpenInput();
}

void RecordingChatWindow::CloseInput()
{
    calls.push_back(L"close");
    ChatWindow::CloseInput();
}

void RecordingChatWindow::SubmitInput()
{
    calls.push_back(L"submit");
    ChatWindow::SubmitInput();
}

// Messages go to their own list, so calls holds only channel and input steps.
void RecordingChatWindow::AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender)
{
    messages.push_back({text, channel, sender});
    ChatWindow::AddMessage(text, channel, sender);
}

// The real options panel is built only for Options with realOptions set. Its graphics source
// stands on no device: default settings, null capabilities and no adapters.
std::unique_ptr<UI::InGamePanel> StubPanels::MakePanel(UI::HudPanel panel)
{
    if (!realOptions || panel != UI::HudPanel::Options) return HudParts::MakePanel(panel);
    Settings::GraphicsSource graphics;
    graphics.applied = [] { return Settings::DisplaySettings{}; };
    graphics.capabilities = []() -> const Renderer::DeviceCapabilities* { return nullptr; };
    graphics.adapters = [] { return std::vector<Settings::AdapterChoice>{}; };
    auto options = std::make_unique<Settings::OptionsPanel>(graphics);
    // This panel does not come from HudParts::MakePanel, so its name is set here.
    options->SetName(UI::HudPanelName(panel));
    return options;
}

std::unique_ptr<UI::Frame> StubPanels::MakeWindow(UI::HudWindow window)
{
    // Windows not listed in the switch keep the size the base gave them.
    std::unique_ptr<UI::Frame> made = HudParts::MakeWindow(window);
    // Windows big enough to be seen and placed.
    switch (window) {
    case UI::HudWindow::MapReceptacle:
    case UI::HudWindow::Reward:
    case UI::HudWindow::Purchase:
    case UI::HudWindow::Sell:
    case UI::HudWindow::Trade: made->SetSize(600, 400); break;
    case UI::HudWindow::WaitingForTrade:
    case UI::HudWindow::Confirmation:
    case UI::HudWindow::Report: made->SetSize(700, 200); break;
    case UI::HudWindow::GemLevelUpList: made->SetSize(200, 60); break;
    default: break;
    }
    return made;
}

// The caller owns the window; chat only points at it, so it is valid while that window lives, and
// a second call moves it to the newer one.
std::unique_ptr<UI::ChatWindow> StubPanels::MakeChatWindow()
{
    auto made = std::make_unique<RecordingChatWindow>();
    chat = made.get();
    return made;
}

std::unique_ptr<UI::NpcDialoguePanel> StubPanels::MakeNpcDialoguePanel()
{
    auto made = std::make_unique<RecordingNpcDialogue>();
    npc = made.get();
    return made;
}

// The name is noted before the base gets the window.
void StubPanels::CloseOffer(UI::Frame& window, bool sendEnd)
{
    closedOffers.push_back(window.GetName());
    HudParts::CloseOffer(window, sendEnd);
}

struct RecordingSession::Cipher {
    TestPeers::PeerCipher cipher{KeyBlock()};
};

RecordingSession::RecordingSession() : cipher_(std::make_unique<Cipher>())
{
    auto stream = Network::SocketStream::InMemory();
    // The peer is fetched before the stream moves into the session; through it the later methods
    // see what was sent.
    peer_ = stream->Peer();
    session_ = std::make_unique<Network::InstanceSession>(world_, std::move(stream), 0x01020304u, kCharacter,
                                                          Network::SessionKeyBlock(KeyBlock()));
    // The login is not a request of the HUD's.
    if (peer_->sent.size() > kPlainLogin)
        cipher_->cipher.Decrypt(peer_->sent.data() + kPlainLogin, peer_->sent.size() - kPlainLogin);
    read_ = peer_->sent.size();
}

RecordingSession::~RecordingSession()
{
    // The session goes first, while the world, peer and cipher members still exist.
    session_.reset();
}

// Gives the unread bytes as one hex string per send. The Take methods share read_ and the cipher,
// so bytes taken by one are not seen by another.
std::vector<std::string> RecordingSession::TakeSends()
{
    // Decryption works on a copy, leaving the peer's record as it was sent.
    std::vector<uint8_t> bytes(peer_->sent.begin() + static_cast<std::ptrdiff_t>(read_), peer_->sent.end());
    const size_t from = read_;
    read_ = peer_->sent.size();
    cipher_->cipher.Decrypt(bytes.data(), bytes.size());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::vector<std::string> sends;
    size_t at = 0;
    // Send ends are offsets into everything sent. With from at 15 and ends 15, 20 and 21, the
    // first is skipped, the second takes five bytes and the third takes one.
    for (const size_t end : peer_->sendEnds) {
        if (end <= from) continue;
        std::string hex;
        for (; at < end - from && at < bytes.size(); ++at) {
            if (!hex.empty()) hex += ' ';
            hex += kDigits[bytes[at] >> 4];
            hex += kDigits[bytes[at] & 15];
        }
        // An end that adds no bytes gives no entry.
        if (!hex.empty()) sends.push_back(hex);
    }
    return sends;
}

// Sends are joined by the same space that parts bytes, so their boundaries are lost.
std::string RecordingSession::TakeHex()
{
    std::string joined;
    for (const std::string& send : TakeSends()) joined += (joined.empty() ? "" : " ") + send;
    return joined;
}

// Splits the unread bytes by request id, ignoring send boundaries. Ids are written in decimal here
// but in hex by TakeSends, where request 70 starts with 46.
std::vector<std::string> RecordingSession::TakeRequests()
{
    std::vector<uint8_t> bytes(peer_->sent.begin() + static_cast<std::ptrdiff_t>(read_), peer_->sent.end());
    read_ = peer_->sent.size();
    cipher_->cipher.Decrypt(bytes.data(), bytes.size());
    std::vector<std::string> requests;
    for (size_t at = 0; at < bytes.size();) {
        const uint8_t id = bytes[at++];
        // The value is big-endian: 46 00 00 01 02 gives "70:258". With fewer than four bytes left,
        // the request is reported as "?70".
        if (id == 70 && at + 4 <= bytes.size()) {
            const uint32_t value = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                   uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
            at += 4;
            requests.push_back("70:" + std::to_string(value));
        } else if (id == 46) {
            requests.push_back("46");
        } else {
            // A request the HUD's rules do not make: its fields are not known here.
            requests.push_back("?" + std::to_string(id));
            // Without its length the next id cannot be found, so the remaining bytes are dropped;
            // read_ has already passed them.
            break;
        }
    }
    return requests;
}

}  // namespace HudTest
