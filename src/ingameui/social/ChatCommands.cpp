/*
 * Turns received messages into log lines, and typed lines into local actions or text for the
 * server. OnChatMessage resolves the linked items, has BuildChatMessageLine lay out the sender
 * part and the body, updates the whisper target and adds the result to the log. Submit tries the
 * two fade commands first, then ChatCommand, which handles its own commands, drops incomplete
 * lines and passes the rest to the session. Both directions share the context's log, suppression
 * flag and whisper target.
 */
#include "ingameui/social/ChatCommands.h"

#include "platform/System.h"
#include "ingameui/social/ChatChannels.h"
#include "items/Components.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"

#include <algorithm>
#include <cwctype>
#include <sstream>

namespace UI {

namespace {

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

std::wstring Trimmed(const std::wstring& text)
{
    // The second scan stops at first, so a text of blanks only gives an empty string.
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

ChatContext::ChatContext(Clock clock) : clock_(std::move(clock))
{
    // Calling an empty std::function throws, so a context made without a clock gets the
    // platform's.
    if (!clock_) clock_ = [] { return Platform::MonotonicMilliseconds(); };
}

void ChatContext::SetSession(Network::InstanceSession* session)
{
    session_ = session;
    links.SetSession(session);
}

// Does not look at suppression, so local notices appear even while received messages are being
// dropped.
void ChatContext::AddMessage(const std::wstring& text, uint32_t channel, const std::wstring& sender)
{
    ChatLog::NewLine line;
    line.channel = channel;
    line.text = sender.empty() ? text : sender + L": " + text;
    log.AddLine(std::move(line), clock_());
}

// The sender's first character picks the channel if it is a known prefix, and stays in the shown
// text. Sender "#Bob" with text "hi" gives "#Bob: hi" on the Global channel, with bodyStart 6.
ChatMessageLine BuildChatMessageLine(const std::wstring& sender, const std::wstring& text, uint8_t flags,
                                     const std::vector<std::pair<uint32_t, std::pair<std::wstring, uint32_t>>>& links)
{
    ChatMessageLine made;
    std::wstring_view name = sender;
    wchar_t prefix = 0;
    if (!name.empty()) {
        if (const uint32_t channel = ChatChannelOfPrefix(name[0]); channel != kNoChannel) {
            made.channel = channel;
            prefix = made.senderMark = name[0];
            name.remove_prefix(1);
        }
    }
    made.senderName = name;
    std::wstring_view arrow, tag;
    if (!sender.empty()) {
        // The direction arrow takes precedence, so a whisper carries no staff tag, and Dev wins
        // when both staff flags are set.
        if (made.channel == kWhisperChannel) arrow = (flags & kChatOwnMessage) ? L"\u2014>" : L"<\u2014";
        else if (flags & kChatDeveloper) tag = L" (Dev)";
        else if (flags & kChatModerator) tag = L" (Mod)";
    }
    // The line is built in one string of its final length: a line arrives with every
    // message, so nothing is built twice.
    size_t length = text.size();
    if (!sender.empty()) length += (prefix != 0 ? 1 : 0) + arrow.size() + name.size() + tag.size() + 2;
    for (const auto& [offset, shown] : links) length += shown.first.size();
    made.text.reserve(length);
    if (!sender.empty()) {
        if (prefix != 0) made.text += prefix;
        made.text += arrow;
        made.text += name;
        made.text += tag;
        made.text.append(L": ", 2);
    }
    // From here on textStart also carries the growth from links already written. Each link
    // replaces one character: with a body starting at 6, offset 1 and "Axe" write at 7 and move
    // textStart to 8, so offset 3 lands at 11. The offsets must therefore come in ascending order.
    size_t textStart = made.text.size();
    made.bodyStart = static_cast<uint32_t>(textStart);
    made.text += text;
    for (const auto& [offset, shown] : links) {
        const size_t position = static_cast<size_t>(offset) + textStart;
        // Stopping instead of skipping keeps linkRanges matched one to one with the first links,
        // which OnChatMessage relies on.
        if (position >= made.text.size()) break;
        made.text.replace(position, 1, shown.first);
        made.linkRanges.push_back({position, shown.first.size(), shown.second});
        textStart += shown.first.size() - 1;
    }
    return made;
}

void ChatContext::OnChatMessage(const std::wstring& sender, const std::wstring& text,
                                const std::vector<Items::ChatLink>& received, uint8_t flags)
{
    // A suppressed message is dropped whole: no sound, no new whisper target, no log line.
    if (suppression) return;
    std::vector<std::pair<uint32_t, std::pair<std::wstring, uint32_t>>> shown;
    for (const Items::ChatLink& link : received) {
        // Ends at the first link without an item, so that shown[k] still belongs to received[k].
        // The remaining placeholders stay in the text.
        if (!link.item.item) break;
        shown.push_back({link.key, {LinkDisplayName(*link.item.item), LinkColour(*link.item.item)}});
    }
    ChatMessageLine made = BuildChatMessageLine(sender, text, flags, shown);
    if (made.channel == kWhisperChannel && (flags & kChatOwnMessage) == 0 && queueSound) queueSound(kWhisperSoundPath);
    // Whispers in both directions set the target. The session's spelling of the name is preferred,
    // and the name as received is used if the player is not known.
    if (made.channel == kWhisperChannel && !made.senderName.empty()) {
        const std::wstring name(made.senderName);
        const Network::KnownPlayerRecord* known =
            session_ != nullptr ? session_->FindPlayerByCharacterName(name) : nullptr;
        whisperTarget = known != nullptr ? known->characterName : name;
    }
    ChatLog::NewLine line;
    line.channel = made.channel;
    line.senderMark = made.senderMark;
    line.bodyStart = made.bodyStart;
    // Only links change the message's text on its way into the line.
    if (!made.linkRanges.empty()) {
        line.links = std::make_unique<ChatLineLinks>();
        line.links->receivedText = text;
        line.links->items.reserve(made.linkRanges.size());
        // There can be fewer ranges than received links, so the ranges set the count. They are
        // moved into the line only after this loop has read them.
        for (size_t k = 0; k < made.linkRanges.size(); ++k)
            line.links->items.push_back({made.linkRanges[k].start, made.linkRanges[k].length, received[k].item.item});
        line.links->ranges = std::move(made.linkRanges);
    }
    // Swapped, not moved: the move read the new text's length and capacity in one load
    // just after they were stored apart, and stalled on every received line.
    line.text.swap(made.text);
    line.playerMessage = true;
    if (made.senderName != ownName) line.sender = made.senderName;
    line.flags = flags;
    log.AddLine(std::move(line), clock_());
}

ChatOutcome ChatContext::Submit(const SentLine& line)
{
    // Sent here means that the line was not one of the fade commands, so ChatCommand gets it next.
    const ChatOutcome local = HideShowChatOutcome(line.text, log);
    return local != ChatOutcome::Sent ? local : ChatCommand(*this, line);
}

ChatLineTarget ChatLineClickTarget(const ChatContext& chat, const ChatLine& line)
{
    ChatLineTarget target;
    if (line.senderIndex == ChatLine::kNoSender || chat.Session() == nullptr) return target;
    target.any = true;
    target.characterName = chat.log.SenderOf(line);
    if (const Network::KnownPlayerRecord* known = chat.Session()->FindPlayerByCharacterName(target.characterName))
        target.accountName = known->playerName;
    const bool staff = (line.flags & (kChatDeveloper | kChatModerator)) != 0;
    // Only Global and Trade lines from senders without a staff flag carry the text and digest for
    // a report; others give just the names.
    if (staff || (line.channel != kGlobalChannel && line.channel != kTradeChannel)) return target;
    target.forMessage = true;
    target.reportText = line.text;
    target.reportDigest = chat.log.DigestOf(line);
    return target;
}

// Only the first word is compared, and its case matters: "/hidechat now" is taken, "/HideChat" is
// not.
ChatOutcome HideShowChatOutcome(const std::wstring& line, ChatLog& log)
{
    if (line.empty() || line[0] != L'/') return ChatOutcome::Sent;
    std::wistringstream in(line.substr(1));
    std::wstring word;
    in >> word;
    if (word == L"hidechat") {
        log.SetFade(0, 0);
        return ChatOutcome::HideChat;
    }
    if (word == L"showchat") {
        log.SetFade(ChatLog::kFadeDelayMs, ChatLog::kFadeDurationMs);
        return ChatOutcome::ShowChat;
    }
    return ChatOutcome::Sent;
}

bool HideShowChatCommand(const std::wstring& line, ChatLog& log)
{
    return HideShowChatOutcome(line, log) != ChatOutcome::Sent;
}

ChatOutcome ChatCommand(ChatContext& chat, const SentLine& line)
{
    // The lower case copy serves only for comparing whole lines, so "/CLS" clears the log but
    // "/cls now" does not. What goes to the server keeps its case.
    std::wstring lower = line.text;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (lower == L"/cls") {
        chat.log.Clear();
        return ChatOutcome::Cleared;
    }
    if (lower == L"/togglenochat" || lower == L"/nochat") {
        // The notice is chosen before the flag flips, so a flag that is still set announces OFF.
        chat.AddMessage(chat.suppression ? L"Chat suppression OFF" : L"Chat suppression ON", kLocalChannel);
        chat.suppression = !chat.suppression;
        return ChatOutcome::Notice;
    }
    // The checks below, the length limit included, work on the collapsed text, which is also what
    // the server gets along with its link offsets.
    const ItemLinkSet::Collapsed collapsed = ItemLinkSet::Collapse(line.text, line.links);
    const std::wstring& text = collapsed.text;
    const size_t blank = std::find_if(text.begin(), text.end(), IsBlank) - text.begin();
    // In "@Bob hi" the blank is at 4, so the name is the 3 characters from 1. This runs before the
    // drop checks: "@Bob " is dropped below but still makes Bob the whisper target.
    if (!text.empty() && text[0] == L'@' && blank < text.size()) {
        const std::wstring name = text.substr(1, blank - 1);
        const Network::KnownPlayerRecord* known =
            chat.Session() != nullptr ? chat.Session()->FindPlayerByCharacterName(name) : nullptr;
        chat.whisperTarget = known != nullptr ? known->characterName : name;
    }
    // The empty case must leave here, since the checks below read text[0].
    if (text.empty() || text.size() > kMaxChatLineLength) return ChatOutcome::Dropped;
    // A lone prefix of a channel the player can choose is no message. A lone "*" goes on, as
    // Server is not selectable.
    if (text.size() == 1) {
        const uint32_t channel = ChatChannelOfPrefix(text[0]);
        if (channel != kNoChannel && ChatChannelTable[channel].selectable) return ChatOutcome::Dropped;
    }
    // Catches a whisper with no blank after the name, or with nothing after that blank.
    if (text[0] == L'@' && (blank >= text.size() || blank == text.size() - 1)) return ChatOutcome::Dropped;
    // With nothing on the cursor the command falls through and is sent to the server like other
    // text.
    if (text == L"/itemlevel" && chat.heldItem) {
        if (const Items::Item* held = chat.heldItem()) {
            if (const auto* mods = held->Get<Items::Mods>()) {
                chat.AddMessage(L"Item on cursor is level " + std::to_wstring(mods->itemLevel), kGlobalChannel);
            } else {
                chat.AddMessage(L"Item on cursor doesn't have a level (it needs to be one that can get mods)",
                                kGlobalChannel);
            }
            return ChatOutcome::Notice;
        }
    }
    if (chat.Session() != nullptr) chat.Session()->ServerChatCommand(text, collapsed.offsets);
    // Also returned without a session, so Sent tells that the line was not handled locally, not
    // that it was delivered.
    return ChatOutcome::Sent;
}

// Text with links is left untrimmed, because cutting leading blanks would shift the places its
// links refer to.
std::wstring SubmittedText(const std::wstring& text, bool hasLinks) { return hasLinks ? text : Trimmed(text); }

}  // namespace UI
