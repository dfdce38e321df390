/*
 * Composes an item's tooltip: a header with the name above a column of sections, built from a
 * description that is worked out on demand and cached. A live tooltip reads the item and player
 * afresh whenever a listener reports a change, while any other keeps the description it was given
 * or built at construction. Both go through Compose, which builds the controls at once if the
 * tooltip is on screen and otherwise parks the description until ComposePending runs. Every
 * composition discards the old controls and starts again, so pointers to them hold only until the
 * next one.
 */
#include "ingameui/items/ItemTooltip.h"

#include "ingameui/items/ItemDescriptionLines.h"
#include "ingameui/items/RarityTags.h"
#include "items/Components.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

namespace UI {

namespace {

const std::wstring kItemArt = L"Art/2DArt/UIImages/Items/";

FontDescription TooltipFont(const wchar_t* sizeConstant, bool italic)
{
    const float* size = FindNumberConstant(sizeConstant);
    // The cap keeps the conversion to 16 bits in range, as converting a larger float would be
    // undefined. A missing, zero or negative size gives 0 points.
    const auto points = size != nullptr && *size > 0.0f ? static_cast<uint16_t>(std::min(*size, 65535.0f)) : uint16_t{0};
    return FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, italic, points, 1.0f, false);
}

std::wstring JoinLines(const std::vector<std::wstring>& lines)
{
    // Line breaks go only between entries, so "a" and "b" give two lines with no blank one after
    // them, and an empty list gives empty text.
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += L"\n";
        text += lines[i];
    }
    return text;
}

Game::Player* PlayerOf(Game::GameObject* object)
{
    return object != nullptr ? Game::GetPlayerComponent(*object) : nullptr;
}

}  // namespace

// --- the deferred description ---

const Items::ItemDescription& DeferredItemDescription::Get()
{
    // The first call fixes the result, so item, player values and flags must be filled in before
    // it; later changes to them have no effect. A null item gives an empty description, so callers
    // can use the reference without a check.
    if (!built) {
        if (item != nullptr)
            built = Items::BuildItemDescription(attributes, *item, compact, playerLevel, showCost, parentItem);
        else
            built = std::make_shared<const Items::ItemDescription>();
    }
    return *built;
}

// Wraps a finished description: with built already set, Get returns it without looking at an item
// or player values.
std::shared_ptr<DeferredItemDescription> DeferredItemDescription::Of(
    std::shared_ptr<const Items::ItemDescription> description)
{
    auto deferred = std::make_shared<DeferredItemDescription>();
    deferred->built = std::move(description);
    return deferred;
}

// --- header and separator art ---

ItemHeader MakeItemHeader(int32_t rarity, bool singleLine)
{
    // The base name is shared by the three pieces and also handed back in the header, where Lines
    // later reports it.
    const std::wstring base = kItemArt + L"ItemHeader" + RarityName(rarity) + (singleLine ? L"SingleLine" : L"");
    const ImageReference left = GetImageReference(base + L"Left");
    const ImageReference middle = GetImageReference(base + L"Middle");
    const ImageReference right = GetImageReference(base + L"Right");
    ItemHeader header;
    header.art = base;
    header.frame = std::make_unique<Frame>();
    Frame& frame = *header.frame;
    frame.SetPropagateProperties(false);
    frame.SetAutoSpan(true, false);
    // The middle piece sets the height of the whole header, and the width follows the parent
    // because only the horizontal span is automatic.
    frame.SetHeight(middle.Height());
    auto& tiled = AppendChild(frame, std::make_unique<Frame>());
    tiled.SetBackgroundImage(middle);
    tiled.SetBackgroundDisplayType(kBackgroundTile);
    tiled.SetHeight(middle.Height());
    tiled.SetAutoSpan(true, false);
    auto& leftPicture = AppendChild(frame, std::make_unique<Picture>());
    leftPicture.SetImage(left, true);
    leftPicture.SetHorizontalAnchor(kAnchorInsideLeft, 0.0f);
    auto& rightPicture = AppendChild(frame, std::make_unique<Picture>());
    rightPicture.SetImage(right, true);
    rightPicture.SetHorizontalAnchor(kAnchorInsideRight, 0.0f);
    // The end widths go back to the caller, which adds them to the name's width so that the name
    // fits between the two end pieces.
    header.leftWidth = leftPicture.GetWidth();
    header.rightWidth = rightPicture.GetWidth();
    return header;
}

