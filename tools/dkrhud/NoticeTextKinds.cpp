// `dkrhud text` kinds of the HUD's notices: the entering line, the passive points button,
// friend and party notices.
#include "TextKinds.h"

#include "ingameui/hud/HudNoticeTexts.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace HudTool {

// Takes decimal digits only: from_chars reads no sign or leading space into an unsigned value, the
// end check refuses "12a", and 4294967296 fails as out of range. None thus stays distinct from a
// valid 0.
std::optional<uint32_t> WholeCount(const std::string& text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

namespace {

std::optional<std::string> Article(const std::vector<std::string>& args)
{
    if (args.size() != 1) return std::nullopt;
    return Platform::Utf8FromWide(UI::EnteringAreaText(Platform::WideFromUtf8(args[0])));
}

// None means bad arguments, while "hidden" is a proper answer: the counts were read, but there is
// no text for the resulting number of points.
std::optional<std::string> Points(const std::vector<std::string>& args)
{
    if (args.size() != 3) return std::nullopt;
    const auto first = WholeCount(args[0]), second = WholeCount(args[1]), allocated = WholeCount(args[2]);
    if (!first || !second || !allocated) return std::nullopt;
    const std::optional<std::wstring> text = UI::AvailablePointsText(UI::AvailablePassivePoints(*first, *second, *allocated));
    return text ? Platform::Utf8FromWide(*text) : std::string("hidden");
}

// The old and new values alternate in the arguments, so each record picks its own: the new one
// takes 0, 4 and 6, the old one 1, 3 and 5, and both share the friend's name at 2. Swapping an
// index would compare the wrong states.
std::optional<std::string> Friend(const std::vector<std::string>& args)
{
    if (args.size() != 7) return std::nullopt;
    const auto wasOnline = Tools::ZeroOrOne(args[3]), isOnline = Tools::ZeroOrOne(args[4]);
    if (!wasOnline || !isOnline) return std::nullopt;
    using Platform::WideFromUtf8;
    const UI::FriendRecordView now{WideFromUtf8(args[2]), WideFromUtf8(args[0]), WideFromUtf8(args[6]), *isOnline};
    const UI::FriendRecordView before{WideFromUtf8(args[2]), WideFromUtf8(args[1]), WideFromUtf8(args[5]), *wasOnline};
    const std::vector<std::wstring> texts = UI::FriendNoticeTexts(now, before);
    if (texts.empty()) return std::string("none");
    std::string out;
    // The line break goes in front of each text but the first, so the output has no trailing one.
    for (const std::wstring& text : texts) out += (out.empty() ? "" : "\n") + Platform::Utf8FromWide(text);
    return out;
}

// A type for which there is no notice returns none, just like a malformed argument, whereas Friend
// answers "none" as text. Here the word "none" only fills the sound's place after the bar.
std::optional<std::string> Party(const std::vector<std::string>& args)
{
    if (args.size() != 4) return std::nullopt;
    const auto type = WholeCount(args[1]);
    const auto town = Tools::ZeroOrOne(args[2]), hostile = Tools::ZeroOrOne(args[3]);
    if (!type || !town || !hostile) return std::nullopt;
    const std::optional<UI::PartyNotice> notice =
        UI::PartyMemberNotice(Platform::WideFromUtf8(args[0]), *type, *town, *hostile);
    if (!notice) return std::nullopt;
    return Platform::Utf8FromWide(notice->text) + " | " +
           (notice->sound != nullptr ? Platform::Utf8FromWide(notice->sound) : std::string("none"));
}

// The argument names are in the order in which the functions index them, so the two must change
// together. The array size is written out and has to grow with a new kind.
constexpr std::array<TextKind, 4> kNoticeKinds{{
    {"article", "NAME", &Article},
    {"points", "A B N", &Points},
    {"friend", "NEWCHAR OLDCHAR FRIEND OLDONLINE NEWONLINE OLDSTATUS NEWSTATUS", &Friend},
    {"party", "NAME TYPE TOWN HOSTILE", &Party},
}};

}  // namespace

std::span<const TextKind> NoticeTextKinds()
{
    // The span refers to an array of static lifetime, so callers may keep it.
    return kNoticeKinds;
}

}  // namespace HudTool
