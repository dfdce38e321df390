// The thirty bindable actions (setting keys, descriptions, default keys) and the
// tables of key names: the current one and the one of the older settings layout.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Settings {

inline constexpr int32_t kActionCount = 30;

// The action indices the heads-up display binds by name: five flasks from kFlask1, five
// skills from kSkill1.
enum ActionIndex : int32_t {
    kFlask1 = 0,
    kSkill1 = 5,
    kAttackInPlace = 10,
    kWeaponSwap = 11,
    kDetonateMines = 12,
    kHighlight = 13,
    kHighlightToggle = 14,
    kCorpseTargeting = 15,
    kChat = 16,
    kOpenMap = 17,
    kOpenOptions = 18,
    kOpenCharacter = 19,
    kOpenSocial = 20,
    kOpenInventory = 22,
    kOpenWorld = 23,
    kOpenPassives = 24,
    kOpenMicrotransactions = 25,
    kClosePanels = 26,
    kScreenshot = 27,
    kZoomIn = 28,
    kZoomOut = 29,
};

// The key of each action's setting in ACTION_KEYS, by action index.
extern const std::array<const wchar_t*, kActionCount> ActionKeyNames;
// What the Keys page shows for each action.
extern const std::array<const wchar_t*, kActionCount> ActionKeyDescriptions;
// The virtual-key code each action is bound to in a fresh file.
extern const std::array<int32_t, kActionCount> DefaultActionKeyCodes;

struct ActionKeyBinding {
    int32_t action = 0;
    int32_t code = 0;   // 0: the action has no key
    friend bool operator==(const ActionKeyBinding&, const ActionKeyBinding&) = default;
};

struct KeyNameEntry {
    int32_t code = 0;
    std::wstring name;        // used in texts: "SPACE"
    std::wstring shortName;   // where space is tight: "SPC"
};

// The keys that can be bound. Unique by code and, separately, by name: an insertion
// whose code or name is already present is dropped.
class KeyNameTable {
public:
    bool Insert(int32_t code, const std::wstring& name, const std::wstring& shortName);
    bool Insert(int32_t code, const std::wstring& name) { return Insert(code, name, name); }
    const KeyNameEntry* FindByCode(int32_t code) const;
    size_t Size() const { return byCode_.size(); }
    // Every entry in code order.
    std::vector<const KeyNameEntry*> Entries() const;

private:
    std::map<int32_t, KeyNameEntry> byCode_;
    std::map<std::wstring, int32_t> byName_;
};

// The 78 keys of the current layout, in their insertion order.
void BuildKeyNames(KeyNameTable& table);

// Key names of the older layout ("NOT SET", "NUMEQUALS", ...) and their codes, looked
// up by exact name.
std::map<std::wstring, int32_t> BuildOldKeyNameTable();

}  // namespace Settings
