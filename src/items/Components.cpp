// The stateful item components and their wire states.
#include "items/Components.h"

#include "Resource/ResourceManager.h"
#include "data/BaseItemTypes.h"
#include "data/ModTables.h"
#include "items/Item.h"
#include "network/SocketStream.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Items {

std::optional<ItemComponentKind> ItemComponentKindOf(std::string_view name)
{
    for (size_t i = 0; i < ItemComponentNames.size(); ++i)
        if (ItemComponentNames[i] == name) return static_cast<ItemComponentKind>(i);
    return std::nullopt;
}

namespace {

template <class T> T& Same(ItemComponent& other) { return dynamic_cast<T&>(other); }

// How deep the socketed item being read sits below the outermost item.
uint32_t nestingDepth = 0;

struct NestingGuard {
    NestingGuard()
    {
        if (nestingDepth >= MaxItemNesting) throw std::runtime_error("Socketed items nest too deeply");
        ++nestingDepth;
    }
    ~NestingGuard() { --nestingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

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
    for (const EffectRow& effect : effects) stream.WriteU32(effect->BaseItemType ? effect->BaseItemType->ItemKey : 0);
}

void Base::Read(Network::SocketStream& stream)
{
    const uint16_t identity = stream.U16();
    const uint16_t flavour = stream.U16();
    const uint8_t count = stream.U8();
    if (!stream.HaveUnread(uint64_t{count} * 4)) return;
    std::vector<uint32_t> keys(count);
    for (uint32_t& key : keys) key = stream.U32();
    auto& manager = Resource::GetDefaultResourceManager();
    SetVisualIdentity(Data::VisualIdentityOf(*Data::GetItemVisualIdentityTable(manager), identity));
    flavourText = flavour == 0 ? FlavourRow() : Data::FlavourTextOf(*Data::GetFlavourTextTable(manager), flavour);
    effects.clear();
    if (keys.empty()) return;
    const auto types = Data::GetBaseItemTypesTable(manager);
    const auto looks = Data::GetItemisedVisualEffectTable(manager);
    for (uint32_t key : keys) {
        const auto type = types->FindByKey32(key);
        EffectRow row = type ? looks->FindByRowRef(type) : EffectRow();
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

std::vector<size_t> Base::OverriddenEffects(const std::vector<EffectRow>& stack, uint8_t newMask)
{
    std::vector<uint8_t> masks;
    for (const EffectRow& effect : stack) masks.push_back(EffectMask(*effect));
    // An entry keeps only the bits that no later entry and not the new effect have.
    for (size_t later = 0; later < masks.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier) masks[earlier] &= static_cast<uint8_t>(~masks[later]);
    std::vector<size_t> dropped;
    for (size_t i = masks.size(); i-- > 0;)
        if ((masks[i] & static_cast<uint8_t>(~newMask)) == 0) dropped.push_back(i);
    return dropped;
}

void Base::AddEffect(EffectRow effect)
{
    for (size_t index : OverriddenEffects(effects, EffectMask(*effect)))
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(index));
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
    if (stream.Underflow()) return;
    itemLevel = level;
    levelRequirement = requirement;
    unusable = unusableFlag != 0;
    mirrored = mirroredFlag != 0;
    mods.Read(stream);
}

Sockets::Sockets(Game::ObjectInstance& owner, ItemComponentKind kind) : ItemComponent(owner, kind) { colours.fill(DefaultColour); }

Sockets::~Sockets() = default;

uint32_t Sockets::SocketCount() const
{
    uint32_t count = 0;
    for (uint8_t size : groups) count += size;
    return count;
}

bool Sockets::SetSocketInfo(SocketInfo& table, std::wstring_view value)
{
    std::string narrow(value.size(), '\0');
    for (size_t i = 0; i < value.size(); ++i) narrow[i] = static_cast<char>(value[i] & 0xff);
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
    for (auto& item : to.items) item.reset();
}

void Sockets::Write(Network::SocketStream& stream) const
{
    stream.WriteU8(hidden);
    if (hidden != 0) return;
    const uint32_t count = SocketCount();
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
    if (count > MaxSockets) throw std::runtime_error("An item has more than six sockets");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t colour = stream.U8();
        const uint8_t occupied = stream.U8();
        if (stream.Underflow()) return;
        items[i].reset();
        colours[i] = colour;
        if (occupied != 0) {
            NestingGuard nested;
            items[i] = ReadItem(stream);
            if (!items[i]) return;
        }
    }
    const uint32_t groupCount = stream.U32();
    if (stream.Underflow()) return;
    if (!stream.HaveUnread(groupCount)) return;
    std::vector<uint8_t> sizes(groupCount);
    uint32_t total = 0;
    for (uint8_t& size : sizes) total += size = stream.U8();
    if (total > MaxSockets) throw std::runtime_error("An item has more than six sockets");
    groups = std::move(sizes);
}

template <ItemComponentKind K, uint32_t Start> void ValueComponent<K, Start>::Write(Network::SocketStream& stream) const
{
    stream.WriteU32(value);
}

template <ItemComponentKind K, uint32_t Start> void ValueComponent<K, Start>::Read(Network::SocketStream& stream)
{
    const uint32_t read = stream.U32();
    if (!stream.Underflow()) value = read;
}

template class ValueComponent<ItemComponentKind::Stack, 1>;
template class ValueComponent<ItemComponentKind::Charges, 0>;
template class ValueComponent<ItemComponentKind::Quality, 0>;
template class ValueComponent<ItemComponentKind::Quest, 0>;

void SkillGem::CopyTo(ItemComponent& other) const
{
    auto& to = Same<SkillGem>(other);
    to.experience = experience;
    to.gemFlags = gemFlags;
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
    default: return std::make_unique<ItemComponent>(owner, kind);
    }
}

}  // namespace Items