std::unique_ptr<Frame> MakeItemSeparator(int32_t rarity)
{
    const ImageReference art = GetImageReference(kItemArt + L"Separator" + RarityName(rarity));
    auto separator = std::make_unique<Frame>();
    // The name is a marker: ComposeNow uses it to find a trailing separator, and Lines uses it to
    // recognise one.
    separator->SetName(L"separator");
    separator->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    separator->SetBackgroundImage(art);
    separator->SetBackgroundDisplayType(kBackgroundCentre);
    separator->SetSize(art.Width(), art.Height());
    return separator;
}

// --- the tooltip ---

ItemTooltip::ItemTooltip(Network::InstanceSession* owner, const Items::Item* item, const Items::Item* parentItem,
                         uint32_t flags)
    : owner_(owner), item_(item), parentItem_(parentItem), flags_(flags)
{
    SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
    SetAutoSize(true, true);
    SetPropagateProperties(false);
    if (owner_ != nullptr) {
        // The player object is remembered as it is now; the destructor compares it with the
        // session's current one before touching its listeners.
        playerObject_ = owner_->World().LocalPlayer();
        player_ = PlayerOf(playerObject_);
    }
    // A live description is handed over unbuilt, so for a hidden tooltip the work waits until it
    // is shown. The item must therefore outlive a live tooltip, which reads it again on each
    // recomposition.
    if ((flags_ & Live) != 0) {
        Compose(NewDescription());
        // Without a player nothing would tell the tooltip of a change.
        if (player_ != nullptr) {
            listening_ = true;
            player_->AddListener(this);
            owner_->GemExperienceChanged.Add(this, &ItemTooltip::OnItemChanged);
            if (Game::StatsComponent* stats = Game::GetStatsComponent(*playerObject_)) stats->AddListener(this);
        }
        return;
    }
    storedDescription_ = NewDescription();
    // Building here freezes the item and player values at construction; later compositions reuse
    // this result and do not read the item again.
    storedDescription_->Get();
    Compose(storedDescription_);
}

// Takes a description shared with the caller, which must not be null. The Live flag is masked out
// because nothing is listened to here and the description is not renewed. The item pointers are
// copied in the initialiser list, before the body moves the description away.
ItemTooltip::ItemTooltip(Network::InstanceSession* owner, std::shared_ptr<DeferredItemDescription> description,
                         uint32_t flags)
    : owner_(owner), item_(description->item), parentItem_(description->parentItem), flags_(flags & ~uint32_t{Live})
{
    SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
    SetAutoSize(true, true);
    SetPropagateProperties(false);
    storedDescription_ = std::move(description);
    storedDescription_->Get();
    Compose(storedDescription_);
}

ItemTooltip::~ItemTooltip()
{
    // The flag is set only when both session and player were present, so neither needs a null
    // check here. The session itself must still exist, since its event is unsubscribed even when
    // the player has been replaced.
    if (listening_) {
        // The listeners come off the player only while it is still the session's.
        if (owner_->World().LocalPlayer() == playerObject_) {
            player_->RemoveListener(this);
            if (Game::StatsComponent* stats = Game::GetStatsComponent(*playerObject_)) stats->RemoveListener(this);
        }
        owner_->GemExperienceChanged.Remove(this, &ItemTooltip::OnItemChanged);
    }
}

