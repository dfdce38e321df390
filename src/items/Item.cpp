// Item types, items and the item wire encoding.
#include "items/Item.h"

#include "app/Hashes.h"
#include "network/SocketStream.h"

#include <string>

namespace Items {

uint32_t ItemType::Key() const
{
    std::string narrow(path.size(), '\0');
    for (size_t i = 0; i < path.size(); ++i) narrow[i] = static_cast<char>(path[i] & 0xff);
    return Utility::MurmurHash2(narrow.data(), static_cast<uint32_t>(narrow.size()), 0);
}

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

void WriteItem(Network::SocketStream& stream, const Item& item)
{
    if (item.effects.size() > 255) throw std::length_error("WriteItem: more than 255 effects");
    stream.WriteU32(item.Type().Key());
    stream.WriteU8(item.flags);
    stream.WriteU16(item.visualIdentity);
    stream.WriteU16(item.flavourText);
    stream.WriteU8(static_cast<uint8_t>(item.effects.size()));
    for (uint32_t effect : item.effects) stream.WriteU32(effect);
    if (item.HasMods()) {
        stream.WriteU32(item.itemLevel);
        stream.WriteU32(item.levelRequirement);
        stream.WriteU32(item.unusable ? 1 : 0);
        stream.WriteU32(item.mirrored ? 1 : 0);
        item.mods.Write(stream);
    }
    if (item.HasStack()) stream.WriteU32(item.stackSize);
    if (item.HasQuest()) stream.WriteU32(item.questValue);
}

std::unique_ptr<Item> ReadItem(Network::SocketStream& stream)
{
    const uint32_t key = stream.U32();
    if (stream.Underflow()) return nullptr;
    ItemTypeHandle type = GetItemTypeRegister().FindItemTypeByHash(key);
    if (!type) return nullptr;
    auto item = std::make_unique<Item>(std::move(type));
    item->flags = stream.U8();
    item->visualIdentity = stream.U16();
    item->flavourText = stream.U16();
    const uint8_t effects = stream.U8();
    if (!stream.HaveUnread(uint64_t{effects} * 4)) return nullptr;
    item->effects.resize(effects);
    for (uint32_t& effect : item->effects) effect = stream.U32();
    if (item->HasMods()) {
        item->itemLevel = stream.U32();
        item->levelRequirement = stream.U32();
        item->unusable = stream.U32() != 0;
        item->mirrored = stream.U32() != 0;
        if (stream.Underflow()) return nullptr;
        item->mods.Read(stream);
    }
    if (item->HasStack()) item->stackSize = stream.U32();
    if (item->HasQuest()) item->questValue = stream.U32();
    if (stream.Underflow()) return nullptr;
    return item;
}

bool MeetsItemRequirements(const Item&, uint32_t, const Stats::StatLookup*) { return true; }

}  // namespace Items
