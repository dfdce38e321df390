#include "ingameui/social/ChatLog.h"

#include "ingameui/social/ChatChannels.h"
#include "items/ChatRecords.h"

#include <algorithm>
#include <cmath>

namespace UI {

std::vector<ChatRun> ColourChatLine(std::wstring_view text, uint32_t bodyColour, uint32_t channelColour,
                                    const std::vector<ChatRun>& linkRanges)
{
    std::vector<ChatRun> runs;
    const size_t n = text.size();
    const size_t colon = text.find(L':');
    // At most the sender's part, a gap and a range for each link, and the rest.
    runs.reserve((colon != std::wstring_view::npos ? 1 : 0) + 2 * linkRanges.size() + 1);
    size_t at = 0;
    if (colon != std::wstring_view::npos) {
        runs.push_back({0, colon + 1, channelColour});
        at = colon + 1;
    }
    for (const ChatRun& range : linkRanges) {
        const size_t start = std::max(range.start, at);
        if (start >= n) break;
        const size_t end = std::min(n, range.start + std::min(range.length, n - std::min(range.start, n)));
        if (end <= start) continue;
        if (start > at) runs.push_back({at, start - at, bodyColour});
        runs.push_back({start, end - start, range.colour});
        at = end;
    }
    if (at < n) runs.push_back({at, n - at, bodyColour});
    return runs;
}

std::vector<ChatRun> ChatLine::Runs() const
{
    static const std::vector<ChatRun> none;
    return ColourChatLine(text, bodyColour, channelColour, links ? links->ranges : none);
}

bool ChatLines::PushDroppingOldest(ChatLine&& line, size_t capacity)
{
    if (slots_.size() < capacity) {
        // A log that fills keeps its slots from the first line on.
        if (slots_.capacity() == 0) slots_.reserve(capacity);
        slots_.push_back(std::move(line));
        return false;
    }
    if (slots_.empty()) return false;
    slots_[first_] = std::move(line);
    first_ = first_ + 1 < slots_.size() ? first_ + 1 : 0;
    return true;
}

void ChatLines::clear()
{
    slots_.clear();
    first_ = 0;
}

void ChatLog::AddLine(NewLine&& line, uint64_t now)
{
    ChatLine& made = pending_.emplace_back(false).line;
    made.channel = line.channel;
    made.alwaysShown = (line.flags & kChatAlwaysShown) != 0;
    made.flags = line.flags;
    made.serial = nextSerial_++;
    // The sender's name is kept once in the log's list (which no update walks), so the
    // line itself holds only its index.
    if (line.playerMessage && !line.sender.empty() && (line.flags & kChatSystem) == 0) {
        made.senderIndex = InternSender(line.sender);
        made.senderMark = line.senderMark;
    }
    made.bodyStart = line.bodyStart;
    uint32_t body = kChatBodyColour;
    if (line.flags & kChatDeveloper) body = kChatDeveloperColour;
    else if (line.flags & kChatModerator) body = kChatModeratorColour;
    uint32_t channelColour = ChatChannelColour(line.channel);
    if (line.flags & kChatSystem) body = channelColour = kChatSystemColour;
    made.bodyColour = body;
    made.channelColour = channelColour;
    made.links = std::move(line.links);
    made.text = std::move(line.text);
    made.expiry = now + fadeDelay_;
    latestExpiry_ = std::max(latestExpiry_, made.expiry);
}

void ChatLog::Clear()
{
    pending_.emplace_back(true);
}

void ChatLog::ShowChannel(uint32_t channel)
{
    if (channel >= 64 || ChannelShown(channel)) return;
    shownChannels_ |= uint64_t{1} << channel;
    dirty_ = walkAll_ = true;
}

void ChatLog::HideChannel(uint32_t channel)
{
    if (!ChannelShown(channel)) return;
    shownChannels_ &= ~(uint64_t{1} << channel);
    dirty_ = walkAll_ = true;
}

void ChatLog::SetFade(uint32_t delayMs, uint32_t durationMs)
{
    // A shorter delay lets the next lines expire before those already here.
    if (delayMs < fadeDelay_) disorderUntil_ = std::max(disorderUntil_, latestExpiry_);
    if (delayMs != fadeDelay_ || durationMs != fadeDuration_) walkAll_ = true;
    fadeDelay_ = delayMs;
    fadeDuration_ = durationMs;
}

uint16_t ChatLog::InternSender(std::wstring_view name)
{
    if (name.empty()) return ChatLine::kNoSender;
    const auto found = std::find_if(senders_.begin(), senders_.end(), [name](const std::wstring& known) {
        return known.size() == name.size() && std::wstring_view(known) == name;
    });
    if (found != senders_.end()) return static_cast<uint16_t>(found - senders_.begin());
    // The index is 16 bits wide with 0xFFFF meaning none: past that the line keeps no
    // sender rather than naming another.
    if (senders_.size() >= ChatLine::kNoSender) return ChatLine::kNoSender;
    senders_.emplace_back(name);
    return static_cast<uint16_t>(senders_.size() - 1);
}

std::wstring ChatLog::SenderOf(const ChatLine& line) const
{
    return line.senderIndex < senders_.size() ? senders_[line.senderIndex] : std::wstring();
}

Utility::Sha256Digest ChatLog::DigestOf(const ChatLine& line) const
{
    if (line.senderIndex >= senders_.size()) return {};
    Items::ChatMessageWithItems body;
    if (line.senderMark != 0) body.sender.push_back(line.senderMark);
    body.sender += senders_[line.senderIndex];
    body.text = line.links ? line.links->receivedText
                           : line.text.substr(std::min<size_t>(line.bodyStart, line.text.size()));
    return Items::ChatMessageDigest(body);
}

void ChatLog::FadeLine(ChatLine& line, uint64_t now, bool windowFaded, uint8_t windowAlpha,
                       float windowOpacity) const
{
    if (!IsShown(line)) {
        line.visible = false;
        return;
    }
    if (windowFaded) {
        if (line.expiry != 0 && now >= line.expiry) {
            const uint64_t since = now - line.expiry;
            if (since < fadeDuration_) {
                line.opacity = 1.0f - static_cast<float>(since) / static_cast<float>(fadeDuration_);
            } else {
                line.expiry = 0;
            }
        }
        if (line.expiry == 0 && static_cast<int>(line.opacity * 255.0f) != windowAlpha) line.opacity = windowOpacity;
    } else if (line.opacity < windowOpacity) {
        line.opacity = windowOpacity;
    }
    // One threshold both ways: a line faded to below one step of 255 would otherwise be
    // hidden and shown again on alternate frames.
    const bool clear = static_cast<int>(line.opacity * 255.0f) == 0;
    if (line.visible && windowFaded && clear) line.visible = false;
    else if (!line.visible && (!windowFaded || !clear)) line.visible = true;
}

void ChatLog::Update(uint64_t now, bool windowFaded, uint8_t windowAlpha)
{
    // The list moves aside first: an add made while applying (none today) waits a frame.
    applying_.swap(pending_);
    size_t added = 0;
    for (Pending& entry : applying_) {
        dirty_ = true;
        if (entry.clear) {
            lines_.clear();
            settled_ = 0;
            added = 0;
            continue;
        }
        ++added;
        if (lines_.PushDroppingOldest(std::move(entry.line), kMaxLines) && settled_ > 0) --settled_;
    }
    applying_.clear();

    if (windowFaded != lastFaded_ || windowAlpha != lastAlpha_) walkAll_ = true;
    lastFaded_ = windowFaded;
    lastAlpha_ = windowAlpha;
    const float windowOpacity = static_cast<float>(windowAlpha) / 255.0f;
    const size_t count = lines_.size();
    const size_t firstNew = count - std::min(added, count);
    size_t from = firstNew;
    if (walkAll_) {
        walkAll_ = false;
        settled_ = 0;
        from = 0;
    } else if (windowFaded) {
        // The settled front stays as it is; past it the lines whose fade may have begun.
        // While the expiries are in order the first line still waiting ends the walk.
        const bool ordered = now >= disorderUntil_;
        for (size_t i = settled_; i < firstNew; ++i) {
            ChatLine& line = lines_[i];
            if (ordered && line.expiry > now) break;
            FadeLine(line, now, windowFaded, windowAlpha, windowOpacity);
        }
    }
    // With the window open and nothing else changed, only the new lines can differ.
    for (size_t i = from; i < count; ++i) FadeLine(lines_[i], now, windowFaded, windowAlpha, windowOpacity);
    if (windowFaded)
        while (settled_ < count && (!IsShown(lines_[settled_]) || lines_[settled_].expiry == 0)) ++settled_;
}

}  // namespace UI
