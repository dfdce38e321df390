/*
 * Builds the wording of the HUD's notices and picks the sound or effect row that goes with some of
 * them. The functions keep no state and show nothing themselves: a caller passes in the current
 * values, and for friends also the previous record, and gets back finished text. Where there may
 * be nothing to announce, the result is an empty optional or an empty list, which the caller must
 * test before showing anything.
 */
#include "ingameui/hud/HudNoticeTexts.h"

namespace UI {

std::wstring ArticleForAreaName(const std::wstring& name)
{
    if (name.starts_with(L"The ")) return name;
    const size_t blank = name.find(L' ');
    if (blank != std::wstring::npos) {
        const std::wstring first = name.substr(0, blank);
        // The length tests below also cover a name that starts with a blank, whose first word is
        // empty. "Hunter's Rest" and "Elders' Hall" stay as they are; "Old Docks" becomes "the Old
        // Docks".
        const size_t length = first.size();
        if (length >= 1 && first[length - 1] == L'\'') return name;
        if (length >= 2 && first[length - 2] == L'\'') return name;
    }
    return L"the " + name;
}

std::wstring EnteringAreaText(const std::wstring& name)
{
    return L"<outlinecolour:argb(128,0,0,0)>{Entering " + ArticleForAreaName(name) + L"...}";
}

int64_t AvailablePassivePoints(uint32_t first, uint32_t second, size_t allocated)
{
    // Each count is widened to signed 64 bits before the sum, so neither the addition nor the
    // subtraction can wrap: 10 + 3 - 8 - 1 gives 4, and 0 + 0 - 2 - 1 gives -3.
    return int64_t{first} + int64_t{second} - static_cast<int64_t>(allocated) - 1;
}

std::optional<std::wstring> AvailablePointsText(int64_t points)
{
    if (points == 0) return std::nullopt;
    return std::to_wstring(points) +
           (points == 1 ? L" passive skill point available" : L" passive skill points available");
}

std::vector<std::wstring> FriendNoticeTexts(const FriendRecordView& now, const FriendRecordView& before)
{
    // The older record fills in when the new one has no character name; with neither, the account
    // name stands alone.
    const std::wstring& character = !now.characterName.empty() ? now.characterName : before.characterName;
    const std::wstring who = character.empty() ? now.name : character + L" (" + now.name + L")";
    std::vector<std::wstring> texts;
    if (now.online != before.online) texts.push_back(who + (now.online ? L" is now online" : L" is now offline"));
    // Clearing a status is a change too, but gives no notice.
    if (now.statusText != before.statusText && !now.statusText.empty())
        texts.push_back(who + L" changed status to \"" + now.statusText + L"\"");
    return texts;
}

std::optional<PartyNotice> PartyMemberNotice(const std::wstring& name, uint32_t type, bool town, bool hostile)
{
    switch (type) {
    case 0: return PartyNotice{name + L" has become a leader of your party.", nullptr};
    case 1: return PartyNotice{name + L" has been invited to your party.", nullptr};
    case 2: return PartyNotice{name + L" has joined your party.", kPartyJoinsSound};
    case 3:
        return PartyNotice{name + L" has left the party.", !town && hostile ? kPartyHostileSound : kPartyLeavesSound};
    default: return std::nullopt;
    }
}

std::wstring GemReadyText(const std::wstring& gemName)
{
    return L"Your " + gemName + L" gem is now ready to level up.";
}

uint32_t GemColourOf(uint32_t strength, uint32_t dexterity, uint32_t intelligence)
{
    // Must come first: three zeros would pass the tie test below and count as strength.
    if (strength == 0 && dexterity == 0 && intelligence == 0) return 4;
    if (strength >= dexterity && strength >= intelligence) return 1;
    return dexterity >= intelligence ? 2 : 3;
}

uint32_t GemReadyEffectRow(uint32_t colour)
{
    // Colours 1 and 4 share a row, as does any value outside the known ones.
    return colour == 2 ? 71u : colour == 3 ? 72u : 70u;
}

}  // namespace UI
