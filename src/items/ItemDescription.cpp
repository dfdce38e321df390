// The item description: each component's rules in order, and the text form.
#include "items/ItemDescription.h"

#include "Resource/ResourceManager.h"
#include "data/ModTables.h"
#include "data/SkillTables.h"
#include "items/Item.h"
#include "stats/SkillStatList.h"
#include "stats/SortedStatList.h"
#include "stats/StatDescriptions.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <sstream>

namespace Items {

namespace {

// Indexed by weapon class, so the order and length must follow WeaponType::ClassNames. Several
// classes share a text: both one-hand sword classes read "One Handed Sword", and Sceptre (5) reads
// "One Handed Mace".
constexpr std::array<const wchar_t*, 16> WeaponClassDisplayNames = {
    L"One Handed Sword", L"One Handed Sword", L"Two Handed Sword", L"One Handed Mace",
    L"Two Handed Mace",  L"One Handed Mace",  L"Wand",             L"One Handed Axe",
    L"Two Handed Axe",   L"Bow",              L"Dagger",           L"Staff",
    L"Claw",             L"Shield",           L"Unarmed",          L"NotWeapon"};
// Both name lists use the order strength, dexterity, intelligence, the same as AttributeOf and the
// attribute index of the requirement functions.
constexpr std::array<const wchar_t*, 3> LongAttributeNames = {L"Strength", L"Dexterity", L"Intelligence"};
constexpr std::array<const wchar_t*, 3> ShortAttributeNames = {L"Str", L"Dex", L"Int"};

// Takes 64 bits so that signed and unsigned 32-bit values both arrive without changing sign.
std::wstring Number(int64_t value)
{
    return std::to_wstring(value);
}

// A float as the default stream format writes it: up to six significant digits.
std::wstring Float(float value)
{
    std::wostringstream out;
    out << value;
    return out.str();
}

// The index must be 0 to 2; it is not checked.
uint32_t AttributeOf(const CharacterAttributes& attributes, uint32_t index)
{
    return std::array{attributes.strength, attributes.dexterity, attributes.intelligence}[index];
}

DescriptionLine Plain(std::wstring label, std::wstring value, bool augmented = false, bool unmet = false)
{
    return DescriptionLine(DescriptionLine::Plain, std::move(label), std::move(value), augmented, unmet);
}

// The values fill the label's %0, %1 and so on by position when FillTemplateLine writes the line.
DescriptionLine Template(std::wstring label, std::vector<DescriptionValue> values)
{
    DescriptionLine line(DescriptionLine::Template, std::move(label));
    line.values = std::move(values);
    return line;
}

// Fills the parts shown in both forms: names, rarity and state flags. The type line is built up in
// steps, each working on the result of the one before, so their order shapes the text. It also
// sets the unidentified flag that DescribeItem reads later.
void Header(const Item& item, ItemDescription& d, bool labelForm)
{
    const BaseType* base = item.TypeOf<BaseType>();
    const Mods* mods = item.Get<Mods>();
    const Quality* quality = item.Get<Quality>();
    if (base) d.typeLine = base->typeName;
    d.rarity = ItemRarity(item);
    if (mods) {
        d.mirrored = mods->mirrored;
        d.unusable = mods->unusable;
        d.unidentified = !mods->mods.identified;
        // An unidentified item gives away neither its own name nor its magic affixes: the name
        // stays empty and the type line stays the base type's.
        if (!mods->mods.nameWords.empty() && mods->mods.identified) d.name = JoinNameWords(mods->mods.nameWords);
        if (mods->mods.rarity == 1 && mods->mods.identified) d.typeLine = BuildMagicItemName(d.typeLine, mods->mods);
    }
    // Only the label form puts the count in front, as in "5x " before the type name; the full form
    // has a Stack Size line instead.
    if (labelForm && item.HasStack() && item.StackSize() > 1)
        d.typeLine = Number(item.StackSize()) + L"x " + d.typeLine;
    // A magic or rarer item gets the prefix only while unidentified. An item without Mods, such as
    // a gem, never gets it, whatever its quality.
    if (quality && mods && (mods->mods.rarity == 0 || d.unidentified) && quality->value != 0)
        d.typeLine = L"Superior " + d.typeLine;
    if (labelForm)
        if (const SkillGem* gem = item.Get<SkillGem>()) d.typeLine += L" (Level " + Number(gem->level) + L")";
    if (item.HasMap()) d.isMap = true;
    if (const Sockets* sockets = item.Get<Sockets>(); labelForm && sockets) {
        // The count is capped at MaxSockets before the loop writes the sockets.
        d.socketCount = std::min<uint32_t>(sockets->SocketCount(), Sockets::MaxSockets);
        for (uint32_t i = 0; i < d.socketCount; ++i)
            d.sockets[i] = {sockets->colours[i], false, sockets->items[i] != nullptr};
        // The groups are runs of consecutive sockets, and each socket but the last of its run is
        // linked to the next. Sizes 3 and 2 link sockets 0, 1 and 3; sockets 2 and 4 end their
        // runs. The bound check keeps group sizes from writing past the array.
        uint32_t at = 0;
        for (uint8_t size : sockets->groups) {
            for (uint32_t i = 0; i + 1 < size; ++i)
                if (at + i < d.sockets.size()) d.sockets[at + i].linkedToNext = true;
            at += size;
        }
    }
}

// The level line and the gem's attribute lines at its level + offset.
void GemRequirements(const SkillGem& gem, uint32_t offset, const CharacterAttributes& attributes,
                     uint32_t characterLevel, std::vector<DescriptionLine>& lines)
{
    // A requirement of 0 makes no line. The last argument marks the line as unmet when the
    // character falls short; a value equal to the requirement is enough.
    if (const uint32_t level = gem.RequiredLevel(offset))
        lines.push_back(Plain(L"Level", Number(level), false, characterLevel < level));
    for (uint32_t a = 0; a < 3; ++a)
        if (const uint32_t need = gem.AttributeRequirement(a, offset))
            lines.emplace_back(DescriptionLine::Attribute, ShortAttributeNames[a], Number(need), false,
                               AttributeOf(attributes, a) < need);
}

// Mana and timing lines of the level row at the gem's effective level and of its active
// skill (a support gem has none).
void DescribeGemTiming(const SkillGem& gem, const Item* socketHost, ItemDescription& d)
{
    const auto row = gem.EffectiveLevelRow(socketHost);
    if (!row) return;
    // The pointer is null for a support gem. The skill type test then gives false for every type,
    // so the cast time below is read only when there is a skill.
    const Data::ActiveSkills_Row* skill = row->ActiveSkill ? &*row->ActiveSkill : nullptr;
    auto hasType = [skill](int32_t type) {
        return skill && std::find(skill->SkillTypes.begin(), skill->SkillTypes.end(), type) != skill->SkillTypes.end();
    };
    if (!skill) {
        // A multiplier of 100 percent changes nothing and is left out.
        if (row->ManaMultiplier != 100)
            d.properties.push_back(Plain(L"Mana Cost Multiplier", Number(row->ManaMultiplier) + L"%"));
    } else {
        // The skill types decide both the label and the unit: type 16 turns the cost into a
        // reservation, type 17 makes it a percentage.
        d.properties.push_back(Plain(hasType(16) ? L"Mana Reserved" : L"Mana Cost",
                                     Number(row->ManaCost) + (hasType(17) ? L"%" : L"")));
    }
    // Times are in milliseconds, so a cooldown of 2500 with 3 stored uses reads "2.5 sec (3
    // uses)". A single use is not mentioned.
    if (row->Cooldown != 0)
        d.properties.push_back(Plain(L"Cooldown Time", Float(static_cast<float>(row->Cooldown) * 0.001f) + L" sec" +
                                                           (row->StoredUses > 1 ? L" (" + Number(row->StoredUses) + L" uses)" : L"")));
    if (hasType(2)) {
        const float seconds = static_cast<float>(skill->CastTime) * 0.001f;
        // Exactly one second reads "1 sec"; other times take the plural, as 800 gives "0.8 secs".
        d.properties.push_back(Plain(L"Cast Time", Float(seconds) + L" sec" + (seconds == 1.0f ? L"" : L"s")));
    }
    // Stored in hundredths of a percent: 650 reads "6.5%".
    if (row->CriticalChance != 0)
        d.properties.push_back(Plain(L"Critical Strike Chance", Float(static_cast<float>(row->CriticalChance) * 0.01f) + L"%"));
    // The row holds the difference from 100 percent, so 20 reads "120%" and 0 makes no line.
    // Widening before the addition keeps it from overflowing.
    if (row->DamageEffectiveness != 0)
        d.properties.push_back(Plain(L"Damage Effectiveness", Number(int64_t{row->DamageEffectiveness} + 100) + L"%"));
}

// The gem's stats at its effective level: the row's stats with their values, the static
// ones at 1, the quality ones raised by quality x value / 1000; told by the active
// skill's description file (the skill pop-up filter file names it), or the gem file for
// a support gem. The active skill's text becomes the skill description.
void DescribeGemStats(const Item& item, const SkillGem& gem, const Item* socketHost, ItemDescription& d)
{
    const auto row = gem.EffectiveLevelRow(socketHost);
    if (!row) return;
    const Data::ActiveSkills_Row* skill = row->ActiveSkill ? &*row->ActiveSkill : nullptr;
    if (skill) d.skillDescription = std::wstring(skill->Text8);
    Stats::SortedStatList stats;
    // Stat ids are row indexes plus 1.
    auto id = [](const auto& stat) { return static_cast<Stats::StatId>(stat.Index() + 1); };
    const std::array<uint32_t, 8> values = {row->Value20, row->Value24, row->Value28, row->Value32,
                                            row->Value36, row->Value40, row->Value44, row->Value48};
    // Stats and values are matched by position, and a value without a stat is ignored. The shorter
    // list ends the loop.
    for (size_t i = 0; i < row->Stats.size() && i < values.size(); ++i)
        if (row->Stats[i]) stats.Set(id(row->Stats[i]), static_cast<int32_t>(values[i]));
    for (const auto& stat : row->StaticStats)
        if (stat) stats.Set(id(stat), 1);
    // Has to follow the two steps above because it adds to the values they set. Quality 20 with a
    // value of 500 adds 20 x 500 / 1000 = 10. The division drops the fraction, so 20 x 30 / 1000
    // adds 0. The product is formed in 64 bits.
    const int64_t quality = QualityOf(item);
    for (size_t i = 0; i < row->QualityStats.size() && i < row->QualityValues.size(); ++i)
        if (const auto& stat = row->QualityStats[i])
            stats.Set(id(stat), static_cast<int32_t>(stats.GetStat(id(stat)) + quality * row->QualityValues[i] / 1000));
    // With no stats there is nothing to tell, and the description files are not loaded.
    if (stats.Pairs().empty()) return;
    auto& manager = Resource::GetDefaultResourceManager();
    std::wstring file = L"Metadata/gem_stat_descriptions.txt";
    // The skill's Id is looked up in the filter file, and the text found there is the name of the
    // description file to use.
    if (skill) file = Stats::LoadSkillStatList(L"Metadata/skillpopup_stat_filters.txt", manager)->TextFor(std::wstring(skill->Id));
    for (std::wstring& text : Stats::LoadStatDescriptions(file, manager)->DescribeAll(stats))
        d.explicitTexts.push_back(std::move(text));
}

// The order of the calls is the order of the lines: tags, level and socket bonus first, then
// timing. Experience and requirements go to lists of their own.
void DescribeGem(const Item& item, const SkillGem& gem, ItemDescription& d, const CharacterAttributes& attributes,
                 uint32_t characterLevel, const Item* socketHost)
{
    const SkillGemType& type = gem.Type();
    std::wstring tags;
    if (type.gem)
        for (const auto& tag : type.gem->GemTags) {
            // Unset tags and tags without a display text are passed over, so no stray comma
            // appears.
            if (!tag || tag->Text4.empty()) continue;
            if (!tags.empty()) tags += L", ";
            tags += tag->Text4;
        }
    if (!tags.empty()) d.properties.emplace_back(DescriptionLine::Plain, tags);
    d.properties.push_back(Plain(L"Level", Number(gem.level) + (gem.AtMaxLevel() ? L" (Max)" : L"")));
    // The line has no label, so the renderer writes the value alone, as in "+2 Levels From Socket
    // (augmented)".
    if (const int32_t bonus = gem.LevelBonus(socketHost))
        d.properties.push_back(
            Plain(L"", L"+" + Number(bonus) + (bonus > 1 ? L" Levels " : L" Level ") + L"From Socket", true));
    // Experience is shown relative to the present level, not as the total.
    const uint32_t gained = gem.experience - gem.currentThreshold;
    const uint32_t span = gem.nextThreshold - gem.currentThreshold;
    // At the highest level there is no next threshold to measure against, so the span is neither
    // shown nor divided by.
    if (!gem.AtMaxLevel()) {
        // The shown figure is one above the experience gained. With thresholds 1000 and 1500 and
        // an experience of 1499, gained is 499 and span is 500, so the line reads "500/500" and
        // the bar is full.
        const float progress = static_cast<float>(gained + 1u) / static_cast<float>(span);
        d.progress.emplace_back(L"Experience", Number(gained + 1u) + L"/" + Number(span), progress, gained >= span);
    }
    GemRequirements(gem, 0, attributes, characterLevel, d.requirements);
    // The next level's requirements appear only at that full bar, one point short of the
    // threshold. The gem is then waiting to go up, and the player needs to see what it asks for.
    if (!gem.AtMaxLevel() && gained == span - 1u)
        GemRequirements(gem, 1, attributes, characterLevel, d.nextLevelRequirements);
    DescribeGemTiming(gem, socketHost, d);
    DescribeGemStats(item, gem, socketHost, d);
}

void DescribeFlask(const Item& item, const Flask& flask, ItemDescription& d)
{
    const int32_t life = flask.LifeToRecover();
    const int32_t mana = flask.ManaToRecover();
    // The recovery time is in tenths of a second: 40 gives 4 seconds.
    const float seconds = static_cast<float>(flask.RecoveryTime()) * 0.1f;
    const bool buff = static_cast<bool>(flask.Type().flask.buff);
    const uint32_t quality = QualityOf(item);
    // Quality counts as improving the amounts recovered on a flask without a buff, and as
    // improving the duration on one with a buff. The local stats mark the values whatever the
    // quality.
    const bool lifeImproved = (quality != 0 && !buff) || LocalStat(item, 14) != 0 || LocalStat(item, 399) != 0;
    const bool manaImproved = (quality != 0 && !buff) || LocalStat(item, 16) != 0 || LocalStat(item, 399) != 0;
    const bool durationChanged = buff ? quality != 0 : LocalStat(item, 17) != 0;
    const std::wstring word = seconds == 1.0f ? L"Second" : L"Seconds";
    // Shared by the life and mana lines, so both show the same duration and the same augmented
    // mark.
    const DescriptionValue duration(Float(seconds), durationChanged, false);
    if (life != 0)
        d.properties.push_back(Template(L"Recovers %0 Life over %1 " + word,
                                        {DescriptionValue(Number(life), lifeImproved, false), duration}));
    if (mana != 0)
        d.properties.push_back(Template(L"Recovers %0 Mana over %1 " + word,
                                        {DescriptionValue(Number(mana), manaImproved, false), duration}));
    // The duration gets a line of its own only if no recovery line has already shown it.
    if (life == 0 && mana == 0 && buff) d.properties.push_back(Template(L"Lasts %0 " + word, {duration}));
}

// The item must have both the Charges component and its type, since neither is tested here;
// DescribeItem asks before it calls.
void DescribeCharges(const Item& item, ItemDescription& d)
{
    const ChargesType& type = *item.TypeOf<ChargesType>();
    const uint32_t most = MaxCharges(item);
    // Compared in 64 bits because one side is unsigned and the other signed. The maximum is marked
    // only when it is above the type's own.
    const bool raised = static_cast<int64_t>(most) > type.maxCharges;
    d.properties.push_back(Template(L"Consumes %0 of %1 " + std::wstring(type.chargesPerUse > 1 ? L"Charges" : L"Charge") +
                                        L" on use",
                                    {DescriptionValue(Number(type.chargesPerUse), false, false),
                                     DescriptionValue(Number(most), raised, false)}));
    const uint32_t current = item.Get<Charges>()->value;
    d.properties.push_back(Template(L"Currently has %0 " + std::wstring(current > 1 ? L"Charges" : L"Charge"),
                                    {DescriptionValue(Number(current), false, false)}));
}

// The utility effect of a flask: its buff's stats with the type's values, described by
// the game's stat descriptions.
void DescribeFlaskBuff(const Flask& flask, ItemDescription& d)
{
    const FlaskType& type = flask.Type();
    if (!type.flask.buff) return;
    Stats::SortedStatList stats;
    const auto& buffStats = type.flask.buff->Stats;
    // The buff's stats and the flask type's values are matched by position, up to the shorter
    // list. The value comes from the flask type, so flasks sharing a buff can differ in strength.
    for (size_t i = 0; i < buffStats.size() && i < type.flask.buffValues.size(); ++i)
        if (buffStats[i]) stats.Set(static_cast<Stats::StatId>(buffStats[i].Index() + 1), type.flask.buffValues[i]);
    const auto descriptions =
        Stats::LoadStatDescriptions(L"Metadata/stat_descriptions.txt", Resource::GetDefaultResourceManager());
    for (std::wstring& text : descriptions->DescribeAll(stats)) d.properties.push_back(Plain(L"", std::move(text), true));
}

void DescribeWeapon(const Item& item, const Weapon& weapon, ItemDescription& d)
{
    const WeaponType::Settings& type = weapon.Settings();
    const int32_t low = weapon.MinimumDamage();
    const int32_t high = weapon.MaximumDamage();
    // The damage after modifiers is compared with the type's own, so any change, up or down, marks
    // the line as augmented. If either end is 0 the line is left out.
    if (low != 0 && high != 0)
        d.properties.push_back(Plain(L"Physical Damage", Number(low) + L"-" + Number(high),
                                     low != type.minimumDamage || high != type.maximumDamage));
    // Each pair holds the stat ids of the lowest and highest added damage of one kind. The
    // position in the list also sets the colour kind below, 4 to 7, so the order matters.
    static constexpr std::array<std::pair<Stats::StatId, Stats::StatId>, 4> Added = {
        {{48, 49}, {55, 56}, {62, 63}, {69, 70}}};
    DescriptionLine elemental(DescriptionLine::Plain, L"Elemental Damage");
    for (size_t i = 0; i < Added.size(); ++i) {
        const int32_t a = LocalStat(item, Added[i].first);
        const int32_t b = LocalStat(item, Added[i].second);
        // A kind is shown only when both ends are set.
        if (a == 0 || b == 0) continue;
        DescriptionValue value(Number(a) + L"-" + Number(b), true, false);
        value.colourKind = static_cast<int32_t>(4 + i);
        elemental.values.push_back(std::move(value));
    }
    // All kinds share one line, separated by commas; with none the line is dropped.
    if (!elemental.values.empty()) d.properties.push_back(std::move(elemental));
    // Shown also when 0, unlike the damage lines. The chance is in hundredths of a percent, so 500
    // reads "5%".
    d.properties.push_back(Plain(L"Critical Strike Chance",
                                 Float(static_cast<float>(weapon.CriticalChance()) * 0.01f) + L"%",
                                 LocalStat(item, 569) > 0));
    // A weapon without an attack time has no rate to show.
    if (const int32_t time = weapon.AttackTime()) {
        std::wostringstream rate;
        // The time is in milliseconds, so 833 gives 1000 / 833 = 1.2005, written "1.20". Two fixed
        // decimals keep the trailing zero that Float would drop.
        rate << std::fixed << std::setprecision(2) << 1000.0f / static_cast<float>(time);
        d.properties.push_back(Plain(L"Attacks per Second", rate.str(), LocalStat(item, 72) != 0));
    }
}

void DescribeArmour(const Item& item, const Armour& armour, ItemDescription& d)
{
    // Quality marks each of the shown defences as augmented, while the flat and increased parts
    // mark only their own.
    const bool quality = QualityOf(item) != 0;
    const struct {
        const wchar_t* label;
        int32_t value;
        int32_t flat;
        int32_t increase;
    } rows[] = {
        {L"Armour", armour.Reduction(), armour.FlatReduction(), armour.IncreasedReduction()},
        {L"Evasion Rating", armour.Evasion(), armour.FlatEvasion(), armour.IncreasedEvasion()},
        {L"Energy Shield", armour.EnergyShield(), armour.FlatEnergyShield(), armour.IncreasedEnergyShield()},
    };
    for (const auto& row : rows)
        if (row.value != 0)
            d.properties.push_back(Plain(row.label, Number(row.value), quality || row.flat != 0 || row.increase != 0));
}

// Merges the item's own requirements with those of the gems in its sockets: each line shows the
// highest, and "(gem)" tells that a gem set it.
void DescribeRequirements(const Item& item, ItemDescription& d, const CharacterAttributes& attributes,
                          uint32_t characterLevel)
{
    const auto gems = SocketedGems(item);
    const Mods* mods = item.Get<Mods>();
    // The level line waits for identification, as the requirement depends on the mods. The
    // attribute lines below do not wait.
    if (mods && mods->mods.identified) {
        uint32_t level = mods->levelRequirement;
        if (const ModsType* type = item.TypeOf<ModsType>())
            level = std::max(level, static_cast<uint32_t>(type->minimumLevel));
        std::wstring suffix;
        for (const SkillGem* gem : gems)
            if (gem->RequiredLevel(0) > level) {
                level = gem->RequiredLevel(0);
                suffix = L" (gem)";
            }
        // Level 1 is no restriction and makes no line.
        if (level > 1) d.requirements.push_back(Plain(L"Level", Number(level) + suffix, false, characterLevel < level));
    }
    if (item.TypeOf<AttributeRequirementsType>() == nullptr) return;
    // Counts the level line, if present, and the item's own attribute requirements. Short names
    // are used once there is more than one, so a lone strength line reads "Strength", but beside a
    // level line it reads "Str".
    size_t lines = d.requirements.size();
    for (uint32_t a = 0; a < 3; ++a)
        if (AttributeRequirement(item, a) != 0) ++lines;
    for (uint32_t a = 0; a < 3; ++a) {
        uint32_t need = AttributeRequirement(item, a);
        std::wstring suffix;
        for (const SkillGem* gem : gems)
            if (gem->AttributeRequirement(a, 0) > need) {
                need = gem->AttributeRequirement(a, 0);
                suffix = L" (gem)";
            }
        if (need == 0) continue;
        // The augmented mark tells that a local stat changes this attribute's requirement; the
        // unmet mark compares the final need, gems included.
        d.requirements.emplace_back(DescriptionLine::Attribute, lines > 1 ? ShortAttributeNames[a] : LongAttributeNames[a],
                                    Number(need) + suffix, LocalStat(item, LocalRequirementStats[a]) != 0,
                                    AttributeOf(attributes, a) < need);
    }
}

void DescribeCosts(const Item& item, ItemDescription& d)
{
    const BaseType* base = item.TypeOf<BaseType>();
    if (base == nullptr || !base->baseItemType) return;
    const Data::BaseItemTypes_Row& row = *base->baseItemType;
    const Mods* mods = item.Get<Mods>();
    // The rarity picks one of the row's two cost lists. An item without Mods counts as normal.
    const bool magic = mods && mods->mods.rarity != 0;
    const size_t count = magic ? row.Types2.size() : row.Types1.size();
    auto& manager = Resource::GetDefaultResourceManager();
    for (uint32_t i = 0; i < count; ++i) {
        const Data::BaseItemTypes_Row* cost = magic ? MagicCostItem(row, i) : NormalCostItem(row, i);
        const uint32_t quantity = magic ? MagicCostQuantity(row, i) : NormalCostQuantity(row, i);
        // A cost whose item row is unset still gets an entry, with an empty type handle, so the
        // positions match the row's list.
        d.costs.push_back({cost ? GetItemObjectType(std::wstring(cost->Id), manager) : ItemObjectTypeHandle(), quantity});
    }
}

}  // namespace

// The order of the tests matters: a quest item is told as one even if it has Mods, and an item
// with Mods is told by its mod rarity even if it is also a gem. Whatever has none of these counts
// as currency.
int32_t ItemRarity(const Item& item)
{
    if (item.HasQuest()) return ItemDescription::QuestItem;
    if (const Mods* mods = item.Get<Mods>()) return mods->mods.rarity;
    if (item.Get<SkillGem>()) return ItemDescription::Gem;
    return ItemDescription::Currency;
}

std::unique_ptr<ItemDescription> BuildItemDescription(const CharacterAttributes& attributes, const Item& item,
                                                      bool labelForm, uint32_t characterLevel, bool includeCosts,
                                                      const Item* socketHost)
{
    auto description = std::make_unique<ItemDescription>();
    description->labelForm = labelForm;
    DescribeItem(item, *description, labelForm, attributes, characterLevel, includeCosts, socketHost);
    return description;
}

// The sequence of steps is the order of the lines on screen, since each one appends to the lists
// it shares with the others. Header comes first because the later steps read the unidentified flag
// it sets.
void DescribeItem(const Item& item, ItemDescription& d, bool labelForm, const CharacterAttributes& attributes,
                  uint32_t characterLevel, bool includeCosts, const Item* socketHost)
{
    Header(item, d, labelForm);
    // The label needs only the names and sockets, so the costlier stat texts are not built.
    if (labelForm) return;
    if (item.HasMap()) {
        const auto area = MapWorldArea(item);
        // A map without an area shows level 0 instead of leaving out the line.
        d.properties.push_back(Plain(L"Map Level", Number(area ? area->MonsterLevel : 0)));
        if (const int32_t bonus = MapQuantityBonus(item))
            d.properties.push_back(Plain(L"Item Quantity", L"+" + Number(bonus) + L"%", true));
    }
    if (const SkillGem* gem = item.Get<SkillGem>()) DescribeGem(item, *gem, d, attributes, characterLevel, socketHost);
    if (const Weapon* weapon = item.Get<Weapon>()) {
        // Keeps the class inside the table of names; one above the range reads as "NotWeapon".
        const int32_t index = std::clamp<int32_t>(weapon->Settings().weaponClass, 0, WeaponType::NotWeapon);
        d.properties.emplace_back(DescriptionLine::Plain, WeaponClassDisplayNames[static_cast<size_t>(index)]);
    }
    if (const uint32_t quality = QualityOf(item))
        d.properties.push_back(Plain(L"Quality", L"+" + Number(quality) + L"%", true));
    const Flask* flask = item.Get<Flask>();
    if (flask) DescribeFlask(item, *flask, d);
    if (item.Get<Charges>() && item.TypeOf<ChargesType>()) DescribeCharges(item, d);
    // Separate from DescribeFlask so that the charge lines come between the recovery lines and the
    // buff's effects.
    if (flask) DescribeFlaskBuff(*flask, d);
    if (const Weapon* weapon = item.Get<Weapon>()) DescribeWeapon(item, *weapon, d);
    if (const Shield* shield = item.Get<Shield>(); shield && shield->Block() != 0)
        d.properties.push_back(Plain(L"Chance to Block", Number(shield->Block()) + L"%", shield->IsBlockModified()));
    if (const Armour* armour = item.Get<Armour>()) DescribeArmour(item, *armour, d);
    DescribeRequirements(item, d, attributes, characterLevel);
    const StackType* stack = item.TypeOf<StackType>();
    // A type that cannot hold more than one item has no stack line.
    if (stack && item.HasStack() && stack->maxStackSize > 1)
        d.properties.push_back(Plain(L"Stack Size", Number(item.StackSize()) + L"/" + Number(stack->maxStackSize)));
    if (const Mods* mods = item.Get<Mods>()) {
        // Implicit texts are shown even while the item is unidentified; only the explicit ones
        // wait for it.
        d.implicitTexts = mods->mods.ImplicitTexts();
        if (mods->mods.identified)
            for (std::wstring& text : mods->mods.ExplicitTexts()) d.explicitTexts.push_back(std::move(text));
    }
    // Added after the mods' texts so that the help text of a stack comes last in that section.
    if (stack && item.HasStack() && !stack->text.empty()) d.explicitTexts.push_back(stack->text);
    const Base* base = item.Get<Base>();
    if (base)
        for (const Base::EffectRow& effect : base->effects)
            if (effect && effect->BaseItemType) d.effectTexts.push_back(L"Has " + std::wstring(effect->BaseItemType->Name));
    // Flavour text is held back while the item is unidentified, like the name.
    if (base && !d.unidentified && base->flavourText) d.flavourText = base->flavourText->Text;
    if (const BaseType* type = item.TypeOf<BaseType>()) d.descriptionText = type->descriptionText;
    if (item.HasStack() && item.StackSize() > 1) d.descriptionText += L"\nShift click to unstack.";
    if (includeCosts) DescribeCosts(item, d);
}

// The marks follow their own value, so two values can read "5-9 (augmented), 12 (unmet)". No
// values give an empty text.
std::wstring JoinDescriptionValues(const std::vector<DescriptionValue>& values)
{
    std::wstring text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) text += L", ";
        text += values[i].text;
        if (values[i].augmented) text += L" (augmented)";
        if (values[i].unmet) text += L" (unmet)";
    }
    return text;
}

