// What an item's tooltip, label and copied text say about it: the description record
// that every component of the item contributes to, and its plain-text form.
#pragma once

#include "items/DescriptionLines.h"
#include "items/ItemRegistration.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Items {

class Item;

struct SocketEntry {
    int32_t colour = 0;
    bool linkedToNext = false;
    bool holdsGem = false;
};

struct CostEntry {
    ItemObjectTypeHandle type;
    uint32_t quantity = 0;
};

// The character's attributes that requirement lines are tested against.
struct CharacterAttributes {
    uint32_t strength = 0;
    uint32_t dexterity = 0;
    uint32_t intelligence = 0;
};

struct ItemDescription {
    // Rarity: 0 normal, 1 magic, 2 rare, 3 unique, 4 gem, 5 currency, 6 quest item.
    enum Rarity : int32_t { Normal, Magic, Rare, Unique, Gem, Currency, QuestItem };

    std::wstring name;
    std::wstring typeLine;
    int32_t rarity = Normal;
    std::vector<DescriptionLine> properties;
    std::vector<DescriptionLine> requirements;
    std::vector<DescriptionLine> progress;
    std::vector<DescriptionLine> nextLevelRequirements;
    std::vector<std::wstring> implicitTexts;
    std::vector<std::wstring> explicitTexts;
    std::vector<std::wstring> effectTexts;
    std::wstring flavourText;
    std::wstring descriptionText;
    std::wstring skillDescription;
    std::vector<CostEntry> costs;
    // Filled in label form only.
    std::array<SocketEntry, 6> sockets{};
    uint32_t socketCount = 0;
    bool unidentified = false;
    bool mirrored = false;
    bool labelForm = false;
    bool unusable = false;
    bool isMap = false;
};

// The item's rarity as its description gives it: a quest item, else its mods' rarity,
// else a gem, else currency.
int32_t ItemRarity(const Item& item);

// A new record for the item: the header only in label form, else every section. Unmet
// requirements are those above the character's attributes and level; the costs are
// listed only on request; the socket host (the item a gem sits in, or none) gives a gem
// its bonus levels.
std::unique_ptr<ItemDescription> BuildItemDescription(const CharacterAttributes& attributes, const Item& item,
                                                      bool labelForm, uint32_t characterLevel, bool includeCosts,
                                                      const Item* socketHost);
// Fills the record by the components the item has, in a fixed order of rules.
void DescribeItem(const Item& item, ItemDescription& description, bool labelForm, const CharacterAttributes& attributes,
                  uint32_t characterLevel, bool includeCosts, const Item* socketHost);

// The record as text: rarity, name and type lines, then the sections between
// "--------" separator lines, one line end ("\n") after each line.
std::wstring RenderItemDescription(const ItemDescription& description);
// The value texts separated by ", ", each followed by " (augmented)" and " (unmet)"
// where its flags say so.
std::wstring JoinDescriptionValues(const std::vector<DescriptionValue>& values);
// The label with every "%N" replaced by value N's text and flags; a "%" inside a value
// is not expanded again.
std::wstring FillTemplateLine(const std::wstring& label, const std::vector<DescriptionValue>& values);

}  // namespace Items
