// The chat log: the lines of the chat, oldest first, at most 500, each with its channel,
// its colour runs, its sender, the message it shows as received (whose digest a report
// carries, made only when asked) and its fade.
// Lines added or cleared are applied at the log's next update, so that a line coming in
// while the session dispatches its events never changes the rows being walked. The
// window draws each shown line as a row of its runs at the line's opacity; drawing,
// scrolling and the item pictures over links are the window's.
#pragma once

#include "app/Sha256.h"
#include "ui/text/MarkupFormatter.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Items {
class Item;
}

namespace UI {

enum ChatMessageFlags : uint8_t {
    kChatDeveloper = 0x01,
    kChatAlwaysShown = 0x02,
    kChatOwnMessage = 0x04,
    kChatModerator = 0x08,
    kChatSystem = 0x10,
};

inline constexpr uint32_t kChatBodyColour = 0xFFFFFFFF;
inline constexpr uint32_t kChatDeveloperColour = 0xFFF7C540;
inline constexpr uint32_t kChatModeratorColour = 0xFF5EAFF2;
inline constexpr uint32_t kChatSystemColour = 0xFF4AE63A;

// A stretch of a line's text in one colour.
using ChatRun = ColouredRun;

// The colouring of a line: the part up to and with the first ':' in the channel colour,
// each link range in its own colour, everything else in the body colour. Ranges are
// taken in order; one that starts before the end reached so far or runs past the text
// is cut to what is left, so the runs always cover the text once, in order. The text is
// never read as markup.
std::vector<ChatRun> ColourChatLine(std::wstring_view text, uint32_t bodyColour, uint32_t channelColour,
                                    const std::vector<ChatRun>& linkRanges);

// An item linked in a line: where its name stands in the line's text (its picture
// covers the first three characters) and the item, kept while the line lives.
struct ChatLineItem {
    size_t offset = 0;
    size_t length = 0;
    std::shared_ptr<const Items::Item> item;
};

// What a line with item links keeps besides its text: the link ranges it is coloured
// by, the items, and the message's text as received (the links renamed its
// placeholders in the line's text).
struct ChatLineLinks {
    std::vector<ChatRun> ranges;
    std::vector<ChatLineItem> items;
    std::wstring receivedText;
};

struct ChatLine {
    static constexpr uint16_t kNoSender = 0xFFFF;
    std::wstring text;
    uint64_t expiry = 0;   // tick at which the fade starts; 0 once it has ended
    // Tells lines apart for as long as the log lives (counts up from 1).
    uint64_t serial = 0;
    uint32_t channel = 0;
    // The colours its runs are made from (ColourChatLine); the runs themselves are made
    // when asked, since most lines are never drawn.
    uint32_t bodyColour = kChatBodyColour;
    uint32_t channelColour = 0;
    // Where the message's own text begins in the line's text (which is the text as
    // received unless links renamed it) and, for a player's message, the channel mark
    // its sender came with (0: none): what ChatLog::DigestOf is made from.
    uint32_t bodyStart = 0;
    wchar_t senderMark = 0;
    uint16_t senderIndex = kNoSender;
    uint8_t flags = 0;
    bool alwaysShown = false;
    bool visible = true;
    float opacity = 1.0f;
    // Only lines with links have these.
    std::unique_ptr<ChatLineLinks> links;

    std::vector<ChatRun> Runs() const;
};

// The log's lines, oldest first, in a ring of slots: once the log is full the oldest
// line's slot takes the newest line, so a line never moves once it is in and trimming
// frees nothing but the old line's own text.
class ChatLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ChatLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const ChatLine*;
        using reference = const ChatLine&;
        const_iterator() = default;
        const_iterator(const ChatLines* lines, size_t index) : lines_(lines), index_(index) {}
        reference operator*() const { return (*lines_)[index_]; }
        pointer operator->() const { return &(*lines_)[index_]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++index_;
            return was;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_ && lines_ == other.lines_; }

    private:
        const ChatLines* lines_ = nullptr;
        size_t index_ = 0;
    };

    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const ChatLine& operator[](size_t index) const { return slots_[Slot(index)]; }
    ChatLine& operator[](size_t index) { return slots_[Slot(index)]; }
    const ChatLine& front() const { return (*this)[0]; }
    const ChatLine& back() const { return (*this)[slots_.size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, slots_.size()}; }

    // Appends a line; with `capacity` lines already in, the oldest goes to make room
    // (true: one went).
    bool PushDroppingOldest(ChatLine&& line, size_t capacity);
    void clear();

