// The mod set's wire form.
#include "items/ModSet.h"

#include "Resource/ResourceManager.h"
#include "network/SocketStream.h"

#include <stdexcept>

namespace Items {

namespace {

// One mod: 32-bit key, 8-bit value count, the values. False when the stream ran short.
bool ReadMod(Network::SocketStream& stream, Data::ItemMod& mod)
{
    const uint32_t key = stream.U32();
    const uint8_t count = stream.U8();
    // The values are checked for before the vector is sized. False means only a short stream; an
    // unknown key raises instead.
    if (!stream.HaveUnread(uint64_t{count} * 4)) return false;
    const auto mods = Data::GetModsTable(Resource::GetDefaultResourceManager());
    mod.mod = mods->FindByKey32(key);
    if (!mod.mod) throw std::runtime_error("Deserialised a mod that we don't recognise");
    mod.values.resize(count);
    for (int32_t& value : mod.values) value = stream.I32();
    return true;
}

// A 32-bit count, then that many mods (each at least five bytes).
bool ReadMods(Network::SocketStream& stream, std::vector<Data::ItemMod>& mods)
{
    const uint32_t count = stream.U32();
    // Five bytes is the smallest mod, a 4-byte key and a count byte of 0. The product is taken in
    // 64 bits because a count of 858993460 times 5 would wrap to 4 in 32 bits and pass the check,
    // and the next line would then allocate that many mods.
    if (!stream.HaveUnread(uint64_t{count} * 5)) return false;
    mods.assign(count, {});
    for (Data::ItemMod& mod : mods)
        if (!ReadMod(stream, mod)) return false;
    return true;
}

void WriteMods(Network::SocketStream& stream, const std::vector<Data::ItemMod>& mods)
{
    stream.WriteU32(static_cast<uint32_t>(mods.size()));
    for (const Data::ItemMod& mod : mods) {
        if (!mod.mod) throw std::invalid_argument("ModSet: a mod has no row");
        // The count travels in one byte, so 256 values would be sent as 0 and the reader would
        // take the values for the next mod.
        if (mod.values.size() > 255) throw std::length_error("ModSet: a mod of more than 255 values");
        stream.WriteU32(mod.mod->ModKey);
        stream.WriteU8(static_cast<uint8_t>(mod.values.size()));
        for (int32_t value : mod.values) stream.WriteI32(value);
    }
}

void Rebuild(Stats::SortedStatList& list, const std::vector<Data::ItemMod>& mods)
{
    // Starting from an empty list drops the stats of mods that are no longer in the set.
    list = {};
    for (const auto& [stat, value] : Data::ModStatContributions(mods)) {
        const auto id = static_cast<Stats::StatId>(stat);
        // Contributions to the same stat add up: 5 more on a stat at 10 sets 15. The sum is taken
        // unsigned because signed overflow is undefined in C++.
        list.Set(id, static_cast<int32_t>(static_cast<uint32_t>(list.GetStat(id)) + static_cast<uint32_t>(value)));
    }
}

}  // namespace

void ModSet::Read(Network::SocketStream& stream)
{
    const uint8_t newRarity = stream.U8();
    const uint32_t newIdentified = stream.U32();
    // Both header values wait in locals until this check, so a stream that ends inside the header
    // changes no field.
    if (stream.Underflow()) return;
    rarity = newRarity;
    identified = newIdentified != 0;
    if (!ReadMods(stream, implicitMods)) return;
    if (identified) {
        const uint8_t words = stream.U8();
        if (!stream.HaveUnread(uint64_t{words} * 4)) return;
        nameWords.assign(words, {});
        if (words != 0) {
            const auto table = Data::GetWordsTable(Resource::GetDefaultResourceManager());
            for (auto& word : nameWords) word = table->FindByKey32(stream.U32());
        }
        if (!ReadMods(stream, explicitMods)) return;
    }
    // Both lists are derived only once everything has been read. Changing the public mod vectors
    // directly does not update them.
    Rebuild(implicitStats_, implicitMods);
    Rebuild(explicitStats_, explicitMods);
}

void ModSet::Write(Network::SocketStream& stream) const
{
    stream.WriteU8(rarity);
    stream.WriteU32(identified ? 1 : 0);
    WriteMods(stream, implicitMods);
    if (!identified) return;
    if (nameWords.size() > 255) throw std::length_error("ModSet: more than 255 name words");
    stream.WriteU8(static_cast<uint8_t>(nameWords.size()));
    // A word without a row is sent as key 0, which keeps the number of keys equal to the count
    // already written.
    for (const auto& word : nameWords) stream.WriteU32(word ? word->WordKey : 0);
    WriteMods(stream, explicitMods);
}

std::vector<std::wstring> ModSet::ImplicitTexts() const
{
    return descriptions_ ? descriptions_->DescribeAll(implicitStats_) : std::vector<std::wstring>{};
}

std::vector<std::wstring> ModSet::ExplicitTexts() const
{
    return descriptions_ ? descriptions_->DescribeAll(explicitStats_) : std::vector<std::wstring>{};
}

std::wstring BuildMagicItemName(std::wstring baseName, const ModSet& mods)
{
    return Data::MagicItemName(baseName, mods.explicitMods);
}

std::wstring JoinNameWords(const std::vector<Data::RowRef<Data::Words_Row>>& words)
{
    std::wstring name;
    for (const auto& word : words)
        if (word) name += word->Text;
    return name;
}

}  // namespace Items
