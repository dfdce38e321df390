// The stateful item components and their wire states.
#include "items/Components.h"

#include "Resource/ResourceManager.h"
#include "app/MathHelpers.h"
#include "data/BaseItemTypes.h"
#include "data/ModTables.h"
#include "items/Item.h"
#include "network/SocketStream.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Items {

// The position of a name in ItemComponentNames is cast straight to the kind, so that array and the
// enum must keep the same order.
std::optional<ItemComponentKind> ItemComponentKindOf(std::string_view name)
{
    for (size_t i = 0; i < ItemComponentNames.size(); ++i)
        if (ItemComponentNames[i] == name) return static_cast<ItemComponentKind>(i);
    return std::nullopt;
}

namespace {

// Casts the target of a CopyTo to its concrete type. A component of another type throws
// std::bad_cast instead of being written through a wrong type.
template <class T> T& Same(ItemComponent& other) { return dynamic_cast<T&>(other); }

// How deep the socketed item being read sits below the outermost item.
uint32_t nestingDepth = 0;

// Counts one level of nesting for as long as it lives, also when reading the nested item throws.
struct NestingGuard {
    NestingGuard()
    {
        // The test comes before the increment: a constructor that throws has no destructor run, so
        // the counter must still be unchanged here.
        if (nestingDepth >= MaxItemNesting) throw std::runtime_error("Socketed items nest too deeply");
        ++nestingDepth;
    }
    ~NestingGuard() { --nestingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

// Starts with the look and flavour text of the item's base type. An owner without a Base type
// component or base item row keeps both empty.
Base::Base(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind)
{
    const auto* type = Game::FindComponentTypeAs<BaseType>(owner.Type(), "Base");
    if (type == nullptr || !type->baseItemType) return;
    visualIdentity_ = type->baseItemType->ItemVisualIdentity;
    flavourText = type->baseItemType->FlavourText;
}

void Base::CopyTo(ItemComponent& other) const
{
    auto& base = Same<Base>(other);
    // Goes through the setter so that the target's listeners are told. The setter throws on an
    // empty identity, so that case clears the field directly, without a notice.
    if (visualIdentity_) base.SetVisualIdentity(visualIdentity_);
    else base.visualIdentity_ = {};
    base.flavourText = flavourText;
}

void Base::Write(Network::SocketStream& stream) const
{
    // Only the low 16 bits of the keys travel.
    stream.WriteU16(visualIdentity_ ? static_cast<uint16_t>(visualIdentity_->IdentityKey) : 0);
    stream.WriteU16(flavourText ? static_cast<uint16_t>(flavourText->FlavourKey) : 0);
    stream.WriteU8(static_cast<uint8_t>(effects.size()));
    // An effect travels as the key of its base item type, which Read uses to find the effect row
    // again.
    for (const EffectRow& effect : effects) stream.WriteU32(effect->BaseItemType ? effect->BaseItemType->ItemKey : 0);
}

void Base::Read(Network::SocketStream& stream)
{
    const uint16_t identity = stream.U16();
    const uint16_t flavour = stream.U16();
    const uint8_t count = stream.U8();
    // Checks that the keys are really there before room is made for them: a count of 3 needs 12
    // unread bytes. On a short stream nothing of the component changes.
    if (!stream.HaveUnread(uint64_t{count} * 4)) return;
    std::vector<uint32_t> keys(count);
    for (uint32_t& key : keys) key = stream.U32();
    auto& manager = Resource::GetDefaultResourceManager();
    SetVisualIdentity(Data::VisualIdentityOf(*Data::GetItemVisualIdentityTable(manager), identity));
    flavourText = flavour == 0 ? FlavourRow() : Data::FlavourTextOf(*Data::GetFlavourTextTable(manager), flavour);
    // The old stack is dropped first, then rebuilt through AddEffect in the order sent, so the
    // override rule and the size limit apply to received effects too.
    effects.clear();
    if (keys.empty()) return;
    const auto types = Data::GetBaseItemTypesTable(manager);
    const auto looks = Data::GetItemisedVisualEffectTable(manager);
    for (uint32_t key : keys) {
        const auto type = types->FindByKey32(key);
        EffectRow row = type ? looks->FindByRowRef(type) : EffectRow();
        // Covers both an unknown base type and a base type without an effect row.
        if (!row) throw std::runtime_error("Unable to deserialise ItemisedVisualEffect on item");
        AddEffect(std::move(row));
    }
}

void Base::SetVisualIdentity(IdentityRow identity)
{
    if (!identity) throw std::runtime_error("Attempt to set visual identity to NULL");
    visualIdentity_ = std::move(identity);
    // A listener may come or go while it is told: each is told from a copy of the list.
    const std::vector<VisualIdentityListener*> listeners = listeners_;
    for (VisualIdentityListener* listener : listeners) listener->OnVisualIdentity(visualIdentity_);
}

void Base::RemoveVisualIdentityListener(VisualIdentityListener* listener)
{
    if (const auto at = std::find(listeners_.begin(), listeners_.end(), listener); at != listeners_.end())
        listeners_.erase(at);
}

// Later effects win: the last one in the stack with a first identity replaces the item's own look,
// and effects without one change nothing.
Base::IdentityRow Base::EffectiveVisualIdentity() const
{
    IdentityRow identity = visualIdentity_;
    for (const EffectRow& effect : effects)
        if (effect->VisualIdentity1) identity = effect->VisualIdentity1;
    return identity;
}

uint8_t Base::EffectMask(const Data::ItemisedVisualEffect_Row& effect)
{
    uint8_t mask = 0;
    if (effect.VisualIdentity1) mask |= FirstIdentity;
    if (effect.VisualIdentity2) mask |= SecondIdentity;
    if (effect.VisualEffect) mask |= VisualEffect;
    if (effect.Stat) mask |= Stat;
    return mask;
}

// Finds the entries that would contribute nothing once the new effect is on top. With a stack of A
// {FirstIdentity, Stat} and B {Stat}, and a new effect {FirstIdentity}, A loses Stat to B and
// FirstIdentity to the new effect, so it is dropped, while B still supplies Stat and stays.
std::vector<size_t> Base::OverriddenEffects(const std::vector<EffectRow>& stack, uint8_t newMask)
{
    std::vector<uint8_t> masks;
    for (const EffectRow& effect : stack) masks.push_back(EffectMask(*effect));
    // An entry keeps only the bits that no later entry and not the new effect have.
    for (size_t later = 0; later < masks.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier) masks[earlier] &= static_cast<uint8_t>(~masks[later]);
    std::vector<size_t> dropped;
    // Indexes come out from highest to lowest, so AddEffect can erase them in turn without
    // shifting those still to be erased.
    for (size_t i = masks.size(); i-- > 0;)
        if ((masks[i] & static_cast<uint8_t>(~newMask)) == 0) dropped.push_back(i);
    return dropped;
}

void Base::AddEffect(EffectRow effect)
{
    for (size_t index : OverriddenEffects(effects, EffectMask(*effect)))
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(index));
    // The limit is tested after the overridden entries are gone, so a full stack still takes an
    // effect that replaces one of them.
    if (effects.size() >= MaxEffects)
        throw std::runtime_error("It isn't possible to add more than 4 effects to an items effect stack.");
    effects.push_back(std::move(effect));
}

void Mods::CopyTo(ItemComponent& other) const
{
    auto& to = Same<Mods>(other);
    to.mods = mods;
    to.unusable = unusable;
    to.mirrored = mirrored;
    to.itemLevel = itemLevel;
    to.levelRequirement = levelRequirement;
}

void Mods::Write(Network::SocketStream& stream) const
{
    stream.WriteU32(itemLevel);
    stream.WriteU32(levelRequirement);
    stream.WriteU32(unusable ? 1 : 0);
    stream.WriteU32(mirrored ? 1 : 0);
    mods.Write(stream);
}

void Mods::Read(Network::SocketStream& stream)
{
    const uint32_t level = stream.U32();
    const uint32_t requirement = stream.U32();
    const uint32_t unusableFlag = stream.U32();
    const uint32_t mirroredFlag = stream.U32();
    // The four values are held in locals until this test, so a stream that ends among them leaves
    // the component as it was.
    if (stream.Underflow()) return;
    itemLevel = level;
    levelRequirement = requirement;
    unusable = unusableFlag != 0;
    mirrored = mirroredFlag != 0;
    mods.Read(stream);
    if (stream.Underflow()) return;
    Item& item = OwnerItem();
    // Local stats must be rebuilt before the flask bonus, because ComputeBonus reads its values
    // from them. Both are derived from the mods and would be stale after a read without these
    // calls.
    if (auto* local = item.Get<LocalStats>()) local->Recompute(mods);
    if (auto* flask = item.Get<Flask>()) flask->ComputeBonus();
}

Sockets::Sockets(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) { colours.fill(DefaultColour); }

Sockets::~Sockets() = default;

// The number of sockets isn't stored but is the sum of the group sizes: groups of 3 and 1 make
// four sockets.
uint32_t Sockets::SocketCount() const
{
    uint32_t count = 0;
    for (uint8_t size : groups) count += size;
    return count;
}

// Reads words of the form index:a:b, separated by white space. "2:5:7" sets entry 2 to {5, 7};
// "2:5" has a single colon, found from both ends, and sets {5, 5}; a bare "2" sets {0, 0}. Entries
// not named keep their values.
bool Sockets::SetSocketInfo(SocketInfo& table, std::wstring_view value)
{
    std::string narrow(value.size(), '\0');
    for (size_t i = 0; i < value.size(); ++i) narrow[i] = static_cast<char>(value[i] & 0xff);
    // The edits go to a copy, so an index out of range rejects the whole text and leaves the table
    // untouched.
    SocketInfo updated = table;
    std::istringstream words(narrow);
    for (std::string word; words >> word;) {
        const size_t first = word.find(':');
        const size_t last = word.rfind(':');
        const int index = std::atoi(word.c_str());
        if (index < 0 || index >= static_cast<int>(updated.size())) return false;
        const int a = first == std::string::npos ? 0 : std::atoi(word.c_str() + first + 1);
        const int b = last == std::string::npos ? 0 : std::atoi(word.c_str() + last + 1);
        updated[static_cast<size_t>(index)] = {a, b};
    }
    table = updated;
    return true;
}

void Sockets::CopyTo(ItemComponent& other) const
{
    auto& to = Same<Sockets>(other);
    to.colours = colours;
    to.groups = groups;
    // Socketed items aren't copied; the target's sockets are emptied, because what they held
    // belonged to its former layout.
    for (auto& item : to.items) item.reset();
}

void Sockets::Write(Network::SocketStream& stream) const
{
    stream.WriteU8(hidden);
    // For hidden sockets the flag byte is the whole record, and Read stops at the same point. Both
    // sides must keep this in step.
    if (hidden != 0) return;
    const uint32_t count = SocketCount();
    // Six is also the bound for indexing colours and items in the loop below.
    if (count > MaxSockets) throw std::length_error("Sockets: more than six sockets");
    stream.WriteU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        stream.WriteU8(static_cast<uint8_t>(colours[i] & 0xff));
        stream.WriteU8(items[i] ? 1 : 0);
        if (items[i]) WriteItem(stream, *items[i]);
    }
    stream.WriteU32(static_cast<uint32_t>(groups.size()));
    for (uint8_t size : groups) stream.WriteU8(size);
}

void Sockets::Read(Network::SocketStream& stream)
{
    const uint8_t hiddenByte = stream.U8();
    if (stream.Underflow()) return;
    hidden = hiddenByte;
    if (hidden != 0) return;
    const uint32_t count = stream.U32();
    if (stream.Underflow()) return;
    // Must come before the loop, since the count is used to index the fixed arrays.
    if (count > MaxSockets) throw std::runtime_error("An item has more than six sockets");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t colour = stream.U8();
        const uint8_t occupied = stream.U8();
        if (stream.Underflow()) return;
        // The previous item goes even when the socket is now empty, so no item from an earlier
        // read remains in it.
        items[i].reset();
        colours[i] = colour;
        if (occupied != 0) {
            // Held during ReadItem, because a socketed item may itself have sockets and come back
            // to this method. The limit keeps that recursion bounded.
            NestingGuard nested;
            items[i] = ReadItem(stream);
            if (!items[i]) return;
        }
    }
    const uint32_t groupCount = stream.U32();
    if (stream.Underflow()) return;
    // The group count is a full 32-bit value from the stream. Each group takes one byte, so this
    // test limits the allocation to what the stream actually holds.
    if (!stream.HaveUnread(groupCount)) return;
    std::vector<uint8_t> sizes(groupCount);
    uint32_t total = 0;
    for (uint8_t& size : sizes) total += size = stream.U8();
    if (total > MaxSockets) throw std::runtime_error("An item has more than six sockets");
    // Replaced only after the total has passed, because SocketCount is computed from the groups
    // and Write relies on it.
    groups = std::move(sizes);
}