// "Recovers %0 Life over %1 Seconds" with an augmented 70 and a plain 4 becomes "Recovers 70
// (augmented) Life over 4 Seconds". A placeholder is one digit, so a label can refer to ten values
// at most.
std::wstring FillTemplateLine(const std::wstring& label, const std::vector<DescriptionValue>& values)
{
    std::wstring text = label;
    size_t from = 0;
    for (size_t at; (at = text.find(L'%', from)) != std::wstring::npos;) {
        const wchar_t digit = at + 1 < text.size() ? text[at + 1] : L'\0';
        const size_t index = digit >= L'0' && digit <= L'9' ? static_cast<size_t>(digit - L'0') : 0;
        // A placeholder past the values (which the describer never writes) is left empty.
        std::wstring replacement;
        if (index < values.size()) replacement = JoinDescriptionValues({values[index]});
        // The minimum covers a % at the very end of the text, where only one character is left to
        // replace.
        text.replace(at, std::min<size_t>(2, text.size() - at), replacement);
        // The search goes on after the inserted text, so a % inside a value is not taken for a
        // placeholder.
        from = at + replacement.size();
    }
    return text;
}

// Writes the sections in a fixed order, each with a separator in front and only if it has
// something to say, so no two separators stand together. It reads only the description, not the
// item, which must therefore have been filled before.
std::wstring RenderItemDescription(const ItemDescription& d)
{
    static constexpr std::array<const wchar_t*, 7> RarityWords = {L"Normal", L"Magic",    L"Rare",  L"Unique",
                                                                  L"Gem",    L"Currency", L"Normal"};
    constexpr const wchar_t* Separator = L"--------\n";
    auto line = [](const DescriptionLine& l) {
        if (l.kind == DescriptionLine::Template) return FillTemplateLine(l.label, l.values) + L"\n";
        std::wstring text = l.label;
        // The colon needs both a label and a value: a gem's tag line is only a label, and a buff
        // line is only a value.
        if (!l.label.empty() && !l.values.empty()) text += L": ";
        return text + JoinDescriptionValues(l.values) + L"\n";
    };
    std::wstring text = L"Rarity: ";
    // A rarity outside the list reads as "Normal" instead of indexing past it.
    text += d.rarity >= 0 && d.rarity < static_cast<int32_t>(RarityWords.size()) ? RarityWords[static_cast<size_t>(d.rarity)]
                                                                                  : L"Normal";
    text += L"\n";
    // The text is made a string first, because two character pointers cannot be added. This
    // separator follows its text, as the names come right after.
    if (d.unusable) text += std::wstring(L"You cannot use this item. Its stats will be ignored. Please remove it.\n") + Separator;
    if (!d.name.empty()) text += d.name + L"\n";
    if (!d.typeLine.empty()) text += d.typeLine + L"\n";
    // The label form ends here, before the first section.
    if (d.labelForm) return text;
    // Properties and progress form one section with one separator, so either of them is enough to
    // open it.
    if (!d.properties.empty() || !d.progress.empty()) text += Separator;
    for (const auto& l : d.properties) text += line(l);
    for (const auto& l : d.progress) text += line(l);
    if (!d.requirements.empty()) {
        text += Separator;
        text += L"Requirements:\n";
        for (const auto& l : d.requirements) text += line(l);
    }
    if (!d.implicitTexts.empty()) {
        text += Separator;
        for (const auto& t : d.implicitTexts) text += t + L"\n";
    }
    if (d.unidentified || !d.explicitTexts.empty()) {
        text += Separator;
        // The word stands in place of the explicit texts, so any that are present are not written
        // for an unidentified item.
        if (d.unidentified) {
            text += L"Unidentified\n";
        } else {
            for (const auto& t : d.explicitTexts) text += t + L"\n";
        }
    }
    // Filled only for a gem that is ready to level, so other items skip the section.
    if (!d.nextLevelRequirements.empty()) {
        text += Separator;
        text += L"Next-level requirements:\n";
        for (const auto& l : d.nextLevelRequirements) text += line(l);
    }
    if (!d.flavourText.empty()) text += Separator + d.flavourText + L"\n";
    if (!d.descriptionText.empty()) text += Separator + d.descriptionText + L"\n";
    if (d.mirrored) text += std::wstring(Separator) + L"Mirrored\n";
    return text;
}

}  // namespace Items
