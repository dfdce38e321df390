// What the chat keeps besides its window: the log, the input line's item links, the
// bound session, the suppression of received chat and the whisper partner; the local
// commands and the sending of a typed line; and the turning of a received chat message
// into a log line. The chat window owns one and drives it; tools run it without a
// window.
#pragma once

#include "ingameui/social/ChatLog.h"
#include "ingameui/social/ItemLinkSet.h"
#include "items/ChatRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

// What became of a submitted line.
enum class ChatOutcome { HideChat, ShowChat, Cleared, Notice, Dropped, Sent };

// A line as submitted: its text and a copy of its links.
struct SentLine {
    std::wstring text;
    std::vector<ItemLink> links;
};

inline constexpr size_t kMaxChatLineLength = 1024;
inline constexpr wchar_t kWhisperSoundPath[] = L"Audio/Sound Effects/UI/Whisper/Whisper_01.ogg";

class ChatContext {
public:
    using Clock = std::function<uint64_t()>;
    explicit ChatContext(Clock clock = {});

    // Binds the session lines are sent through and links registered with (none: lines
    // go nowhere). Received messages come through OnChatMessage, which the owner
    // subscribes to the session's ChatReceived.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* Session() const { return session_; }

    // A client text on `channel`: "sender: text" with a sender, else the text.
    void AddMessage(const std::wstring& text, uint32_t channel, const std::wstring& sender = {});
    // A chat message from the session (dropped while suppression is on): the line with
    // its channel prefix, whisper arrow, staff tag and item links; a whisper from
    // another player queues the whisper sound and makes its sender the whisper target.
    void OnChatMessage(const std::wstring& sender, const std::wstring& text, const std::vector<Items::ChatLink>& links,
                       uint8_t flags);

    // A submitted line: the hidechat and showchat commands, else the other local
    // commands, else the session's command parser.
    ChatOutcome Submit(const SentLine& line);

    ChatLog log;
    ItemLinkSet links;
    bool suppression = false;
    std::wstring whisperTarget;
    // The local player's character name: lines from it name no sender to click.
    std::wstring ownName;
    // The item the game cursor holds (none: the cursor holds nothing).
    std::function<const Items::Item*()> heldItem;
    // Queues an interface sound for the frame (the in-game state plays each once).
    std::function<void(const std::wstring& path)> queueSound;

private:
    Clock clock_;
    Network::InstanceSession* session_ = nullptr;
};

// What a right click on a log line opens the player menu with: nothing for a line
// without a sender or without a session; the sender and the account name the session
// knows (empty when unknown); for a Global or Trade line of a player who is not staff,
// the line's text and the digest of that one message as what a report concerns (the
// menu's OpenForMessage), else no report text (its OpenAt).
struct ChatLineTarget {
    bool any = false;
    std::wstring characterName;
    std::wstring accountName;
    bool forMessage = false;
    std::wstring reportText;
    Utility::Sha256Digest reportDigest{};
};
ChatLineTarget ChatLineClickTarget(const ChatContext& chat, const ChatLine& line);

// The hidechat or showchat command: true when the line was one (its first word after
// the '/' is "hidechat" or "showchat", case-sensitive); the log's fade is set.
bool HideShowChatCommand(const std::wstring& line, ChatLog& log);
// The same, telling which of the two it was (Sent: neither).
ChatOutcome HideShowChatOutcome(const std::wstring& line, ChatLog& log);
// Every other line: /cls, the suppression toggle, /itemlevel with a held item, lines
// that go nowhere, and the rest to the session.
// Notice: a text was added to the log; Sent: handed to the session's command parser.
ChatOutcome ChatCommand(ChatContext& chat, const SentLine& line);

// The text a line is submitted with: trimmed of white space at both ends unless it has
// links, whose offsets must stay valid.
std::wstring SubmittedText(const std::wstring& text, bool hasLinks);

// A received message as a log line.
struct ChatMessageLine {
    std::wstring text;
    uint32_t channel = 0;
    std::wstring_view senderName;   // without its prefix: a view into the sender given
    wchar_t senderMark = 0;         // the sender's channel prefix (0: none)
    uint32_t bodyStart = 0;         // where the message's own text begins in `text`
    std::vector<ChatRun> linkRanges;
};
// `linkNames` gives each link's name and colour in order; a link whose position falls
// outside the line ends the links.
ChatMessageLine BuildChatMessageLine(const std::wstring& sender, const std::wstring& text, uint8_t flags,
                                     const std::vector<std::pair<uint32_t, std::pair<std::wstring, uint32_t>>>& links);

}  // namespace UI