template <ItemComponentKind K, uint32_t Start> void ValueComponent<K, Start>::Write(Network::SocketStream& stream) const
{
    // Only the stack kind has a maximum to respect: with a maximum of 40, a value of 50 is written
    // as 40. An item without a StackType writes the value as it is.
    if constexpr (K == ItemComponentKind::Stack) {
        // A stack read above its maximum keeps its size but is written at the maximum.
        const Item& item = ItemComponent::OwnerItem();
        const StackType* type = item.TypeOf<StackType>();
        stream.WriteU32(type ? std::min(value, static_cast<uint32_t>(type->maxStackSize)) : value);
    } else {
        stream.WriteU32(value);
    }
}

template <ItemComponentKind K, uint32_t Start> void ValueComponent<K, Start>::Read(Network::SocketStream& stream)
{
    const uint32_t read = stream.U32();
    // A short read keeps the previous value.
    if (!stream.Underflow()) value = read;
}

// The bodies of Write and Read are in this source file, so a value kind used elsewhere needs its
// instantiation here to link.
template class ValueComponent<ItemComponentKind::Stack, 1>;
template class ValueComponent<ItemComponentKind::Charges, 0>;
template class ValueComponent<ItemComponentKind::Quality, 0>;
template class ValueComponent<ItemComponentKind::Quest, 0>;

