#include "ingameui/social/ChatLog.h"

#include "ingameui/social/ChatChannels.h"

#include <algorithm>
#include <cmath>

namespace UI {

std::vector<ChatRun> ColourChatLine(std::wstring_view text, uint32_t bodyColour, uint32_t channelColour,
                                    const std::vector<ChatRun>& linkRanges)
{
    std::vector<ChatRun> runs;
    const size_t n = text.size();
    size_t at = 0;
    if (const size_t colon = text.find(L':'); colon != std::wstring_view::npos) {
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

void ChatLog::AddLine(NewLine line, uint64_t now)
{
    Pending pending;
    ChatLine& made = pending.line;
    made.channel = line.channel;
    made.alwaysShown = (line.flags & kChatAlwaysShown) != 0;
    made.flags = line.flags;
    pending.playerMessage = line.playerMessage && !line.sender.empty() && (line.flags & kChatSystem) == 0;
    if (pending.playerMessage) {
        pending.sender = std::move(line.sender);
        made.digest = line.digest;
    }
    uint32_t body = kChatBodyColour;
    if (line.flags & kChatDeveloper) body = kChatDeveloperColour;
    else if (line.flags & kChatModerator) body = kChatModeratorColour;
    uint32_t channelColour = ChatChannelColour(line.channel);
    if (line.flags & kChatSystem) body = channelColour = kChatSystemColour;
    made.runs = ColourChatLine(line.text, body, channelColour, line.linkRanges);
    made.text = std::move(line.text);
    made.expiry = now + fadeDelay_;
    pending_.push_back(std::move(pending));
}

void ChatLog::Clear()
{
    Pending pending;
    pending.clear = true;
    pending_.push_back(std::move(pending));
}

void ChatLog::ShowChannel(uint32_t channel)
{
    if (shownChannels_.insert(channel).second) dirty_ = true;
}

void ChatLog::HideChannel(uint32_t channel)
{
    if (shownChannels_.erase(channel) != 0) dirty_ = true;
}

uint16_t ChatLog::InternSender(const std::wstring& name)
{
    if (name.empty()) return ChatLine::kNoSender;
    const auto found = std::find(senders_.begin(), senders_.end(), name);
    if (found != senders_.end()) return static_cast<uint16_t>(found - senders_.begin());
    // The index is 16 bits wide with 0xFFFF meaning none: past that the line keeps no
    // sender rather than naming another.
    if (senders_.size() >= ChatLine::kNoSender) return ChatLine::kNoSender;
    senders_.push_back(name);
    return static_cast<uint16_t>(senders_.size() - 1);
}

std::wstring ChatLog::SenderOf(const ChatLine& line) const
{
    return line.senderIndex < senders_.size() ? senders_[line.senderIndex] : std::wstring();
}

void ChatLog::Update(uint64_t now, bool windowFaded, uint8_t windowAlpha)
{
    // The list moves aside first: an add made while applying (none today) waits a frame.
    std::vector<Pending> pending;
    pending.swap(pending_);
    for (Pending& entry : pending) {
        dirty_ = true;
        if (entry.clear) {
            lines_.clear();
            continue;
        }
        if (entry.playerMessage) entry.line.senderIndex = InternSender(entry.sender);
        lines_.push_back(std::move(entry.line));
        if (lines_.size() > kMaxLines) lines_.pop_front();
    }

    const float windowOpacity = static_cast<float>(windowAlpha) / 255.0f;
    for (ChatLine& line : lines_) {
        if (!IsShown(line)) {
            line.visible = false;
            continue;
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
        if (line.visible && windowFaded && static_cast<int>(line.opacity * 255.0f) == 0) line.visible = false;
        else if (!line.visible && (!windowFaded || line.opacity != 0.0f)) line.visible = true;
    }
}

}  // namespace UI
