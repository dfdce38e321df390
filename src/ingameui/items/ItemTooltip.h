// The framed description of one item: a rarity-coloured header with the item's name over
// a column of rich-text lines, sections parted by rarity-coloured separators. Item
// controls, previews and chat links show it; it also describes the gems and the items
// compared beside another item's tooltip.
//
// A live tooltip describes the item anew whenever the local player's level or one of its
// three attributes changes (its requirements may turn met or unmet), on a screen resize,
// and, for a skill gem, when the gem itself changes; a tooltip that is not live describes
// the item once. Nothing is laid out while the tooltip is off screen: the newest
// description waits and is composed when the tooltip is first found shown.
#pragma once

#include "items/ItemDescription.h"
#include "objects/Player.h"
#include "stats/StatLookup.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game {
class GameObject;
class InventorySet;
}  // namespace Game

namespace Items {
class Item;
}

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class VerticalLayout;

// What building an item's description later needs, and the description once built.
struct DeferredItemDescription {
    const Items::Item* item = nullptr;
    // The player's stats 584, 590 and 587.
    Items::CharacterAttributes attributes;
    uint32_t playerLevel = 0;
    bool compact = false;
    bool showCost = false;
    const Items::Item* parentItem = nullptr;
    std::shared_ptr<const Items::ItemDescription> built;

    // The description, built on the first call (an empty one without an item).
    const Items::ItemDescription& Get();
    // One already built (tools, tests).
    static std::shared_ptr<DeferredItemDescription> Of(std::shared_ptr<const Items::ItemDescription> description);
};

// The player's level and three attributes (none without a player object).
void FillPlayerValues(DeferredItemDescription& description, Game::GameObject* playerObject);

// The header: a frame spanning its parent's width, the middle art tiled over it, the left
// and right end pieces at its ends; their widths.
struct ItemHeader {
    std::unique_ptr<Frame> frame;
    std::wstring art;
    float leftWidth = 0.0f;
    float rightWidth = 0.0f;
};
// "Art/2DArt/UIImages/Items/ItemHeader" + the rarity's word (+ "SingleLine") + "Left",
// "Middle" and "Right". A missing image throws Resource::Exception.
ItemHeader MakeItemHeader(int32_t rarity, bool singleLine);
// A frame named "separator" showing "Art/2DArt/UIImages/Items/Separator" + the rarity's
// word, centred, at the image's size.
std::unique_ptr<Frame> MakeItemSeparator(int32_t rarity);

class ItemTooltip : public Frame, public Game::PlayerListener, public Stats::StatChangeListener {
public:
    enum Flag : uint32_t { ShowCost = 2, Live = 4, HideUnusableWarning = 8 };
    // The three attribute stats, in the order of the description's attributes.
    static constexpr Stats::StatId kAttributeStats[3] = {584, 590, 587};
    static constexpr float kMinimumWidth = 432.0f;
    static constexpr float kTextWidth = 600.0f;
    static constexpr float kModWidth = 900.0f;

    // Describes the item for the owner's local player (a session without one, or none,
    // describes it for level 0 and no attributes, and nothing makes it live). The parent
    // item is the one a gem is socketed in, when shown beside it.
    ItemTooltip(Network::InstanceSession* owner, const Items::Item* item, const Items::Item* parentItem = nullptr,
                uint32_t flags = 0);
    // A tooltip that is not live, of a description made elsewhere.
    ItemTooltip(Network::InstanceSession* owner, std::shared_ptr<DeferredItemDescription> description,
                uint32_t flags);
    ~ItemTooltip() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Lays the description out now when the tooltip is shown, else keeps it (replacing
    // one waiting) until it is.
    void Compose(std::shared_ptr<DeferredItemDescription> description);
    // With onlyIfGem, nothing for an item that is no skill gem. Not live: the stored
    // description again; live: a new one of the player's current values.
    void Recompose(bool onlyIfGem);
    // Composes the waiting description, if any, when the tooltip is shown.
    void ComposePending();
    // The item as plain text (a live tooltip describes it anew).
    std::wstring GetDescriptionText();

    void Update(float now, float elapsed) override;
    void OnScreenResized(ScreenSize size) override;
    void OnLevelChanged(int32_t level) override;
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    // Ids 584, 587 and 590 recompose; any other changes nothing.
    void OnStatChanged(Stats::StatId statId);
    // The session's event of a changed gem: recomposes when it is this tooltip's item.
    void OnItemChanged(const Items::Item* item, uint32_t inventoryId, uint32_t itemId);

    // The inventories the price block is checked against: the owner session's, unless
    // others are given (a tool without a session).
    void SetCostInventories(const Game::InventorySet* inventories) { costInventories_ = inventories; }

    Network::InstanceSession* Session() const { return owner_; }
    const Items::Item* GetItem() const { return item_; }
    uint32_t Flags() const { return flags_; }
    // The composed parts (null before the first composition).
    Frame* Header() const { return header_; }
    VerticalLayout* Column() const { return column_; }
    AdvancedLabel* NameLabel() const { return nameLabel_; }
    bool HasPendingDescription() const { return pendingDescription_ != nullptr; }
    // The description composed last, and how many compositions ran.
    const std::shared_ptr<DeferredItemDescription>& ComposedDescription() const { return composed_; }
    uint32_t CompositionCount() const { return compositions_; }
    // The composed tooltip as lines (tools and tests): "header ART" (the header's art
    // base), "name TEXT", then per child of the column "label TEXT", "xpbar FRACTION
    // VALUE", "separator ART", "cost TEXT" followed by "costentry\tCOUNT\tNAME" per row;
    // "padding 0" for an empty column. Texts are the labels' markup, a line break
    // written as "\n".
    std::vector<std::wstring> Lines() const;

private:
    std::shared_ptr<DeferredItemDescription> NewDescription() const;
    void ComposeNow(const std::shared_ptr<DeferredItemDescription>& description);
    const Game::InventorySet* Inventories() const;

    Network::InstanceSession* owner_;
    const Game::InventorySet* costInventories_ = nullptr;
    Game::GameObject* playerObject_ = nullptr;
    Game::Player* player_ = nullptr;
    const Items::Item* item_;
    const Items::Item* parentItem_;
    std::shared_ptr<DeferredItemDescription> storedDescription_;
    std::shared_ptr<DeferredItemDescription> pendingDescription_;
    std::shared_ptr<DeferredItemDescription> composed_;
    uint32_t flags_;
    uint32_t compositions_ = 0;
    bool listening_ = false;
    Frame* header_ = nullptr;
    VerticalLayout* column_ = nullptr;
    AdvancedLabel* nameLabel_ = nullptr;
    std::wstring headerArt_;
    int32_t rarity_ = 0;
};

}  // namespace UI