void SkillGem::Attach()
{
    ComputeLevel();
}

void SkillGem::CopyTo(ItemComponent& other) const
{
    auto& to = Same<SkillGem>(other);
    to.experience = experience;
    // ComputeLevel only climbs from the present level, so level and threshold go back to zero
    // first. The copy is then levelled by the target's own gem type.
    to.level = 0;
    to.nextThreshold = 0;
    to.ComputeLevel();
}

void SkillGem::Write(Network::SocketStream& stream) const
{
    stream.WriteU32(experience);
    stream.WriteU8(gemFlags);
}

void SkillGem::Read(Network::SocketStream& stream)
{
    const uint32_t value = stream.U32();
    const uint8_t flagsByte = stream.U8();
    if (stream.Underflow()) return;
    experience = value;
    gemFlags = flagsByte;
    // The level isn't sent but derived from the experience. Without this reset a gem that now has
    // less experience would keep its old level.
    level = 0;
    nextThreshold = 0;
    ComputeLevel();
}

// The item's type must have a SkillGemType, since the pointer is dereferenced without a test.
const SkillGemType& SkillGem::Type() const
{
    return *OwnerItem().TypeOf<SkillGemType>();
}

// Raises the level while the experience reaches the next threshold. From zero with 100 experience,
// the first pass always gives level 1; if level 2 starts at 70 and level 3 at 300, the second pass
// gives level 2 and the loop ends with currentThreshold 70 and nextThreshold 300.
void SkillGem::ComputeLevel()
{
    const SkillGemType& type = Type();
    if (level == type.maxLevel) return;
    const BaseType* base = OwnerItem().TypeOf<BaseType>();
    while (nextThreshold <= experience) {
        ++level;
        if (level >= type.maxLevel) {
            currentThreshold = nextThreshold;
            // At the top level the experience is cut back to where that level begins, so any
            // surplus is discarded and both thresholds are equal.
            experience = nextThreshold;
            return;
        }
        currentThreshold = nextThreshold;
        // The row of level + 1 holds the experience at which that next level begins.
        const auto row = type.experienceLevels && base
                             ? type.experienceLevels->FindByRowAndNumber(base->baseItemType, level + 1)
                             : Data::RowRef<Data::ItemExperiencePerLevel_Row>{};
        // The maximum level is counted from these rows, so a row is only missing when
        // the type has no tables at all: the level then stays where it is.
        if (!row) return;
        nextThreshold = row->Experience;
    }
}

