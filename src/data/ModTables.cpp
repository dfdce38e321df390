// The ItemMod wire form, mod stat ids and the item names made from mods and words.
#include "data/ModTables.h"

#include <stdexcept>

namespace Data {

// Turns mod rows and rolled values into wire bytes, stat contributions and item names. A mod
// travels as its 32-bit key, not as a row position, so the reading side binds the row again from
// its own mods table and must know that key. Stat ids, by contrast, come from row positions, so
// moving rows in the stats table changes them. The name builders skip whatever has no row, while
// the wire functions throw on it.
uint32_t StatIdFromRowRef(const RowRef<Stats_Row>& stat)
{
    return stat ? stat.Index() + 1 : NoStatId;
}

uint32_t ModStatId(uint32_t slot, const ItemMod& mod)
{
    if (!mod.mod) return NoStatId;
    switch (slot) {
        case 0: return StatIdFromRowRef(mod.mod->Stat1);
        case 1: return StatIdFromRowRef(mod.mod->Stat2);
        case 2: return StatIdFromRowRef(mod.mod->Stat3);
        case 3: return StatIdFromRowRef(mod.mod->Stat4);
        default: return NoStatId;
    }
}

void WriteItemMod(Platform::ByteWriter& out, const ItemMod& mod)
{
    if (!mod.mod) throw std::invalid_argument("WriteItemMod: the mod has no row");
    // The count is one byte on the wire; a longer list would be cut and desynchronise the peer.
    if (mod.values.size() > 255) throw std::length_error("WriteItemMod: more than 255 values");
    // The bytes are built apart because the caller's writer may use another byte order.
    Platform::ByteWriter big(Platform::ByteOrder::Big);
    big.U32(mod.mod->ModKey);
    big.U8(static_cast<uint8_t>(mod.values.size()));
    for (int32_t value : mod.values) big.I32(value);
    const std::vector<uint8_t> bytes = big.Take();
    out.Bytes(bytes);
}

bool ReadItemMod(Platform::ByteReader& in, ItemMod& mod, const DataTable<Mods_Row>& mods)
{
    const uint64_t start = in.Offset();
    // The fixed header is 5 bytes, a 4-byte key and a 1-byte count. Nothing has been consumed yet,
    // so this return needs no seek.
    if (in.Size() - start < 5) return false;
    Platform::ByteReader big(in.Bytes(5), L"item mod", Platform::ByteOrder::Big);
    const uint32_t key = big.U32();
    const uint8_t count = big.U8();
    // A count of 3 needs 12 more bytes. If they are not there, the header is handed back so that
    // the next attempt starts at the key again.
    if (in.Size() - in.Offset() < uint64_t{count} * 4) {
        in.Seek(start);
        return false;
    }
    mod.mod = mods.FindByKey32(key);
    // At this point the header is consumed and the mod still holds its earlier values beside the
    // null row.
    if (!mod.mod) throw std::runtime_error("Deserialised a mod that we don't recognise");
    Platform::ByteReader values(in.Bytes(uint64_t{count} * 4), L"item mod", Platform::ByteOrder::Big);
    mod.values.resize(count);
    for (int32_t& value : mod.values) value = values.I32();
    return true;
}

bool ReadItemMod(Platform::ByteReader& in, ItemMod& mod)
{
    const TableHandle<Mods_Row> mods = GetModsTable(Resource::GetDefaultResourceManager());
    return ReadItemMod(in, mod, *mods);
}

std::wstring MagicItemName(std::wstring_view baseName, std::span<const ItemMod> explicitMods)
{
    std::wstring name(baseName);
    for (const ItemMod& mod : explicitMods) {
        if (!mod.mod) continue;
        // Later prefixes go outermost: base B with type 1 mods P, then Q, gives "Q P B".
        if (mod.mod->GenerationType == 1) name = std::wstring(mod.mod->Name) + L" " + name;
        else if (mod.mod->GenerationType == 2) name = name + L" " + std::wstring(mod.mod->Name);
    }
    return name;
}

std::wstring RareItemName(const DataTable<Words_Row>& words, std::span<const uint32_t> wordKeys)
{
    std::wstring name;
    for (uint32_t key : wordKeys) {
        const RowRef<Words_Row> word = words.FindByKey32(key);
        if (word) name += word->Text;
    }
    return name;
}

RowRef<FlavourText_Row> FlavourTextOf(const DataTable<FlavourText_Row>& table, uint16_t number)
{
    if (number == 0) return {};
    return table.FindByKey32(number);
}

std::vector<std::pair<uint32_t, int32_t>> ModStatContributions(std::span<const ItemMod> mods)
{
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (const ItemMod& mod : mods) {
        if (!mod.mod || mod.mod->BuffDefinition) continue;
        // A fifth or later value is still listed, under NoStatId.
        for (uint32_t slot = 0; slot < mod.values.size(); ++slot) out.emplace_back(ModStatId(slot, mod), mod.values[slot]);
    }
    return out;
}

// The loaders of the tables declared in ModTables.h.
DKR_INSTANTIATE_TABLE(Tags)
DKR_INSTANTIATE_TABLE(FlavourText)
DKR_INSTANTIATE_TABLE(Mods)
DKR_INSTANTIATE_TABLE(Words)

}  // namespace Data