// Gathers the inputs without building anything; Get does that later. Without a session the player
// object is null and the player values keep their defaults.
std::shared_ptr<DeferredItemDescription> ItemTooltip::NewDescription() const
{
    auto description = std::make_shared<DeferredItemDescription>();
    description->item = item_;
    description->parentItem = parentItem_;
    description->showCost = (flags_ & ShowCost) != 0;
    FillPlayerValues(*description, playerObject_);
    return description;
}

// Copies level and attributes into the description, leaving its defaults where the player or the
// stats component is absent. Values are raised to at least 0 before the unsigned cast, since -5
// would otherwise become 4294967291.
void FillPlayerValues(DeferredItemDescription& description, Game::GameObject* playerObject)
{
    if (const Game::Player* player = PlayerOf(playerObject))
        description.playerLevel = static_cast<uint32_t>(std::max(player->Level(), 0));
    if (const Game::StatsComponent* stats = playerObject != nullptr ? Game::GetStatsComponent(*playerObject) : nullptr) {
        const auto value = [&](Stats::StatId id) { return static_cast<uint32_t>(std::max(stats->GetStat(id), 0)); };
        const Stats::StatId* ids = ItemTooltip::kAttributeStats;
        description.attributes = {value(ids[0]), value(ids[1]), value(ids[2])};
    }
}

const Game::InventorySet* ItemTooltip::Inventories() const
{
    // An explicitly set inventory set takes precedence over the session's. The result is null when
    // there is neither, and it is passed on to the cost block in that state.
    if (costInventories_ != nullptr) return costInventories_;
    return owner_ != nullptr ? &owner_->Inventories(0) : nullptr;
}

void ItemTooltip::Compose(std::shared_ptr<DeferredItemDescription> description)
{
    // A newly parked description replaces the one already waiting, so several changes while hidden
    // lead to one composition, not one each.
    if (!IsShownOnScreen()) {
        pendingDescription_ = std::move(description);
        return;
    }
    ComposeNow(description);
}

void ItemTooltip::ComposePending()
{
    // The pending pointer is cleared before composing starts, so a nested call during the
    // composition finds nothing left to do. The exchanged pointer lives until ComposeNow returns.
    if (pendingDescription_ && IsShownOnScreen()) ComposeNow(std::exchange(pendingDescription_, nullptr));
}