bool SkillGem::AtMaxLevel() const
{
    return level >= Type().maxLevel;
}

// Gives an empty row when the type has no level table or no granted effect, which the callers must
// test for.
Data::RowRef<Data::GrantedEffectsPerLevel_Row> SkillGem::LevelRow(uint32_t gemLevel) const
{
    const SkillGemType& type = Type();
    if (!type.effectLevels || !type.grantedEffect) return {};
    return type.effectLevels->FindByRowAndNumber(type.grantedEffect, gemLevel);
}

// The offset counts from the current level: at level 5, offset 1 asks about level 6. A level
// without a row requires 0.
uint32_t SkillGem::RequiredLevel(uint32_t offset) const
{
    const auto row = LevelRow(level + offset);
    return row ? row->LevelRequirement : 0;
}

uint32_t SkillGem::AttributeRequirement(uint32_t attribute, uint32_t offset) const
{
    const auto row = LevelRow(level + offset);
    // The second test keeps the index inside the three weights.
    if (!row || attribute > 2) return 0;
    const SkillGemType& type = Type();
    const bool flag = type.grantedEffect && type.grantedEffect->RequirementFlag;
    return static_cast<uint32_t>(
        Data::GemAttributeRequirement(static_cast<uint32_t>(type.weights[attribute]), row->AttributeLevel, flag));
}

