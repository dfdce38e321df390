// The action tables and the key-name tables.
#include "settings/ActionKeys.h"

namespace Settings {

namespace {

// One action: setting key, description, default virtual-key code.
struct ActionRow {
    // The name is stored in users' files under ACTION_KEYS, so renaming one loses the binding
    // saved under the old name.
    const wchar_t* name;
    const wchar_t* description;
    int32_t code;
};

// The row's position is the action index and must agree with ActionIndex: row 5 is kSkill1, for
// instance. A missing row would still compile and leave null names at the end of the table.
constexpr ActionRow kActions[kActionCount] = {
    {L"use_flask_in_slot1", L"Use flask in slot 1", 49},
    {L"use_flask_in_slot2", L"Use flask in slot 2", 50},
    {L"use_flask_in_slot3", L"Use flask in slot 3", 51},
    {L"use_flask_in_slot4", L"Use flask in slot 4", 52},
    {L"use_flask_in_slot5", L"Use flask in slot 5", 53},
    {L"use_bound_skill1", L"Use bound skill 1", 81},
    {L"use_bound_skill2", L"Use bound skill 2", 87},
    {L"use_bound_skill3", L"Use bound skill 3", 69},
    {L"use_bound_skill4", L"Use bound skill 4", 82},
    {L"use_bound_skill5", L"Use bound skill 5", 84},
    {L"attack_in_place", L"Attack in place", 16},
    {L"weapon_swap", L"Weapon Swap", 88},
    {L"detonate_mines", L"Detonate mines", 68},
    {L"highlight", L"Highlight items and objects", 18},
    {L"highlight_toggle", L"Toggle highlighting", 90},
    {L"enable_corpse_targeting", L"Enable corpse targeting", 65},
    {L"chat", L"Chat", 13},
    {L"open_map", L"Open/close the map", 9},
    {L"open_options", L"Open the options panel", 79},
    {L"open_character_panel", L"Open the character panel", 67},
    {L"open_social_panel", L"Open the social panel", 83},
    {L"open_ladder_panel", L"Open the ladder panel", 76},
    {L"open_inventory_panel", L"Open the inventory panel", 73},
    {L"open_world_panel", L"Open the world panel", 85},
    {L"open_passive_skills_panel", L"Open the passive skills panel", 80},
    {L"open_microtransaction_panel", L"Open the microtransaction stash", 77},
    {L"close_panels", L"Close all panels", 32},
    {L"take_screenshot", L"Take a screenshot", 119},
    {L"zoom_in", L"Zoom the camera in", 33},
    {L"zoom_out", L"Zoom the camera out", 34},
};

// Picks one field out of every row through a pointer to member, at compile time, so the three
// public arrays cannot drift apart in order.
template <class T, class Field> constexpr std::array<T, kActionCount> Column(Field field)
{
    std::array<T, kActionCount> column{};
    for (int32_t i = 0; i < kActionCount; ++i) column[static_cast<size_t>(i)] = kActions[i].*field;
    return column;
}

// One bindable key as both layouts name it; an empty short name is the name.
struct KeyRow {
    int32_t code;
    std::wstring name;
    std::wstring shortName;
    std::wstring oldName;
};

// Every key in the order of insertion: the single keys, then the runs of letters,
// digits, function keys and number-pad digits where they fall.
std::vector<KeyRow> KeyRows()
{
    std::vector<KeyRow> rows;
    const auto key = [&rows](int32_t code, std::wstring name, std::wstring shortName = {}, std::wstring oldName = {}) {
        // Both fallbacks copy the name, so they have to come before the push below moves it away.
        // TAB, given alone, ends up with TAB as name, short name and old name.
        if (oldName.empty()) oldName = name;
        if (shortName.empty()) shortName = name;
        rows.push_back({code, std::move(name), std::move(shortName), std::move(oldName)});
    };
    // Code 0 is a real entry, so an action without a key still has a name to show.
    key(0, L"Not Set", L"NIL", L"NOT SET");
    // For letters and digits the virtual-key code equals the character code: A is 65 and 0 is 48.
    for (wchar_t c = L'A'; c <= L'Z'; ++c) key(c, std::wstring(1, c));
    for (wchar_t c = L'0'; c <= L'9'; ++c) key(c, std::wstring(1, c));
    key(32, L"SPACE", L"SPC");
    key(9, L"TAB");
    key(13, L"ENTER", L"ENT");
    key(18, L"ALT");
    key(16, L"SHIFT", L"SHFT");
    key(33, L"PGUP", L"PGU");
    key(34, L"PGDOWN", L"PGD");
    key(186, L";");
    key(191, L"/");
    key(192, L"`");
    key(219, L"[");
    key(220, L"\\");
    key(221, L"]");
    key(222, L"'");
    key(188, L",");
    key(190, L".");
    key(187, L"+");
    key(189, L"-");
    // F1 is 112 and F12 is 123.
    for (int32_t n = 1; n <= 12; ++n) key(111 + n, L"F" + std::to_wstring(n));
    // NUM0 is 96 and NUM9 is 105, with N0 to N9 as the short names.
    for (int32_t n = 0; n <= 9; ++n) key(96 + n, L"NUM" + std::to_wstring(n), L"N" + std::to_wstring(n));
    // The older layout spelled this key differently, so a lookup of NUM= in the old table finds
    // nothing.
    key(146, L"NUM=", L"N=", L"NUMEQUALS");
    return rows;
}

}  // namespace

// constinit makes the compiler reject anything but constant initialisation, so these arrays are
// ready before any run-time initialiser in another source file reads them.
constinit const std::array<const wchar_t*, kActionCount> ActionKeyNames = Column<const wchar_t*>(&ActionRow::name);
constinit const std::array<const wchar_t*, kActionCount> ActionKeyDescriptions =
    Column<const wchar_t*>(&ActionRow::description);
constinit const std::array<int32_t, kActionCount> DefaultActionKeyCodes = Column<int32_t>(&ActionRow::code);

bool KeyNameTable::Insert(int32_t code, const std::wstring& name, const std::wstring& shortName)
{
    // Both maps are checked before either is written, so a refused key leaves no half entry and
    // the maps keep the same number of keys.
    if (byCode_.contains(code) || byName_.contains(name)) return false;
    byCode_.emplace(code, KeyNameEntry{code, name, shortName});
    byName_.emplace(name, code);
    return true;
}

// The pointer refers to the map's own node: later insertions leave it valid, but it ends with the
// table.
const KeyNameEntry* KeyNameTable::FindByCode(int32_t code) const
{
    const auto found = byCode_.find(code);
    return found == byCode_.end() ? nullptr : &found->second;
}

std::vector<const KeyNameEntry*> KeyNameTable::Entries() const
{
    std::vector<const KeyNameEntry*> entries;
    entries.reserve(byCode_.size());
    // std::map iterates by ascending key, which gives the code order; the insertion order is not
    // kept.
    for (const auto& entry : byCode_) entries.push_back(&entry.second);
    return entries;
}

void BuildKeyNames(KeyNameTable& table)
{
    for (const KeyRow& row : KeyRows()) table.Insert(row.code, row.name, row.shortName);
}

std::map<std::wstring, int32_t> BuildOldKeyNameTable()
{
    std::map<std::wstring, int32_t> table;
    // emplace keeps the first row if two share an old name.
    for (const KeyRow& row : KeyRows()) table.emplace(row.oldName, row.code);
    return table;
}

}  // namespace Settings