void ItemTooltip::ComposeNow(const std::shared_ptr<DeferredItemDescription>& description)
{
    FontDescription nameFont = TooltipFont(L"$globalFontSizeMediumLarge", false);
    FontDescription bodyFont = TooltipFont(L"$globalFontSizeNormal", false);
    FontDescription flavourFont = TooltipFont(L"$globalFontSizeNormal", true);
    FontDescription descriptionFont = TooltipFont(L"$globalFontSizeNormal", true);
    FontDescription skillFont = TooltipFont(L"$globalFontSizeNormal", false);

    // These point into the child list that is about to be deleted, so they are cleared first;
    // Lines treats null as nothing composed.
    header_ = nullptr;
    column_ = nullptr;
    nameLabel_ = nullptr;
    Children().DeleteAllOfType(kAnyControlType, true);
    // Kept alive for the composition whatever a listener does meanwhile.
    const std::shared_ptr<DeferredItemDescription> keep = description;
    const Items::ItemDescription& d = keep->Get();
    composed_ = keep;
    ++compositions_;

    // For rarities 2 and 3 an empty name leaves just the type line, which takes the single-line
    // art. Other rarities use the ordinary art whatever their text.
    const bool singleLine = (d.rarity == 2 || d.rarity == 3) && d.name.empty();
    ItemHeader header = MakeItemHeader(d.rarity, singleLine);
    headerArt_ = header.art;
    rarity_ = d.rarity;
    header_ = &AppendChild(*this, std::move(header.frame));
    // The header needs its height now, because the column below is placed by it and the name label
    // copies it.
    UpdateLayout(*header_);

    VerticalLayout& column = AppendChild(*this, std::make_unique<VerticalLayout>());
    column_ = &column;
    // A layout frame keeps its font to itself unless told; the lines take the body font.
    column.SetPropagateProperties(true);
    column.SetFont(bodyFont);
    // The lock lasts until all sections are in; it has to be released before the final layout of
    // the column.
    column.LockLayout();
    column.SetY(header_->GetY() + header_->GetHeight());
    column.SetAutoSize(true, true);
    column.SetPadding(10.0f, 10.0f, 10.0f, 10.0f);

    std::wstring nameText = d.typeLine;
    // Name and type line are joined by a line break only if both exist: "A" and "B" give two
    // lines, while either one alone gives a single line.
    if (!d.name.empty()) nameText = d.typeLine.empty() ? d.name : d.name + L"\n" + d.typeLine;
    AdvancedLabel& name = AppendChild(*header_, std::make_unique<AdvancedLabel>());
    nameLabel_ = &name;
    name.SetAutoSize(true, false);
    // Taking the header's full height lets the middle alignment centre one or two lines
    // vertically, so only the width is automatic.
    name.SetHeight(header_->GetHeight());
    name.SetTextAlign(kMiddleCentre);
    name.SetHorizontalAnchor(kAnchorCentre, 0.0f);
    name.SetFont(nameFont);
    name.SetText(TagItemName(d.rarity, nameText));
    UpdateLayout(name);
    // The name is laid out first so that its width is known. A name 300 wide with ends of 40 each
    // asks for 380, unless kMinimumWidth is larger.
    column.SetMinWidth(std::max(name.GetWidth() + header.leftWidth + header.rightWidth, kMinimumWidth));

    const auto label = [&column](const std::wstring& text) -> AdvancedLabel& {
        auto& added = AppendChild(column, std::make_unique<AdvancedLabel>());
        added.SetHorizontalAnchor(kAnchorCentre, 0.0f);
        added.SetText(text);
        return added;
    };
    // A label whose width limit and font are set before its text.
    const auto block = [&column](const std::wstring& text, float maxWidth, int32_t align,
                                 const FontDescription* font) -> AdvancedLabel& {
        auto& added = AppendChild(column, std::make_unique<AdvancedLabel>());
        if (maxWidth > 0.0f) added.SetMaxWidth(maxWidth);
        if (font != nullptr) added.SetFont(*font);
        added.SetTextAlign(align);
        added.SetHorizontalAnchor(kAnchorCentre, 0.0f);
        added.SetText(text);
        UpdateLayout(added);
        return added;
    };
    const auto separator = [&column, &d] { AppendChild(column, MakeItemSeparator(d.rarity)); };

    // The warning is left out when the item has neither properties nor requirements, even if it is
    // unusable.
    if ((flags_ & HideUnusableWarning) == 0 && d.unusable && (!d.properties.empty() || !d.requirements.empty())) {
        label(L"<unmet>{You cannot use this item, its stats will be ignored}");
        separator();
    }
    if (!d.properties.empty()) {
        AddPropertyLines(column, d.properties);
        separator();
    }
    if (!d.requirements.empty()) {
        AddRequirementLine(column, d.requirements);
        separator();
    }
    // Kept for later: the width limit of this text depends on the modifier blocks, which are not
    // measured yet.
    AdvancedLabel* skillLabel = nullptr;
    if (!d.skillDescription.empty()) {
        skillLabel = &block(TagItemName(d.rarity, d.skillDescription), 0.0f, kTopCentre, &skillFont);
        separator();
    }
    // Collects the widest of the implicit, explicit and effect blocks, each limited to kModWidth.
    // Widths of 320 and 410 leave 410, and with no such block it stays 0.
    float widest = 0.0f;
    if (!d.implicitTexts.empty()) {
        const float width = block(L"<augmented>{" + JoinLines(d.implicitTexts) + L"}", kModWidth, kTopCentre, nullptr).GetWidth();
        if (width > 0.0f) widest = width;
        separator();
    }
    if (!d.explicitTexts.empty() || d.mirrored || d.unidentified) {
        // An unidentified item shows this notice in place of its explicit lines and adds nothing
        // to the measured width.
        if (d.unidentified) {
            label(L"<unmet>{Unidentified}");
        } else {
            const float width =
                block(L"<augmented>{" + JoinLines(d.explicitTexts) + L"}", kModWidth, kTopCentre, nullptr).GetWidth();
            widest = std::max(widest, width);
        }
        if (d.mirrored) label(L"<augmented>{Mirrored}");
        separator();
    }
    if (!d.effectTexts.empty()) {
        const float width = block(L"<currencyitem>{" + JoinLines(d.effectTexts) + L"}", kModWidth, kTopCentre, nullptr).GetWidth();
        widest = std::max(widest, width);
        separator();
    }
    if (!d.progress.empty()) {
        AddPropertyLines(column, d.progress);
        // When requirements for the next level follow, the separator is left to them, so that
        // progress and requirements read as one section.
        if (d.nextLevelRequirements.empty()) separator();
    }
    if (!d.nextLevelRequirements.empty()) {
        label(L"<default>{Next Level:}");
        AddRequirementLine(column, d.nextLevelRequirements);
        separator();
    }
    if (!d.flavourText.empty()) {
        block(L"<uniqueitem>{" + d.flavourText + L"}", 0.0f, kMiddleCentre, &flavourFont);
        separator();
    }
    AdvancedLabel* descriptionLabel = nullptr;
    if (!d.descriptionText.empty()) {
        descriptionLabel = &block(L"<default>{" + d.descriptionText + L"}", 0.0f, kTopCentre, &descriptionFont);
        separator();
    }
    // The long texts may grow as wide as the widest modifier block but are not limited below
    // kTextWidth: if that were 350, a widest of 410 would give 410 and a widest of 0 would give
    // 350.
    const float textWidth = widest > kTextWidth ? widest : kTextWidth;
    for (AdvancedLabel* limited : {descriptionLabel, skillLabel})
        if (limited != nullptr) {
            // Both labels were laid out without a limit, so they have to be laid out again for
            // their wrapped height to count in the column.
            limited->SetMaxWidth(textWidth);
            UpdateLayout(*limited);
        }
    if (!d.costs.empty()) {
        VerticalLayout& costs = AppendChild(column, std::make_unique<VerticalLayout>());
        costs.LockLayout();
        // The costs get a nested layout of their own, which is how Lines tells them from the plain
        // labels of the column.
        AddCostBlock(costs, d.costs, Inventories(), bodyFont);
        costs.UnlockLayout();
        UpdateLayout(costs);
        separator();
    }
    // Each section ends with a separator because it cannot know whether another follows, so the
    // last one is removed here. With properties and requirements only, two are added and one
    // stays.
    const int32_t count = column.Children().Count();
    if (count > 0 && column.Children().At(count - 1)->GetName() == L"separator")
        column.Children().Delete(column.Children().At(count - 1));
    // With no sections at all the padding would leave an empty strip under the header.
    if (column.Children().Count() == 0) column.SetPadding(0.0f, 0.0f, 0.0f, 0.0f);

    column.UnlockLayout();
    // The column is laid out before the tooltip, whose automatic size depends on it.
    UpdateLayout(column);
    UpdateLayout(*this);
}