namespace {

// The level bonus stat of a gem tag by its 1-based row number; 0 for none.
Stats::StatId GemTagStat(uint32_t rowNumber)
{
    // The position is the tag's row number minus one, and the ids aren't in ascending order: row 5
    // gives 530 and row 6 gives 529.
    static constexpr std::array<Stats::StatId, 13> Stats = {525, 526, 527, 528, 530, 529, 532,
                                                            531, 533, 773, 774, 775, 1088};
    return rowNumber >= 1 && rowNumber <= Stats.size() ? Stats[rowNumber - 1] : 0;
}

}  // namespace

// Adds up the level stats local to the item that holds the gem: stat 534 for every gem, plus one
// stat for each tag the gem has. No holder, or a holder without local stats, gives 0.
int32_t SkillGem::LevelBonus(const Item* holder) const
{
    if (holder == nullptr) return 0;
    const LocalStats* local = holder->Get<LocalStats>();
    if (local == nullptr) return 0;
    int64_t bonus = local->stats.GetStat(534);
    const SkillGemType& type = Type();
    if (type.gem)
        for (const auto& tag : type.gem->GemTags) {
            if (!tag) continue;
            if (const Stats::StatId stat = GemTagStat(tag.Index() + 1)) bonus += local->stats.GetStat(stat);
        }
    // Caps the sum of level and bonus, not the bonus alone: at level 18 with a bonus of 5 and a
    // maximum of 20, the bonus becomes 2. The 64-bit arithmetic keeps the sum from overflowing.
    if (int64_t{level} + bonus > int64_t{type.maxEffectLevel}) bonus = int64_t{type.maxEffectLevel} - level;
    return static_cast<int32_t>(std::clamp<int64_t>(bonus, INT32_MIN, INT32_MAX));
}

Data::RowRef<Data::GrantedEffectsPerLevel_Row> SkillGem::EffectiveLevelRow(const Item* holder) const
{
    // A negative bonus works through unsigned wraparound: level 10 with a bonus of -2 gives 8.
    return LevelRow(level + static_cast<uint32_t>(LevelBonus(holder)));
}

// Decides whether to hint that the next level is near. The gem must not have the hint switched off
// and must have a row for the next level.
bool SkillGem::CanLevelUp() const
{
    if ((gemFlags & NoLevelUpHint) != 0) return false;
    const auto row = LevelRow(level + 1);
    if (!row) return false;
    // A monster level row index outside the table gives no hint.
    const auto monsters = Data::GetDefaultMonsterStatsTable(Resource::GetDefaultResourceManager());
    const Data::DefaultMonsterStats_Row* monster = monsters->RowPointer(row->MonsterLevel);
    if (monster == nullptr) return false;
    const auto d = static_cast<uint32_t>(monster->Experience);
    const uint32_t remaining = nextThreshold - experience;
    // Both limits must hold. With thresholds 1000 and 2000 and an experience of 1800, 200 remain:
    // that is within a quarter of the range (250), and within ten times d if d is at least 20.
    return remaining <= 10u * d && remaining <= (nextThreshold - currentThreshold) >> 2;
}

void LocalStats::Recompute(const ModSet& mods)
{
    // Starts from nothing, so stats of mods that are gone don't linger.
    stats = {};
    Data::TableHandle<Data::Stats_Row> table;
    auto take = [&](const Stats::SortedStatList& list) {
        // The table is fetched on the first list that has entries, so an item without mod stats
        // never asks for it.
        if (!list.Pairs().empty() && !table) table = Data::GetStatsTable(Resource::GetDefaultResourceManager());
        for (const auto& [id, value] : list.Pairs()) {
            // Stat ids are row numbers plus one; 1235 and others without a row are skipped.
            const Data::Stats_Row* row = id >= 1 ? table->RowPointer(static_cast<uint32_t>(id - 1)) : nullptr;
            if (row != nullptr && row->Bytes5[0] != 0) stats.Set(id, value);
        }
    };
    take(mods.ImplicitStats());
    // Explicit mods have no local effect until the item is identified; implicit ones count at
    // once.
    if (mods.identified) take(mods.ExplicitStats());
}

// An item without local stats reads as 0 for any stat, which lets the formulas below skip the
// test.
int32_t LocalStat(const Item& item, Stats::StatId stat)
{
    const LocalStats* local = item.Get<LocalStats>();
    return local ? local->stats.GetStat(stat) : 0;
}

uint32_t QualityOf(const Item& item)
{
    const Quality* quality = item.Get<Quality>();
    return quality ? quality->value : 0;
}

