// Items and the item wire encoding.
#include "items/Item.h"

#include "app/Hashes.h"
#include "network/SocketStream.h"

#include <string>

namespace Items {

// Builds items from their object types, answers questions about them and moves them over the wire.
// Size, class and weapon facts come from the type's components, with a default where one is
// absent, while stack size and the final name also need the item's own components. WriteItem and
// ReadItem share one layout of type key, flag byte and component states in index order; nothing
// here marks where one state ends, so both ends must agree on the type's components.
uint32_t ItemTypeId(std::wstring_view path)
{
    return Utility::MurmurHash2OfLowBytes(path);
}

Item& ItemComponent::OwnerItem() const
{
    return static_cast<Item&>(Owner());
}

namespace {

Resource::Handle<Game::ObjectTypeResource> AsObjectType(const ItemObjectTypeHandle& type)
{
    return Resource::Handle<Game::ObjectTypeResource>(type.Get());
}

}  // namespace

Item::Item(const ItemObjectTypeHandle& type) : Game::ObjectInstance(AsObjectType(type))
{
    // A separate pass after construction, so an Attach may look up any sibling component, even one
    // with a higher index.
    for (uint32_t index = 0; index < ComponentCount(); ++index) Component(index).Attach();
}

ItemComponent* Item::Find(ItemComponentKind kind) const
{
    for (uint32_t index = 0; index < ComponentCount(); ++index)
        if (Component(index).Kind() == kind) return &Component(index);
    return nullptr;
}

uint32_t Item::Width() const
{
    const BaseType* base = TypeOf<BaseType>();
    return base ? static_cast<uint32_t>(base->xSize) : 1;
}

uint32_t Item::Height() const
{
    const BaseType* base = TypeOf<BaseType>();
    return base ? static_cast<uint32_t>(base->ySize) : 1;
}

int32_t Item::ItemClass() const
{
    const BaseType* base = TypeOf<BaseType>();
    return base ? base->itemClass : 38;
}

uint32_t Item::EquipKind() const
{
    const ModsType* mods = TypeOf<ModsType>();
    return mods ? mods->inventoryType : 0;
}

uint32_t Item::WeaponType() const
{
    const Items::WeaponType* weapon = TypeOf<Items::WeaponType>();
    return weapon ? static_cast<uint32_t>(weapon->settings.weaponClass) : 0;
}

bool Item::IsTwoHanded() const
{
    // The weapon test comes first, so Weapon::IsTwoHanded is reached only for items whose type has
    // a weapon component.
    return HasWeapon() && Weapon::IsTwoHanded(*this);
}

uint32_t Item::StackSize() const
{
    const Stack* stack = Get<Stack>();
    return stack ? stack->value : 1;
}

void WriteItem(Network::SocketStream& stream, const Item& item)
{
    stream.WriteU32(item.Type().Key());
    stream.WriteU8(item.flags);
    for (uint32_t index = 0; index < item.ComponentCount(); ++index) item.Component(index).Write(stream);
}

std::unique_ptr<Item> ReadItem(Network::SocketStream& stream)
{
    const uint32_t key = stream.U32();
    if (stream.Underflow()) return nullptr;
    ItemObjectTypeHandle type = FindItemTypeByHash(*Data::GetItemTypeRegister(), key);
    // The flag byte and states stay unread: their extent depends on the components of the type
    // that was not found.
    if (!type) return nullptr;
    auto item = std::make_unique<Item>(type);
    type.Release();
    item->flags = stream.U8();
    for (uint32_t index = 0; index < item->ComponentCount(); ++index) {
        // Checked before each component so none starts on a stream that has run out; the check
        // after the loop catches the last one.
        if (stream.Underflow()) return nullptr;
        item->Component(index).Read(stream);
    }
    if (stream.Underflow()) return nullptr;
    return item;
}

std::wstring ItemName(const Item& item)
{
    const BaseType* base = item.TypeOf<BaseType>();
    std::wstring name = base ? base->typeName : std::wstring();
    // An unidentified item shows its base name. So does one of rarity 2 or more without name
    // words: at rarity 3 the first test fails on the empty list and the second wants exactly 1.
    if (const Mods* mods = item.Get<Mods>(); mods && mods->mods.identified) {
        if (mods->mods.rarity >= 2 && !mods->mods.nameWords.empty()) return JoinNameWords(mods->mods.nameWords);
        if (mods->mods.rarity == 1) return BuildMagicItemName(std::move(name), mods->mods);
    }
    return name;
}

}  // namespace Items