private:
    size_t Slot(size_t index) const
    {
        const size_t at = first_ + index;
        return at < slots_.size() ? at : at - slots_.size();
    }
    // Every slot holds a line; first_ is the oldest's.
    std::vector<ChatLine> slots_;
    size_t first_ = 0;
};

class ChatLog {
public:
    static constexpr uint32_t kFadeDelayMs = 13000;
    static constexpr uint32_t kFadeDurationMs = 1500;
    static constexpr size_t kMaxLines = 500;

    // What AddLine is given.
    struct NewLine {
        uint32_t channel = 0;
        std::wstring text;
        bool playerMessage = false;
        // Taken into the log's names by AddLine itself: it need not outlive the call.
        std::wstring_view sender;
        // Player lines: the channel mark the sender came with and where the message's
        // own text begins in `text`.
        wchar_t senderMark = 0;
        uint32_t bodyStart = 0;
        uint8_t flags = 0;
        // Lines with item links: their ranges, items and the text as received.
        std::unique_ptr<ChatLineLinks> links;
    };

    // Added at the next update: a line whose arrival is `now`.
    void AddLine(NewLine&& line, uint64_t now);
    // Every line goes at the next update (lines added after this call stay).
    void Clear();
    void ShowChannel(uint32_t channel);
    void HideChannel(uint32_t channel);
    // Channels are the table's (0 to 5) and 7 for none; past 63 none can be shown.
    bool ChannelShown(uint32_t channel) const { return channel < 64 && ((shownChannels_ >> channel) & 1u) != 0; }
    bool IsShown(const ChatLine& line) const { return line.alwaysShown || ChannelShown(line.channel); }

    // Applies the lines added and cleared since the last update, then fades the shown
    // lines: while the window is closed (faded) each is fully visible until its expiry,
    // fades over the fade duration and then follows the window's alpha; while it is open
    // every line is raised to the window's alpha.
    void Update(uint64_t now, bool windowFaded, uint8_t windowAlpha);

    // 0 and 0 make lines show only while the chat is open.
    void SetFade(uint32_t delayMs, uint32_t durationMs);
    uint32_t FadeDelay() const { return fadeDelay_; }
    uint32_t FadeDuration() const { return fadeDuration_; }

    const ChatLines& Lines() const { return lines_; }
    // The sender name of a line; empty for a line without one.
    std::wstring SenderOf(const ChatLine& line) const;
    // The digest of the message a player line shows (what reporting it sends); zero for
    // a line without a sender.
    Utility::Sha256Digest DigestOf(const ChatLine& line) const;
    bool Dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

private:
    uint16_t InternSender(std::wstring_view name);
    // One line's fade step (the same result however often it runs in one update).
    void FadeLine(ChatLine& line, uint64_t now, bool windowFaded, uint8_t windowAlpha, float windowOpacity) const;

    struct Pending {
        // Made by a constructor of its own: an aggregate made with emplace_back() is
        // zeroed whole before its members are set, a cost every received line paid.
        explicit Pending(bool clearing) : clear(clearing) {}
        bool clear;
        ChatLine line;
    };
    ChatLines lines_;
    std::vector<Pending> pending_;
    std::vector<Pending> applying_;
    uint64_t shownChannels_ = 0x3F;   // a bit per channel, 0 to 5 at first
    std::vector<std::wstring> senders_;
    uint32_t fadeDelay_ = kFadeDelayMs;
    uint32_t fadeDuration_ = kFadeDurationMs;
    bool dirty_ = false;
    uint64_t nextSerial_ = 1;

    // What an update walks. Lines [0, settled_) cannot change until the window's fade
    // or alpha, the shown channels or the fade settings change (walkAll_): each is
    // hidden or, with the window faded, past its fade. Expiries rise along the log,
    // except that lines added before the fade delay was shortened may expire after
    // later ones, up to disorderUntil_; until then every unsettled line is walked.
    size_t settled_ = 0;
    bool walkAll_ = true;
    bool lastFaded_ = false;
    uint8_t lastAlpha_ = 0;
    uint64_t latestExpiry_ = 0;
    uint64_t disorderUntil_ = 0;
};

}  // namespace UI