namespace {

// value x 0.01 + 1 in single precision.
float Percent(int64_t value)
{
    return static_cast<float>(value) * 0.01f + 1.0f;
}

}  // namespace

const WeaponType::Settings& Weapon::Settings() const
{
    return OwnerItem().TypeOf<WeaponType>()->settings;
}

// Local increase and quality are added together before they scale the damage. With 20 and 10 the
// factor is 1.3; a base of 16 plus a local 5 gives 27.3, and the added 0.5 makes the conversion
// round to the nearest whole number.
int32_t Weapon::MaximumDamage() const
{
    const Item& item = OwnerItem();
    const float increase = Percent(int64_t{LocalStat(item, 28)} + QualityOf(item));
    const float base = static_cast<float>(int64_t{Settings().maximumDamage} + LocalStat(item, 34));
    return Utility::CheckedFloatToInt<int32_t>(increase * base + 0.5f);
}

int32_t Weapon::MinimumDamage() const
{
    const Item& item = OwnerItem();
    const float increase = Percent(int64_t{LocalStat(item, 28)} + QualityOf(item));
    const float base = static_cast<float>(int64_t{Settings().minimumDamage} + LocalStat(item, 33));
    return Utility::CheckedFloatToInt<int32_t>(increase * base + 0.5f);
}

// Higher speed shortens the time, so the factor divides: a weaponSpeed of 1500 with a local 25
// gives 1500 / 1.25 = 1200.
int32_t Weapon::AttackTime() const
{
    const float speed = Percent(LocalStat(OwnerItem(), 72));
    return Utility::CheckedFloatToInt<int32_t>(static_cast<float>(Settings().weaponSpeed) / speed);
}

int32_t Weapon::CriticalChance() const
{
    // Multiplies before dividing to keep precision in whole numbers: a base of 500 with a local 50
    // gives 150 * 500 / 100 = 750. The 64-bit product is clamped before it is narrowed.
    const int64_t chance = (int64_t{LocalStat(OwnerItem(), 569)} + 100) * Settings().criticalChance / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(chance, INT32_MIN, INT32_MAX));
}

bool Weapon::IsTwoHanded(const Item& item)
{
    const WeaponType* type = item.TypeOf<WeaponType>();
    return (type != nullptr && type->TwoHandedClass()) || LocalStat(item, 971) != 0;
}

bool Weapon::HasItemKind14(const Item& item)
{
    return item.ItemClass() == 14;
}

void Armour::Attach()
{
    // The pointer is kept for the value methods, so Quality must already be on the item when this
    // runs. It stays null for an item without quality, which Final accepts.
    quality_ = OwnerItem().Get<Quality>();
    const auto table = Data::GetComponentArmourTable(Resource::GetDefaultResourceManager());
    // Only the existence of the row matters here; the values themselves are read from ArmourType.
    if (!table->FindById(OwnerItem().Path())) throw std::runtime_error("Unable to find armour row for item");
}

namespace {

// Describes one defence value: the type field it starts from, the local stat added to it and the
// four local stats that increase it. This lets one formula serve all three values.
struct ArmourValue {
    int32_t ArmourType::*base;
    Stats::StatId flat;
    std::array<Stats::StatId, 4> increases;
};
// Stat 755 increases all three values, while 752, 753 and 754 each increase two: 753, for example,
// counts for evasion and reduction.
constexpr ArmourValue EvasionValue{&ArmourType::evasionRating, 370, {122, 754, 753, 755}};
constexpr ArmourValue ReductionValue{&ArmourType::reductionRating, 371, {119, 752, 753, 755}};
constexpr ArmourValue EnergyShieldValue{&ArmourType::energyShield, 136, {137, 752, 754, 755}};

int32_t Increase(const Item& item, const ArmourValue& value)
{
    // Summed as unsigned, because signed overflow would be undefined behaviour.
    uint32_t sum = 0;
    for (Stats::StatId stat : value.increases) sum += static_cast<uint32_t>(LocalStat(item, stat));
    return static_cast<int32_t>(sum);
}

// Unlike weapon damage, quality is a factor of its own here and isn't added to the increases. A
// base of 100 plus a flat 20, with quality 10 and increases of 50, gives 1.5 * 1.1 * 120 = 198.
int32_t Final(const Item& item, const Quality* quality, const ArmourValue& value)
{
    const ArmourType* type = item.TypeOf<ArmourType>();
    const float increase = Percent(Increase(item, value));
    const long double q = static_cast<long double>(quality ? quality->value : 0) * 0.01L + 1.0L;
    const long double base = static_cast<long double>(int64_t{type->*value.base} + LocalStat(item, value.flat));
    return Utility::CheckedFloatToInt<int32_t>(static_cast<double>(increase * (q * base) + 0.5L));
}

}  // namespace