std::vector<std::wstring> ItemTooltip::Lines() const
{
    // Line breaks inside a text become a backslash and an "n", so that each entry of the result
    // stays on one line.
    const auto escape = [](const std::wstring& text) {
        std::wstring out;
        for (const wchar_t c : text) out += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
        return out;
    };
    std::vector<std::wstring> lines;
    // Nothing has been composed yet, for instance because the tooltip has not been on screen, so
    // the list is empty.
    if (header_ == nullptr || column_ == nullptr) return lines;
    lines.push_back(L"header " + headerArt_);
    lines.push_back(L"name " + escape(nameLabel_->GetText()));
    if (column_->Children().Count() == 0 && column_->GetPadding() == Insets{}) lines.push_back(L"padding 0");
    for (Control* child : column_->Children().List()) {
        // Children are told apart by control type in this order, with separators recognised by
        // name at the end; a child that matches none is skipped. The fraction is written with
        // three decimals, so a half reads 0.500.
        if (const auto* bar = dynamic_cast<const ItemExperienceBar*>(child)) {
            wchar_t fraction[32];
            std::swprintf(fraction, std::size(fraction), L"%.3f", double(bar->Fraction()));
            lines.push_back(std::wstring(L"xpbar ") + fraction + L" " + escape(bar->RightLabel().GetText()));
        } else if (const auto* label = dynamic_cast<const AdvancedLabel*>(child)) {
            lines.push_back(L"label " + escape(label->GetText()));
        } else if (const auto* costs = dynamic_cast<const VerticalLayout*>(child)) {
            for (Control* row : costs->Children().List()) {
                if (const auto* caption = dynamic_cast<const AdvancedLabel*>(row)) {
                    lines.push_back(L"cost " + escape(caption->GetText()));
                    continue;
                }
                // A row that is not a caption becomes one entry with its label texts separated by
                // tabs: texts "A" and "B" give costentry, tab, A, tab, B. Parts that are not
                // labels are left out.
                std::wstring entry = L"costentry";
                for (Control* part : row->Children().List())
                    if (const auto* text = dynamic_cast<const AdvancedLabel*>(part)) entry += L"\t" + escape(text->GetText());
                lines.push_back(entry);
            }
        } else if (child->GetName() == L"separator") {
            // Uses the rarity stored by the last composition, the same value the separators were
            // made with.
            lines.push_back(L"separator " + kItemArt + L"Separator" + RarityName(rarity_));
        }
    }
    return lines;
}

