// Item types, items and the item wire encoding.
#include "items/Item.h"

#include "app/Hashes.h"
#include "network/SocketStream.h"

#include <string>

namespace Items {

bool ItemType::Has(ItemComponentKind kind) const
{
    for (ItemComponentKind own : components)
        if (own == kind) return true;
    return false;
}

uint32_t ItemTypeId(std::wstring_view path)
{
    std::string narrow(path.size(), '\0');
    for (size_t i = 0; i < path.size(); ++i) narrow[i] = static_cast<char>(path[i] & 0xff);
    return Utility::MurmurHash2(narrow.data(), static_cast<uint32_t>(narrow.size()), 0);
}

uint32_t ItemType::Key() const { return ItemTypeId(path); }

ItemTypeHandle ItemTypeRegister::Add(ItemType type)
{
    auto handle = std::make_shared<const ItemType>(std::move(type));
    types_[handle->Key()] = handle;
    return handle;
}

void ItemTypeRegister::Remove(uint32_t key) { types_.erase(key); }

ItemTypeHandle ItemTypeRegister::FindItemTypeByHash(uint32_t key) const
{
    const auto found = types_.find(key);
    return found == types_.end() ? nullptr : found->second;
}

ItemTypeRegister& GetItemTypeRegister()
{
    static ItemTypeRegister types;
    return types;
}

Item::Item(ItemTypeHandle type) : type_(std::move(type))
{
    components_.reserve(type_->components.size());
    for (ItemComponentKind kind : type_->components) components_.push_back(CreateItemComponent(*this, kind));
    for (const auto& component : components_) component->Attach();
}

Item::~Item()
{
    while (!components_.empty()) components_.pop_back();
}

ItemComponent* Item::Find(ItemComponentKind kind) const
{
    for (const auto& component : components_)
        if (component->Kind() == kind) return component.get();
    return nullptr;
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
    for (const auto& component : item.Components()) component->Write(stream);
}

std::unique_ptr<Item> ReadItem(Network::SocketStream& stream)
{
    const uint32_t key = stream.U32();
    if (stream.Underflow()) return nullptr;
    ItemTypeHandle type = GetItemTypeRegister().FindItemTypeByHash(key);
    if (!type) return nullptr;
    auto item = std::make_unique<Item>(std::move(type));
    item->flags = stream.U8();
    for (const auto& component : item->Components()) {
        if (stream.Underflow()) return nullptr;
        component->Read(stream);
    }
    if (stream.Underflow()) return nullptr;
    return item;
}

bool MeetsItemRequirements(const Item&, uint32_t, const Stats::StatLookup*) { return true; }

std::wstring ItemName(const Item& item)
{
    if (const Mods* mods = item.Get<Mods>(); mods && mods->mods.identified) {
        if (mods->mods.rarity >= 2 && !mods->mods.nameWords.empty()) return JoinNameWords(mods->mods.nameWords);
        if (mods->mods.rarity == 1) return BuildMagicItemName(item.Type().name, mods->mods);
    }
    return item.Type().name;
}

}  // namespace Items