int32_t Armour::Evasion() const { return Final(OwnerItem(), quality_, EvasionValue); }
int32_t Armour::Reduction() const { return Final(OwnerItem(), quality_, ReductionValue); }
int32_t Armour::EnergyShield() const { return Final(OwnerItem(), quality_, EnergyShieldValue); }
int32_t Armour::FlatEvasion() const { return LocalStat(OwnerItem(), EvasionValue.flat); }
int32_t Armour::FlatReduction() const { return LocalStat(OwnerItem(), ReductionValue.flat); }
int32_t Armour::FlatEnergyShield() const { return LocalStat(OwnerItem(), EnergyShieldValue.flat); }
int32_t Armour::IncreasedEvasion() const { return Increase(OwnerItem(), EvasionValue); }
int32_t Armour::IncreasedReduction() const { return Increase(OwnerItem(), ReductionValue); }
int32_t Armour::IncreasedEnergyShield() const { return Increase(OwnerItem(), EnergyShieldValue); }

// Adds the local stat to the type's percentage, so 5 on top of 24 gives 29. An item without a
// ShieldType has only the local part.
int32_t Shield::Block() const
{
    const ShieldType* type = OwnerItem().TypeOf<ShieldType>();
    return static_cast<int32_t>(static_cast<uint32_t>(LocalStat(OwnerItem(), 880)) +
                                static_cast<uint32_t>(type ? type->blockPercentage : 0));
}

bool Shield::IsBlockModified() const
{
    return LocalStat(OwnerItem(), 880) != 0;
}

uint32_t MaxCharges(const Item& item)
{
    const ChargesType* type = item.TypeOf<ChargesType>();
    return MaxCharges(LocalStat(item, 19), LocalStat(item, 397), type ? type->maxCharges : 0);
}

// The percentage scales only the type's charges, and local19 is added afterwards: 10, 50 and 30
// give 10 + 30 * 1.5 = 55. The result is never below 1.
uint32_t MaxCharges(int32_t local19, int32_t local397, int32_t typeMaxCharges)
{
    const float f = static_cast<float>(int64_t{local397} + 100) * 0.01f;
    const long double charges = static_cast<long double>(local19) + static_cast<long double>(typeMaxCharges) * f;
    return static_cast<uint32_t>(std::max(1, Utility::CheckedFloatToInt<int32_t>(static_cast<double>(charges))));
}

void Flask::Attach()
{
    // Both pointers may be null if the item lacks the component. They are taken once, so the
    // components must exist before this call.
    quality_ = OwnerItem().Get<Quality>();
    local_ = OwnerItem().Get<LocalStats>();
}

const FlaskType& Flask::Type() const
{
    return *OwnerItem().TypeOf<FlaskType>();
}

// Multiplies the type's amount by three separate factors: quality, the increase given by the
// caller, and stat 399, which life and mana share. An amount of 100 with quality 20 and an
// increase of 50 gives 1.2 * 1.5 * 100 = 180.
int32_t Flask::Recovery(Stats::StatId amount, Stats::StatId increase) const
{
    const Item& item = OwnerItem();
    const float q = Percent(quality_ ? quality_->value : 0);
    const float f = Percent(LocalStat(item, increase));
    const float more = Percent(LocalStat(item, 399));
    const float value = more * (f * (q * static_cast<float>(Type().FlaskStat(static_cast<uint32_t>(amount))))) + 0.5f;
    return Utility::CheckedFloatToInt<int32_t>(value);
}

int32_t Flask::LifeToRecover() const { return Recovery(13, 14); }
int32_t Flask::ManaToRecover() const { return Recovery(15, 16); }

int32_t Flask::RecoveryTime() const
{
    // The buff decides which modifier counts. With a buff, quality lengthens the time and stat 17
    // is ignored: 40 at quality 20 gives 48. Without one, stat 17 shortens it and quality is
    // ignored: 40 with a stat of 25 gives 32.
    const bool buff = static_cast<bool>(Type().flask.buff);
    const float b = buff ? 1.0f : Percent(LocalStat(OwnerItem(), 17));
    const float c = buff ? Percent(quality_ ? quality_->value : 0) : 1.0f;
    return Utility::CheckedFloatToInt<int32_t>(static_cast<float>(Type().FlaskStat(18)) * c / b + 0.5f);
}

bool Flask::IsLifeRecoveryModified() const
{
    const Item& item = OwnerItem();
    // Quality counts as a change here only for a flask without a buff.
    return (QualityOf(item) != 0 && !Type().flask.buff) || LocalStat(item, 14) != 0 || LocalStat(item, 399) != 0;
}