void ItemTooltip::Recompose(bool onlyIfGem)
{
    // Gem experience matters only to items with a gem component, so a composition is saved for all
    // others.
    if (onlyIfGem && (item_ == nullptr || item_->Get<Items::SkillGem>() == nullptr)) return;
    if ((flags_ & Live) == 0) {
        // The stored description is composed again unchanged: the controls, fonts and art are
        // renewed, but the item and player values stay as they were.
        Compose(storedDescription_);
        return;
    }
    Compose(NewDescription());
}

std::wstring ItemTooltip::GetDescriptionText()
{
    // A live tooltip builds a fresh description for the text alone, so the result is current even
    // while hidden, and neither the controls nor the pending description are touched.
    if ((flags_ & Live) != 0) return Items::RenderItemDescription(NewDescription()->Get());
    return Items::RenderItemDescription(storedDescription_->Get());
}

void ItemTooltip::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Catches a tooltip that came on screen since its description was parked; with nothing pending
    // this costs one pointer check.
    ComposePending();
}

void ItemTooltip::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    // Composing looks up the font sizes and art again, so a tooltip that is not live has to go
    // through it as well.
    Recompose(false);
}

void ItemTooltip::OnLevelChanged(int32_t)
{
    // The new level is not taken from the argument; the fresh description reads it from the
    // player.
    Recompose(false);
}

void ItemTooltip::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    OnStatChanged(statId);
}

void ItemTooltip::OnStatChanged(Stats::StatId statId)
{
    // Only these three ids lead to a new composition, so a change of stat 585, for example, is
    // ignored and frequent changes of other stats cost nothing.
    if (statId == 584 || statId == 587 || statId == 590) Recompose(false);
}

void ItemTooltip::OnItemChanged(const Items::Item* item, uint32_t, uint32_t)
{
    // Items are compared by address, so an equal item elsewhere does not match. The null check
    // matters because item_ can itself be null.
    if (item != nullptr && item == item_) Recompose(true);
}

}  // namespace UI
