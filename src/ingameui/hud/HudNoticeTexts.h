// The texts (and sounds) of the HUD's notices, apart from the controls that show them, so
// that the owner and the tools build them the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace UI {

// An area's name as the "Entering ..." line says it: unchanged when it begins with "The "
// or its first word ends in an apostrophe or an apostrophe and one more character,
// otherwise "the " before it.
std::wstring ArticleForAreaName(const std::wstring& name);
// The rich text of the entering line.
std::wstring EnteringAreaText(const std::wstring& name);

// The passive points still to spend: the session's two counts added, less the allocated
// skills, less one (the starting node). Negative when more are allocated than counted.
int64_t AvailablePassivePoints(uint32_t first, uint32_t second, size_t allocated);
// The points button's tooltip; none when the button is hidden (no points).
std::optional<std::wstring> AvailablePointsText(int64_t points);

// What a friend notice reads of one record of the friends list.
struct FriendRecordView {
    std::wstring name;           // the account name, the friends list's key
    std::wstring characterName;
    std::wstring statusText;
    bool online = false;
};
// The notices a change of a listed friend gives, in order (online first, then status).
std::vector<std::wstring> FriendNoticeTexts(const FriendRecordView& now, const FriendRecordView& before);

inline constexpr const wchar_t* kPartyJoinsSound = L"Audio/Sound Effects/UI/Party_Note/Player_Joins.ogg";
inline constexpr const wchar_t* kPartyLeavesSound = L"Audio/Sound Effects/UI/Party_Note/Player_Leaves.ogg";
inline constexpr const wchar_t* kPartyHostileSound = L"Audio/Sound Effects/UI/Party_Note/Declare_Hostile.ogg";
inline constexpr const wchar_t* kPartyInviteSound = L"Audio/Sound Effects/UI/Party_Note/Player_Invite.ogg";
inline constexpr const wchar_t* kGemReadySound = L"Audio/Sound Effects/Misc/Skill_Gem_Level_Button.ogg";

struct PartyNotice {
    std::wstring text;
    const wchar_t* sound = nullptr;  // none
};
// A party member's change: type 0 leader, 1 invited, 2 joined, 3 left. `hostile`: a known
// player of that name stands on another team (heard only outside towns). None for a type
// past 3.
std::optional<PartyNotice> PartyMemberNotice(const std::wstring& name, uint32_t type, bool town, bool hostile);

// The chat line of a gem ready to level up.
std::wstring GemReadyText(const std::wstring& gemName);
// A gem's colour by the attribute it asks most of (strength before dexterity before
// intelligence on a tie): 1 red, 2 green, 3 blue; 4 white when it asks for none.
uint32_t GemColourOf(uint32_t strength, uint32_t dexterity, uint32_t intelligence);
// The "Data/MiscAnimated.dat" row (1-based) of the gem-ready effect for a gem colour.
uint32_t GemReadyEffectRow(uint32_t colour);

}  // namespace UI