bool Flask::IsManaRecoveryModified() const
{
    const Item& item = OwnerItem();
    return (QualityOf(item) != 0 && !Type().flask.buff) || LocalStat(item, 16) != 0 || LocalStat(item, 399) != 0;
}

bool Flask::CheckLocal400And394() const
{
    return LocalStat(OwnerItem(), 400) != 0 || LocalStat(OwnerItem(), 394) >= 100;
}

// Picks the one bonus the flask shows, from the local stats, so those must be up to date first.
void Flask::ComputeBonus()
{
    struct Bonus {
        Stats::StatId stat;
        const wchar_t* buff;
        bool statValue;
    };
    // The order is the priority, because the first stat that isn't zero ends the search. With 381
    // at 30 and 388 at 1, the evasion bonus is taken and 388 is ignored.
    static constexpr Bonus Table[] = {
        {380, L"flask_bonus_armour", true},           {381, L"flask_bonus_evasion", true},
        {382, L"flask_bonus_energy_shield", true},    {383, L"flask_bonus_movement_speed", true},
        {384, L"flask_bonus_stun_recovery", true},    {385, L"flask_bonus_resistances", true},
        {386, L"flask_bonus_life_leech", true},       {387, L"flask_bonus_mana_leech", true},
        {388, L"flask_bonus_knockback", false},       {405, L"flask_bonus_prevents_death", false},
        {1186, L"flask_bonus_curse_immunity", false},
    };
    // Cleared before the search, so a flask whose bonus stat is gone ends with no bonus.
    bonusBuff = {};
    bonusValues.clear();
    hasBonus = false;
    const auto buffs = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    for (const Bonus& bonus : Table) {
        const int32_t value = LocalStat(OwnerItem(), bonus.stat);
        if (value == 0) continue;
        bonusBuff = buffs->FindById(bonus.buff);
        // Bonuses that are simply on or off pass 1 instead of the stat's value.
        bonusValues = {bonus.statValue ? value : 1};
        hasBonus = true;
        return;
    }
}

Data::RowRef<Data::WorldAreas_Row> MapWorldArea(const Item& item)
{
    const MapType* type = item.TypeOf<MapType>();
    if (type == nullptr || !type->map) return {};
    const Mods* mods = item.Get<Mods>();
    // Rarity 3 leads to the map's second area. Other rarities, and items without mods, use the
    // first.
    return mods && mods->mods.rarity == 3 ? type->map->WorldArea2 : type->map->WorldArea;
}

int32_t MapQuantityBonus(const Item& item)
{
    const Mods* mods = item.Get<Mods>();
    // The local stat counts only on an identified item, while quality always counts: 15 and 10
    // give 25 once identified and 10 before.
    const int32_t local = mods && mods->mods.identified ? LocalStat(item, 1065) : 0;
    return static_cast<int32_t>(static_cast<uint32_t>(local) + QualityOf(item));
}

std::unique_ptr<ItemComponent> CreateItemComponent(Game::ObjectInstance& owner, ItemComponentKind kind)
{
    switch (kind) {
    case ItemComponentKind::Base: return std::make_unique<Base>(owner, kind);
    case ItemComponentKind::Mods: return std::make_unique<Mods>(owner, kind);
    case ItemComponentKind::Sockets: return std::make_unique<Sockets>(owner, kind);
    case ItemComponentKind::Stack: return std::make_unique<Stack>(owner, kind);
    case ItemComponentKind::Charges: return std::make_unique<Charges>(owner, kind);
    case ItemComponentKind::Quality: return std::make_unique<Quality>(owner, kind);
    case ItemComponentKind::Quest: return std::make_unique<Quest>(owner, kind);
    case ItemComponentKind::SkillGem: return std::make_unique<SkillGem>(owner, kind);
    case ItemComponentKind::LocalStats: return std::make_unique<LocalStats>(owner, kind);
    case ItemComponentKind::Weapon: return std::make_unique<Weapon>(owner, kind);
    case ItemComponentKind::Armour: return std::make_unique<Armour>(owner, kind);
    case ItemComponentKind::Shield: return std::make_unique<Shield>(owner, kind);
    case ItemComponentKind::Flask: return std::make_unique<Flask>(owner, kind);
    // Kinds without a class of their own get the plain component. A new stateful kind needs its
    // own case above, or it would silently be created without its state.
    default: return std::make_unique<ItemComponent>(owner, kind);
    }
}

}  // namespace Items
