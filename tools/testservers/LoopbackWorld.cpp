// The loopback world: its content reading, its objects and its request loop.
#include "LoopbackWorld.h"

#include "LoopbackLoginServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>

namespace TestPeers {

namespace {

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t unit : text) out += unit >= 0x20 && unit <= 0x7E ? static_cast<char>(unit) : '?';
    return out;
}

// A UTF-16 little-endian text file (a byte-order mark first) as narrow text; units past
// ASCII become '?'. None when no folder holds the file.
std::optional<std::string> ReadTypeFile(const ContentFolders& content, const std::u16string& file)
{
    for (const std::filesystem::path& folder : content) {
        std::ifstream in(folder / Narrow(file), std::ios::binary);
        if (!in) continue;
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        size_t at = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE ? 2 : 0;
        std::string text;
        for (; at + 1 < bytes.size(); at += 2) {
            const auto unit = static_cast<char16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }
    return std::nullopt;
}

void AddComponents(const ContentFolders& content, const std::u16string& path, const std::u16string& virtualParent,
                   std::vector<std::string>& components, int depth)
{
    if (depth > 16) throw PeerFailure("object type " + Narrow(path) + ": inheritance too deep");
    const std::optional<std::string> text = ReadTypeFile(content, path + u".ot");
    if (!text) {
        if (virtualParent.empty()) throw PeerFailure("the content has no object type " + Narrow(path) + ".ot");
        AddComponents(content, virtualParent, u"", components, depth + 1);
        return;
    }
    std::istringstream in(*text);
    std::string word;
    int version = 0;
    if (!(in >> word) || word != "version" || !(in >> version) || !(in >> word) || word != "extends")
        throw PeerFailure("object type " + Narrow(path) + ": no version and extends");
    in >> std::ws;
    std::string parent;
    if (in.get() != '"' || !std::getline(in, parent, '"'))
        throw PeerFailure("object type " + Narrow(path) + ": no parent");
    if (parent != "nothing") AddComponents(content, std::u16string(parent.begin(), parent.end()), u"", components, depth + 1);
    // Each block: a name, then braces around settings whose strings may hold anything.
    while (in >> word) {
        if (std::find(components.begin(), components.end(), word) == components.end()) components.push_back(word);
        in >> std::ws;
        if (in.get() != '{') throw PeerFailure("object type " + Narrow(path) + ": no block after " + word);
        int open = 1;
        bool quoted = false;
        for (char c; open > 0 && in.get(c);) {
            if (c == '"') quoted = !quoted;
            else if (!quoted && c == '{') ++open;
            else if (!quoted && c == '}') --open;
        }
        if (open > 0) throw PeerFailure("object type " + Narrow(path) + ": the block " + word + " does not end");
    }
}

// The client's reading of a whole item: the type's key, a flag byte, then each
// component that carries state. An unknown component raises.
struct SocketedGem;
struct ItemRecord {
    SampleWorld::BaseItem base;
    std::vector<std::string> components;
    uint32_t charges = 0;
    // One entry a socket, all red: the gem in it, or none.
    std::vector<std::shared_ptr<const SocketedGem>> sockets;
    uint32_t experience = 0;   // a gem's
    uint32_t stack = 1;        // a stack's count
    bool Has(const std::string& name) const
    {
        return std::find(components.begin(), components.end(), name) != components.end();
    }
};
struct SocketedGem {
    uint32_t itemId;
    ItemRecord item;
};
constexpr uint8_t kRedSocket = 1;
// A flask's charges when full: each use takes one, each kill gives one back.
constexpr uint32_t kFlaskCharges = 3;
// The experience each kill gives the gems socketed in what the character wears.
constexpr uint32_t kKillGemExperience = 1000;

constexpr uint32_t kFloatOne = 0x3F800000;

// The action type of a name as client and server compare it: 32-bit FNV-1 from 0 over
// the name's bytes, folded to 16 bits.
constexpr uint16_t ActionType(std::string_view name)
{
    uint32_t h = 0;
    for (const char c : name) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
    return static_cast<uint16_t>(h ^ (h >> 16));
}
constexpr uint16_t kMoveType = ActionType("Move");
// Touching an object: the "Interaction", known by the low 14 bits of its type (the skill
// id; the client sends the whole type).
constexpr uint16_t kInteractionSkill = ActionType("Interaction") & 0x3FFF;
// A monster's blow: its innate "Melee" skill, whose skill id is the action type's low
// 14 bits.
constexpr uint16_t kMeleeSkill = ActionType("Melee") & 0x3FFF;
constexpr uint16_t kSpitSkill = ActionType("RootSpiderSpit") & 0x3FFF;
// An action's flag: it is used where the actor stands.
constexpr uint8_t kStandStill = 0x01;

// Statistics the world sets (rows of Stats, counted from 1): life, mana, and the
// character's strength, dexterity and intelligence.
constexpr uint16_t kMaximumLife = 248, kMaximumMana = 249;
constexpr uint16_t kAttributes[] = {584, 590, 587};

// The player's inventories: ids, slots (0 main, 2 main hand, 4 helmet, 11 flasks) and
// the cursor's own (slot 12, where the client looks for what the player carries).
struct InventoryShape {
    uint32_t id;
    uint8_t kind;
    uint8_t slot;
    uint8_t width;
    uint8_t height;
    uint8_t restricted;
};
constexpr InventoryShape kMain{1, 0, 0, 12, 5, 0};
constexpr InventoryShape kMainHand{2, 0, 2, 2, 4, 1};
constexpr InventoryShape kHelmet{3, 0, 4, 2, 2, 1};
constexpr InventoryShape kFlasks{4, 11, 11, 5, 2, 1};
constexpr InventoryShape kCursor{5, 12, 12, 12, 12, 0};
constexpr InventoryShape kStashTab{6, 0, 24, 12, 12, 0};
// The vendor's inventories, in the second set: what she sells, and the two sides of a
// sale. Her side of a sale is inventory 0: the client takes the sale's third word both for
// the other side's inventory and, 0, for a sale to an NPC.
constexpr InventoryShape kShop{7, 0, 24, 12, 5, 0};
constexpr InventoryShape kSaleOffer{8, 0, 24, 12, 5, 0};
constexpr InventoryShape kSalePayment{0, 0, 24, 12, 5, 0};
// The vendor's talks (the content's NPCTalk numbers): who she is, her shop, her sale.
constexpr uint8_t kSpeechTalk = 0, kShopTalk = 1, kSaleTalk = 2;
// The scrolls the character starts with, its money at the vendor.
constexpr uint32_t kStartingScrolls = 10;
constexpr InventoryShape kShapes[] = {kMain, kMainHand, kHelmet, kFlasks, kCursor};

// The client's requests and the fields each carries after its id, so that one the
// world does not model can still be read to its end: 1, 2 or 4 a number of that many
// bytes, 'w' a wide string, 'l' a byte count of 32-bit values, 'r' 32 raw bytes.
const std::map<uint8_t, std::string>& RequestShapes()
{
    static const std::map<uint8_t, std::string> shapes = {
        {3, "4441"},   {4, "wl"},     {6, "1"},     {8, ""},      {13, "4221"},  {14, "44221"}, {17, "44"},
        {18, ""},      {19, "444"},   {20, "444"},  {21, "444"},  {22, "444"},   {24, "4"},     {25, "4"},
        {28, "44"},    {29, "4"},     {31, "441"},  {32, "12"},   {34, ""},      {36, "44"},    {37, "4444"},
        {39, "444"},   {40, "44"},    {43, "w11"},  {44, "1"},    {46, ""},      {48, "44441"}, {49, "44441"},
        {53, "w"},     {54, "w"},     {55, "4"},    {56, "4"},    {58, "w"},     {59, "4"},     {65, ""},
        {68, "1"},     {69, "4"},     {70, "4"},    {71, "4411"}, {72, "4"},     {73, "4"},     {74, "2"},
        {77, "4"},     {79, "1"},     {85, "2"},    {88, "w"},    {90, "22"},    {91, "2w"},    {92, "24"},
        {93, "444"},   {94, ""},      {95, "1"},    {98, "24"},   {99, "24"},    {103, ""},     {105, "2"},
        {108, "r1w"},  {109, "44"},
    };
    return shapes;
}

struct Fields {
    std::vector<uint32_t> numbers;
    std::u16string text;
};

Fields ReadFields(PeerConnection& connection, const std::string& shape)
{
    Fields fields;
    for (const char kind : shape) {
        switch (kind) {
        case '1': fields.numbers.push_back(connection.U8()); break;
        case '2': fields.numbers.push_back(connection.U16()); break;
        case '4': fields.numbers.push_back(connection.U32()); break;
        case 'w': fields.text = connection.WideString(); break;
        case 'l': {
            const uint8_t count = connection.U8();
            for (uint8_t i = 0; i < count; ++i) fields.numbers.push_back(connection.U32());
            break;
        }
        case 'r': connection.Read(32); break;
        default: break;
        }
    }
    return fields;
}

}  // namespace

std::vector<std::string> NetworkedComponents(const ContentFolders& content, const std::u16string& path,
                                             const std::u16string& virtualParent)
{
    std::vector<std::string> components;
    AddComponents(content, path, virtualParent, components, 0);
    return components;
}

namespace {

// A data table of the content ("Data/NAME"): its bytes, its row count and where its
// variable data starts, checked against its row size; none when no folder holds it.
struct TableFile {
    std::string bytes;
    size_t count = 0;
    size_t block = 0;

    uint32_t U32(size_t at) const
    {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    }
    // The text whose offset into the block is at `at`: UTF-16 units up to a zero one.
    std::u16string Text(size_t at, const std::string& name) const
    {
        std::u16string value;
        for (size_t p = block + U32(at); p + 1 < bytes.size(); p += 2) {
            const auto unit = static_cast<char16_t>(uint8_t(bytes[p]) | uint8_t(bytes[p + 1]) << 8);
            if (unit == 0) return value;
            value += unit;
        }
        throw PeerFailure(name + " has a text past its end");
    }
};

std::optional<TableFile> ReadTable(const ContentFolders& content, const std::string& name, size_t rowBytes)
{
    for (const std::filesystem::path& folder : content) {
        std::ifstream in(folder / "Data" / name, std::ios::binary);
        if (!in) continue;
        TableFile table;
        table.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (table.bytes.size() < 4) throw PeerFailure(name + " is cut short");
        table.count = table.U32(0);
        table.block = 4 + table.count * rowBytes;
        if (table.count > 0xFFFF || table.bytes.size() < table.block + 8 ||
            table.bytes.compare(table.block, 8, std::string(8, '\xBB')) != 0)
            throw PeerFailure(name + " is not a table of " + std::to_string(table.count) + " rows");
        return table;
    }
    return std::nullopt;
}

}  // namespace

std::vector<MonsterVariety> ReadMonsterVarieties(const ContentFolders& content)
{
    static constexpr size_t kRowBytes = 228, kIdAt = 0, kBaseTypeAt = 36;
    const std::optional<TableFile> table = ReadTable(content, "MonsterVarieties.dat", kRowBytes);
    if (!table) return {};
    const auto text = [&](size_t at) { return table->Text(at, "MonsterVarieties.dat"); };
    std::vector<MonsterVariety> varieties;
    for (size_t row = 0; row < table->count; ++row) {
        const size_t at = 4 + row * kRowBytes;
        varieties.push_back({static_cast<uint16_t>(row), text(at + kIdAt), text(at + kBaseTypeAt)});
    }
    return varieties;
}

bool HasSkillLevels(const ContentFolders& content)
{
    const std::optional<TableFile> levels = ReadTable(content, "GrantedEffectsPerLevel.dat", 124);
    return levels && levels->count > 0;
}

std::optional<uint16_t> FirstLevelRowOf(const ContentFolders& content, std::u16string_view effect)
{
    static constexpr size_t kEffectBytes = 29, kLevelBytes = 124, kEffectAt = 0, kLevelAt = 8;
    const std::optional<TableFile> effects = ReadTable(content, "GrantedEffects.dat", kEffectBytes);
    const std::optional<TableFile> levels = ReadTable(content, "GrantedEffectsPerLevel.dat", kLevelBytes);
    if (!effects || !levels) return std::nullopt;
    for (size_t index = 0; index < effects->count; ++index) {
        if (effects->Text(4 + index * kEffectBytes, "GrantedEffects.dat") != effect) continue;
        for (size_t row = 0; row < levels->count; ++row) {
            const size_t at = 4 + row * kLevelBytes;
            if (levels->U32(at + kEffectAt) == index && levels->U32(at + kLevelAt) == 1) return static_cast<uint16_t>(row);
        }
    }
    return std::nullopt;
}

uint32_t ExperienceAtLevel(const ContentFolders& content, uint32_t level)
{
    // Each row: its text, the level, the experience at which it starts.
    static constexpr size_t kRowBytes = 12;
    const std::optional<TableFile> table = ReadTable(content, "ExperienceLevels.dat", kRowBytes);
    if (!table || level <= 1) return 0;
    for (size_t row = 0; row < table->count; ++row)
        if (table->U32(4 + row * kRowBytes + 4) == level) return table->U32(4 + row * kRowBytes + 8);
    return 0;
}

uint32_t VendorPrice(const ContentFolders& content, const std::u16string& itemPath)
{
    // Each row: its path's text, then at 72 and 80 the lists of its normal cost: the cost
    // items (row indexes of the table) and their quantities.
    static constexpr size_t kTypeBytes = 128, kCostItemsAt = 72, kCostQuantitiesAt = 80;
    const std::optional<TableFile> types = ReadTable(content, "BaseItemTypes.dat", kTypeBytes);
    if (!types) return 0;
    const auto path = [&](size_t row) { return types->Text(4 + row * kTypeBytes, "BaseItemTypes.dat"); };
    for (size_t row = 0; row < types->count; ++row) {
        if (path(row) != itemPath) continue;
        const size_t at = 4 + row * kTypeBytes;
        const uint32_t count = std::min(types->U32(at + kCostItemsAt), types->U32(at + kCostQuantitiesAt));
        const size_t items = types->block + types->U32(at + kCostItemsAt + 4);
        const size_t quantities = types->block + types->U32(at + kCostQuantitiesAt + 4);
        if (count > 0xFF || items + size_t{count} * 4 > types->bytes.size() || quantities + size_t{count} * 4 > types->bytes.size())
            throw PeerFailure("BaseItemTypes.dat row " + std::to_string(row) + " has a cost list past its end");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t costItem = types->U32(items + i * 4);
            if (costItem < types->count && path(costItem) == SampleWorld::kCurrencyType) return types->U32(quantities + i * 4);
        }
        return 0;
    }
    return 0;
}

std::map<uint32_t, uint32_t> WaypointBits(const ContentFolders& content)
{
    // Each row: the waypoint byte at 13, the area's key at 31.
    static constexpr size_t kRowBytes = 128, kWaypointAt = 13, kKeyAt = 31;
    std::map<uint32_t, uint32_t> bits;
    const std::optional<TableFile> table = ReadTable(content, "WorldAreas.dat", kRowBytes);
    if (!table) return bits;
    uint32_t next = 0;
    for (size_t row = 0; row < table->count; ++row) {
        const size_t at = 4 + row * kRowBytes;
        if (table->bytes[at + kWaypointAt] != 0) bits[table->U32(at + kKeyAt)] = next++;
    }
    return bits;
}

std::vector<uint32_t> GemThresholds(const ContentFolders& content, const std::u16string& gemPath)
{
    static constexpr size_t kTypeBytes = 128, kRowBytes = 16;
    const std::optional<TableFile> types = ReadTable(content, "BaseItemTypes.dat", kTypeBytes);
    const std::optional<TableFile> levels = ReadTable(content, "ItemExperiencePerLevel.dat", kRowBytes);
    if (!types || !levels) return {};
    size_t type = 0;
    while (type < types->count && types->Text(4 + type * kTypeBytes, "BaseItemTypes.dat") != gemPath) ++type;
    // Each row: the base type (a reference), the level, the experience it starts at.
    std::map<uint32_t, uint32_t> byLevel;
    for (size_t row = 0; row < levels->count; ++row) {
        const size_t at = 4 + row * kRowBytes;
        if (levels->U32(at) == type) byLevel[levels->U32(at + 8)] = levels->U32(at + 12);
    }
    std::vector<uint32_t> thresholds;
    for (uint32_t level = 1; byLevel.count(level) != 0; ++level) thresholds.push_back(byLevel[level]);
    return thresholds;
}

bool PassiveTree::IsStartOf(uint16_t node, int32_t characterClass) const
{
    const auto found = startsClasses.find(node);
    return found != startsClasses.end() &&
           std::find(found->second.begin(), found->second.end(), characterClass) != found->second.end();
}

bool PassiveTree::CanAllocate(uint16_t node, const std::vector<uint16_t>& allocated, int32_t characterClass) const
{
    const auto found = links.find(node);
    if (found == links.end() || IsStart(node) || std::find(allocated.begin(), allocated.end(), node) != allocated.end())
        return false;
    if (std::find(rootLinks.begin(), rootLinks.end(), node) != rootLinks.end()) return true;
    for (const uint16_t next : found->second)
        if (IsStartOf(next, characterClass) || std::find(allocated.begin(), allocated.end(), next) != allocated.end())
            return true;
    return false;
}

bool PassiveTree::CanRefund(uint16_t node, const std::vector<uint16_t>& allocated, int32_t characterClass) const
{
    if (std::find(allocated.begin(), allocated.end(), node) == allocated.end()) return false;
    // A walk from the root's neighbours and the start node over the allocated nodes left.
    std::set<uint16_t> left(allocated.begin(), allocated.end());
    left.erase(node);
    std::set<uint16_t> reached;
    std::vector<uint16_t> open;
    for (const auto& [id, classes] : startsClasses)
        if (IsStartOf(id, characterClass)) open.push_back(id);
    for (const uint16_t id : rootLinks)
        if (left.count(id) != 0) open.push_back(id);
    while (!open.empty()) {
        const uint16_t at = open.back();
        open.pop_back();
        if (!reached.insert(at).second) continue;
        const auto found = links.find(at);
        if (found == links.end()) continue;
        for (const uint16_t next : found->second)
            if (left.count(next) != 0 && reached.count(next) == 0) open.push_back(next);
    }
    return std::all_of(left.begin(), left.end(), [&](uint16_t id) { return reached.count(id) != 0; });
}

PassiveTree ReadPassiveTree(const ContentFolders& content)
{
    PassiveTree tree;
    std::string bytes;
    for (const std::filesystem::path& folder : content) {
        std::ifstream in(folder / "Metadata" / "PassiveSkillGraph.psg", std::ios::binary);
        if (!in) continue;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        break;
    }
    if (bytes.empty()) return tree;
    // Little-endian: the version, the orbits' node counts, the root's links, then the
    // groups (x, y, their nodes: id, orbit, index on it, links).
    size_t at = 0;
    const auto need = [&](size_t n) {
        if (bytes.size() - at < n) throw PeerFailure("PassiveSkillGraph.psg is cut short at byte " + std::to_string(at));
    };
    const auto u8 = [&] {
        need(1);
        return static_cast<uint8_t>(bytes[at++]);
    };
    const auto u32 = [&] {
        need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at++])) << (8 * i);
        return v;
    };
    const auto linksOf = [&](std::vector<uint16_t>& out) {
        const uint32_t count = u32();
        need(uint64_t{count} * 4);
        for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(u32()));
    };
    u8();
    const uint8_t orbits = u8();
    need(orbits);
    at += orbits;
    linksOf(tree.rootLinks);
    const uint32_t groups = u32();
    need(uint64_t{groups} * 12);
    for (uint32_t g = 0; g < groups; ++g) {
        u32();
        u32();
        const uint32_t nodes = u32();
        need(uint64_t{nodes} * 16);
        for (uint32_t n = 0; n < nodes; ++n) {
            const auto id = static_cast<uint16_t>(u32());
            u32();
            u32();
            std::vector<uint16_t> out;
            linksOf(out);
            auto& mine = tree.links[id];
            for (const uint16_t next : out) {
                mine.push_back(next);
                tree.links[next].push_back(id);
            }
        }
    }
    // The start nodes: rows whose class list names class rows (their class indexes).
    static constexpr size_t kNodeBytes = 55, kGraphIdAt = 32, kClassesAt = 40, kClassBytes = 100, kClassIndexAt = 44;
    const std::optional<TableFile> nodes = ReadTable(content, "PassiveSkills.dat", kNodeBytes);
    const std::optional<TableFile> classes = ReadTable(content, "Characters.dat", kClassBytes);
    if (!nodes || !classes) return tree;
    for (size_t row = 0; row < nodes->count; ++row) {
        const size_t base = 4 + row * kNodeBytes;
        const uint32_t count = nodes->U32(base + kClassesAt);
        const size_t list = nodes->block + nodes->U32(base + kClassesAt + 4);
        if (count > 0xFF || list + size_t{count} * 8 > nodes->bytes.size())
            throw PeerFailure("PassiveSkills.dat row " + std::to_string(row) + " has a class list past its end");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t classRow = nodes->U32(list + i * 8);
            if (classRow >= classes->count) continue;
            tree.startsClasses[static_cast<uint16_t>(nodes->U32(base + kGraphIdAt))].push_back(
                static_cast<int32_t>(classes->U32(4 + classRow * kClassBytes + kClassIndexAt)));
        }
    }
    return tree;
}

WalkMap WalkMap::Read(const std::filesystem::path& dump)
{
    std::ifstream in(dump);
    if (!in) throw PeerFailure("cannot read the walk map " + dump.string());
    WalkMap map;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("walk ", 0) == 0) map.rows_.push_back(line.substr(5));
    if (map.rows_.empty()) throw PeerFailure(dump.string() + " holds no walk rows");
    return map;
}

bool WalkMap::Walkable(int32_t x, int32_t y) const
{
    return y >= 0 && static_cast<size_t>(y) < rows_.size() && x >= 0 && static_cast<size_t>(x) < rows_[y].size() &&
           rows_[y][x] == '1';
}

std::optional<std::pair<int32_t, int32_t>> WalkMap::FreePointNear(int32_t x, int32_t y, int32_t margin) const
{
    const auto free = [&](int32_t px, int32_t py) {
        for (int32_t dy = -margin; dy <= margin; dy += std::max(1, margin / 2))
            for (int32_t dx = -margin; dx <= margin; dx += std::max(1, margin / 2))
                if (!Walkable(px + dx, py + dy)) return false;
        return true;
    };
    const int32_t extent = static_cast<int32_t>(std::max(rows_.size(), rows_.front().size()));
    for (int32_t r = 0; r < extent; ++r)
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if ((std::abs(dx) == r || std::abs(dy) == r) && free(x + dx, y + dy)) return std::pair{x + dx, y + dy};
    return std::nullopt;
}

namespace SampleWorld {

const std::u16string& ClassType(uint8_t characterClass)
{
    static const std::u16string types[] = {
        u"Metadata/Characters/Warden",        u"Metadata/Characters/Str/Str",       u"Metadata/Characters/Dex/Dex",
        u"Metadata/Characters/Int/Int",       u"Metadata/Characters/StrDex/StrDex", u"Metadata/Characters/StrInt/StrInt",
        u"Metadata/Characters/DexInt/DexInt",
    };
    if (characterClass >= std::size(types)) throw PeerFailure("no sample class " + std::to_string(characterClass));
    return types[characterClass];
}

std::array<int32_t, 3> ClassAttributes(uint8_t characterClass)
{
    // Which attributes each class row leans to: strength, dexterity, intelligence.
    static constexpr std::array<std::array<bool, 3>, 7> kLeans = {{
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, true},
        {true, true, false}, {true, false, true}, {false, true, true},
    }};
    if (characterClass >= kLeans.size()) throw PeerFailure("no sample class " + std::to_string(characterClass));
    const auto& leans = kLeans[characterClass];
    const int leaning = int{leans[0]} + int{leans[1]} + int{leans[2]};
    std::array<int32_t, 3> attributes{};
    for (size_t i = 0; i < 3; ++i) attributes[i] = 14 + (leans[i] ? 18 / leaning : 0);
    return attributes;
}

const std::vector<BaseItem>& BaseItems()
{
    static const std::vector<BaseItem> items = {
        // Each with its own look (the content keys them 1 to 6 in this order; 0 is the
        // plain look, which names no art): the inventory shows its icon and the ground
        // its model.
        {u"Metadata/Items/Weapons/OneHandSwords/RustedBlade", "Rusted Blade", 1, 3, 1, 1},
        {u"Metadata/Items/Armours/Helmets/LeatherCap", "Leather Cap", 2, 2, 2},
        {u"Metadata/Items/Gems/SkillGemSpark", "Spark", 1, 1, 3},
        {u"Metadata/Items/Currency/ScrollOfWisdom", "Scroll of Wisdom", 1, 1, 4},
        {u"Metadata/Items/Flasks/SmallLifeFlask", "Small Life Flask", 1, 2, 5},
        // What a monster drops: the gem of the characters' starting skill, red like
        // the blade's socket.
        {u"Metadata/Items/Gems/SkillGemDoubleStrike", "Double Strike", 1, 1, 6},
    };
    return items;
}

}  // namespace SampleWorld

struct LoopbackWorld::State {
    struct Object {
        uint32_t id = 0;
        std::u16string type;
        std::vector<std::string> components;
        int32_t x = 0, y = 0;
        uint8_t team = 0;
        int32_t life = 0, maximumLife = 0;
        int32_t mana = 0, maximumMana = 0;
        std::optional<ItemRecord> item;   // a ground item's
        bool dead = false;
        bool fighting = false;   // a monster the player hit, until the player walks away
        uint16_t nextSequence = 0;   // of the actions the world starts for the object
        // The skills the server gives the actor: skill id and level row.
        std::vector<std::pair<uint16_t, uint16_t>> skills;
        bool Has(const std::string& name) const
        {
            return std::find(components.begin(), components.end(), name) != components.end();
        }
    };
    struct Placed {
        uint32_t itemId;
        uint8_t x, y;
        ItemRecord item;
    };

    WorldOptions options;
    WorldLog log;
    InstanceServerState login;
    Object player;
    std::vector<Object> monsters;
    std::vector<Object> groundItems;
    std::map<uint32_t, std::vector<Placed>> inventories;   // by inventory id
    std::vector<MonsterVariety> varieties;
    uint32_t nextObjectId = 100;
    uint32_t nextItemId = 1;
    uint32_t keepAlives = 0;
    // Where the character stood on arrival: it comes back there after dying.
    int32_t startX = 0, startY = 0;
    // The area the character is in, its instance's seed and walk layer, and its waypoint;
    // the other areas wait as the character left them.
    uint32_t areaHash = 0, seed = 0;
    const WalkMap* areaWalk = nullptr;
    std::optional<Object> waypoint;
    struct AwayArea {
        std::vector<Object> monsters, groundItems;
        std::optional<Object> waypoint, npc;
        int32_t startX = 0, startY = 0;
    };
    std::map<uint32_t, AwayArea> away;
    std::map<uint32_t, uint32_t> waypointBits;   // by area hash
    // Set when the character touches the waypoint, until it walks away: travel starts only there.
    bool atWaypoint = false;
    // The vendor of the start area, and what the character is doing with her.
    std::optional<Object> npc;
    enum class Talk { None, Menu, Speech, Shop, Sale } talk = Talk::None;
    // The character's growth: its experience (its level's start) and attributes, the
    // passive skills it allocated (in order) and the refunds it has left.
    uint32_t experience = 0;
    std::array<int32_t, 3> attributes{};
    PassiveTree passiveTree;
    std::vector<uint16_t> passives;
    uint32_t respecPoints = 0;
    std::map<std::u16string, std::vector<uint32_t>> gemThresholds;   // by gem path

    void Say(const std::string& line) const
    {
        if (log) log(line);
    }

    ItemRecord MakeItem(const SampleWorld::BaseItem& base) const
    {
        ItemRecord record{base, NetworkedComponents(options.content, base.path), 0, {}};
        if (record.Has("Charges")) record.charges = kFlaskCharges;
        if (record.Has("Sockets")) record.sockets.resize(base.sockets);
        return record;
    }

    Object Make(const std::u16string& type, const std::u16string& virtualParent, int32_t x, int32_t y)
    {
        Object object;
        object.id = nextObjectId++;
        object.type = type;
        object.components = NetworkedComponents(options.content, type, virtualParent);
        object.x = x;
        object.y = y;
        return object;
    }

    // The points of the arrival: the start (or the walkable point nearest it), then each
    // other object a little further around it.
    std::pair<int32_t, int32_t> PointAround(uint32_t index) const
    {
        static constexpr int32_t kOffsets[][2] = {{40, 0}, {0, 40}, {-40, 0}, {0, -40}, {40, 40}, {-40, 40}, {40, -40}, {-40, -40}};
        const int32_t ring = 1 + static_cast<int32_t>(index / std::size(kOffsets));
        const int32_t wantX = player.x + kOffsets[index % std::size(kOffsets)][0] * ring;
        const int32_t wantY = player.y + kOffsets[index % std::size(kOffsets)][1] * ring;
        if (areaWalk == nullptr) return {wantX, wantY};
        return areaWalk->FreePointNear(wantX, wantY, 4).value_or(std::pair{player.x, player.y});
    }

    void Populate()
    {
        player = Make(SampleWorld::ClassType(options.characterClass), SampleWorld::kCharacterParent, 0, 0);
        areaHash = options.areaHash;
        seed = options.seed;
        areaWalk = options.walk ? &*options.walk : nullptr;
        waypointBits = WaypointBits(options.content);
        player.team = 1;
        player.maximumLife = player.life = 120;
        player.maximumMana = player.mana = 60;
        experience = ExperienceAtLevel(options.content, options.level);
        attributes = SampleWorld::ClassAttributes(options.characterClass);
        passiveTree = ReadPassiveTree(options.content);
        respecPoints = options.respecPoints;
        if (HasSkillLevels(options.content)) {
            player.skills.emplace_back(SampleWorld::kStartingSkill, 0);
            if (const auto row = FirstLevelRowOf(options.content, SampleWorld::kShootingEffect))
                player.skills.emplace_back(SampleWorld::kShootingSkill, *row);
        }
        varieties = ReadMonsterVarieties(options.content);
        PopulateArea();
        // What the character wears and carries: the blade in the main hand, the cap on
        // the head, a flask in the belt and a scroll in the main inventory.
        const auto& bases = SampleWorld::BaseItems();
        for (const auto& [shape, base] : {std::pair{kMainHand, 0}, {kHelmet, 1}, {kFlasks, 4}, {kMain, 3}})
            inventories[shape.id].push_back({nextItemId++, 0, 0, MakeItem(bases[base])});
        inventories[kMain.id].back().item.stack = kStartingScrolls;
        inventories[kCursor.id];
    }

    // The area the character is in, made anew: its arrival point (on its walk layer),
    // the monsters, the ground items and its waypoint around it.
    void PopulateArea()
    {
        int32_t x = options.startX, y = options.startY;
        if (areaWalk != nullptr) {
            const auto start = areaWalk->FreePointNear(x, y, 12);
            if (!start) throw PeerFailure("the walk map has no free point for the player");
            std::tie(x, y) = *start;
        }
        player.x = startX = x;
        player.y = startY = y;
        uint32_t around = 0;
        // Monsters of the content's varieties are leveled types the client derives from
        // their rows (message 11); without varieties the critter stands in.
        for (uint32_t i = 0; i < options.monsters; ++i) {
            const auto [mx, my] = PointAround(around++);
            Object monster;
            if (varieties.empty()) {
                monster = Make(SampleWorld::kMonsterType, u"", mx, my);
            } else {
                const MonsterVariety& variety = varieties[i % varieties.size()];
                monster = Make(variety.id, variety.baseType, mx, my);
                monster.type = variety.id + u"@" + static_cast<char16_t>(u'0' + SampleWorld::kMonsterLevel);
            }
            monster.team = 2;
            monster.maximumLife = monster.life = 100;
            monsters.push_back(std::move(monster));
        }
        const auto& bases = SampleWorld::BaseItems();
        for (uint32_t i = 0; i < options.items; ++i) {
            const auto [ix, iy] = PointAround(around++);
            Object ground = Make(SampleWorld::kGroundItemType, u"", ix, iy);
            ground.item = MakeItem(bases[i % bases.size()]);
            groundItems.push_back(std::move(ground));
        }
        if (waypointBits.count(areaHash) != 0) {
            const auto [wx, wy] = PointAround(around++);
            waypoint = Make(SampleWorld::kWaypointType, u"", wx, wy);
        }
        if (areaHash == options.areaHash && options.vendor) {
            const auto [nx, ny] = PointAround(around++);
            npc = Make(SampleWorld::kVendorType, SampleWorld::kNpcParent, nx, ny);
        }
    }

    // The areas travel reaches: the start area and the options' waypoint areas, each a
    // waypoint area of the content.
    const WorldOptions::WaypointArea* WaypointArea(uint32_t hash) const
    {
        for (const WorldOptions::WaypointArea& area : options.waypoints)
            if (area.areaHash == hash && waypointBits.count(hash) != 0) return &area;
        return nullptr;
    }
    bool IsWaypointArea(uint32_t hash) const
    {
        return waypointBits.count(hash) != 0 && (hash == options.areaHash || WaypointArea(hash) != nullptr);
    }

    // 30: the waypoint value (the instance's seed, sent back with travel) and the set of
    // activated waypoints, three 64-bit little-endian words: every area travel reaches.
    Bytes WaypointState() const
    {
        std::array<uint64_t, 3> words{};
        for (const auto& [hash, bit] : waypointBits)
            if (bit < 192 && IsWaypointArea(hash)) words[bit / 64] |= uint64_t{1} << (bit % 64);
        ByteWriter w;
        w.U8(30).U32(seed);
        for (const uint64_t word : words)
            for (int i = 0; i < 8; ++i) w.U8(static_cast<uint8_t>(word >> (8 * i)));
        return w;
    }

    // ---- the wire

    PeerStats StatsOf(const Object& object) const
    {
        if (object.maximumLife == 0) return {};
        PeerStats stats = {{kMaximumLife, object.maximumLife}, {kMaximumMana, object.maximumMana}};
        if (object.id == player.id)
            for (size_t i = 0; i < attributes.size(); ++i) stats.emplace_back(kAttributes[i], attributes[i]);
        return stats;
    }

    static void WritePools(ByteWriter& w, const Object& object)
    {
        w.U32(static_cast<uint32_t>(object.life)).U32(0).U8(0);
        w.U32(static_cast<uint32_t>(object.mana)).U32(0).U8(0);
        w.U32(0).U32(0).U8(0).U32(0);
        w.U8(0);
    }

    void WriteItem(ByteWriter& w, const ItemRecord& item) const
    {
        w.U32(PeerObjectTypeKey(item.base.path)).U8(0);
        for (const std::string& name : item.components) {
            if (name == "Base") w.U16(item.base.identity).U16(0).U8(0);
            else if (name == "Mods") w.U32(1).U32(1).U32(0).U32(0).U8(0).U32(1).U32(0).U8(0).U32(0);
            else if (name == "Sockets") WriteSockets(w, item);
            else if (name == "Quality") w.U32(0);
            else if (name == "Charges") w.U32(item.charges);
            else if (name == "Stack") w.U32(item.stack);
            else if (name == "Quest") w.U32(1);
            else if (name == "SkillGem") w.U32(item.experience).U8(0);
        }
    }

    // Shown, each socket's colour and gem, one linked group of them all.
    void WriteSockets(ByteWriter& w, const ItemRecord& item) const
    {
        w.U8(0).U32(static_cast<uint32_t>(item.sockets.size()));
        for (const auto& gem : item.sockets) {
            w.U8(kRedSocket).U8(gem ? 1 : 0);
            if (gem) WriteItem(w, gem->item);
        }
        if (item.sockets.empty()) {
            w.U32(0);
        } else {
            w.U32(1).U8(static_cast<uint8_t>(item.sockets.size()));
        }
    }

    // 240 with the full state of each networked component.
    Bytes Create(const Object& object) const
    {
        ByteWriter w;
        w.U8(240).U32(PeerObjectTypeKey(object.type)).U32(object.id).U8(0);
        for (const std::string& name : object.components) {
            if (name == "Positioned") {
                w.U32(static_cast<uint32_t>(object.x)).U32(static_cast<uint32_t>(object.y)).U32(0).U32Le(0).U32(kFloatOne);
            } else if (name == "Stats") {
                const PeerStats stats = StatsOf(object);
                w.U16(static_cast<uint16_t>(stats.size()));
                for (const auto& [id, value] : stats) w.U16(id).U32(static_cast<uint32_t>(value));
            } else if (name == "Life") {
                w.U32(0);
                WritePools(w, object);
            } else if (name == "Actor") {
                // Its team, and the skills the server gives beside the type's innate ones:
                // each without a linked object or supports, with no stats of its own.
                constexpr uint32_t kSkills = 1u << 5, kTeam = 1u << 7;
                w.U32Le(kTeam | (object.skills.empty() ? 0 : kSkills)).U8(object.team);
                if (!object.skills.empty()) w.U8(static_cast<uint8_t>(object.skills.size()));
                for (const auto& [id, level] : object.skills) w.U16(id).U16(level).U32(0).U16(0).U8(0).U16(0);
            } else if (name == "Player") {
                w.WideString(options.name).U8(0).U32(experience).U32(1);
                for (int i = 0; i < 3 * 64; ++i) w.U8(0);
                // Not washed up; the trailing value.
                w.U8(0).U32(0);
            } else if (name == "Animated") {
                w.U8(0);
            } else if (name == "Inventories") {
                w.U8(0);
            } else if (name == "ObjectMagicProperties") {
                w.U8(0).U32(1).U32(0).U8(0).U32(0);
            } else if (name == "NPC") {
                // Talkable, no marker.
                w.U8(1).U8(0);
            } else if (name == "WorldItem") {
                w.U32(0).U8(0);
                WriteItem(w, *object.item);
            } else if (name != "BaseEvents" && name != "Monster" && name != "Projectile" && name != "Portal" &&
                       name != "Pathfinding" && name != "LimitedLifespan") {
                throw PeerFailure("the world cannot write the " + name + " state of " + Narrow(object.type));
            }
        }
        return w;
    }

    // 241 for one component of an object, by its index among the networked ones.
    static std::optional<ByteWriter> Delta(const Object& object, const std::string& component)
    {
        const auto at = std::find(object.components.begin(), object.components.end(), component);
        if (at == object.components.end()) return std::nullopt;
        ByteWriter w;
        w.U8(241).U32(object.id).U8(static_cast<uint8_t>(at - object.components.begin()));
        return w;
    }

    std::vector<Bytes> LifeChange(const Object& object) const
    {
        auto w = Delta(object, "Life");
        if (!w) return {};
        w->U32(0).U32(0);
        WritePools(*w, object);
        return {*w};
    }

    // The actor's go-ahead for the action it started: the server ran it.
    static std::vector<Bytes> ActionEnd(const Object& object)
    {
        auto w = Delta(object, "Actor");
        if (!w) return {};
        w->U32Le(1u << 1);
        return {*w};
    }

    // An action the world starts for an object at a target: the actor's current action
    // (its point, the skill, then the action's sequence id with bit 15 set as the
    // server's own, the target, its point and the stand-still flag) with the go-ahead,
    // so that the client plays it at once where the object stands: the world's monsters
    // do not walk, and one the client walked up to its target would stand in it.
    std::vector<Bytes> StartAction(Object& object, uint16_t skill, const Object& target)
    {
        auto w = Delta(object, "Actor");
        if (!w) return {};
        const uint16_t sequence = static_cast<uint16_t>(0x8000 | (object.nextSequence++ & 0x7FFF));
        w->U32Le(1u << 0 | 1u << 1);
        w->U32(static_cast<uint32_t>(object.x)).U32(static_cast<uint32_t>(object.y)).U16(skill);
        w->U16(sequence).U32(target.id).U32(static_cast<uint32_t>(target.x)).U32(static_cast<uint32_t>(target.y)).U8(kStandStill);
        return {*w};
    }

    void WriteInventory(ByteWriter& w, const InventoryShape& shape) const
    {
        w.U8(shape.kind).U8(shape.slot).U8(shape.width).U8(shape.height).U8(0).U8(shape.restricted).U8(0);
        const auto found = inventories.find(shape.id);
        const std::vector<Placed> none;
        const std::vector<Placed>& items = found != inventories.end() ? found->second : none;
        w.U32(static_cast<uint32_t>(items.size()));
        for (const Placed& placed : items) {
            w.U32(placed.itemId).U8(placed.x).U8(placed.y);
            WriteItem(w, placed.item);
        }
    }

    // 82: an inventory of a set (0 the character's, 1 the vendor's) with what it holds.
    Bytes AddInventory(const InventoryShape& shape, uint8_t set) const
    {
        ByteWriter w;
        w.U8(82).U8(set).U32(shape.id);
        WriteInventory(w, shape);
        return w.U8(0).U8(0);
    }

    // 81: entries removed and added in one inventory.
    Bytes Change(uint32_t inventory, const std::vector<uint32_t>& removed, const std::vector<Placed>& added,
                 uint8_t set = 0) const
    {
        ByteWriter w;
        w.U8(81).U8(set).U32(inventory).U32(0).U32(static_cast<uint32_t>(removed.size()));
        for (const uint32_t id : removed) w.U32(id);
        w.U32(static_cast<uint32_t>(added.size()));
        for (const Placed& placed : added) {
            w.U32(placed.itemId).U8(placed.x).U8(placed.y);
            WriteItem(w, placed.item);
        }
        return w;
    }

    std::vector<Bytes> Arrival() const
    {
        std::vector<Bytes> messages;
        if (!varieties.empty() && !monsters.empty()) {
            // The leveled types of the monsters: row indices (little-endian), then levels.
            const size_t used = std::min(varieties.size(), monsters.size());
            ByteWriter w;
            w.U8(11).U16(static_cast<uint16_t>(used));
            for (size_t i = 0; i < used; ++i) w.U8(static_cast<uint8_t>(varieties[i].row)).U8(static_cast<uint8_t>(varieties[i].row >> 8));
            for (size_t i = 0; i < used; ++i) w.U8(SampleWorld::kMonsterLevel);
            messages.push_back(w);
        }
        messages.push_back(Create(player));
        // A monster that went when it died stays away.
        for (const Object& monster : monsters)
            if (!monster.dead || monster.Has("Life")) messages.push_back(Create(monster));
        for (const Object& ground : groundItems) messages.push_back(Create(ground));
        if (waypoint) messages.push_back(Create(*waypoint));
        if (npc) messages.push_back(Create(*npc));
        // The character's inventories come before it is made the client's player: the
        // client's interface binds to what the set holds at that moment.
        for (const InventoryShape& shape : kShapes) {
            messages.push_back(AddInventory(shape, 0));
        }
        messages.push_back(LocalPlayerMessage(player.id, 0, {u"Stash"}));
        if (!waypointBits.empty()) messages.push_back(WaypointState());
        messages.push_back(PassiveSkills());
        if (!player.skills.empty()) {
            // The skills bar's record (33): the three mouse buttons' skills (left, middle,
            // right), then the five skill keys', each 16-bit little-endian. The starting
            // skill is on the left button and the first key: a left click on a monster
            // strikes it (on open ground the left button still walks), as Q does; the
            // shooting skill is on the second key (W).
            const uint16_t skill = player.skills.front().first;
            const uint16_t shot = player.skills.size() > 1 ? player.skills[1].first : 0;
            ByteWriter w;
            w.U8(33);
            w.U8(static_cast<uint8_t>(skill)).U8(static_cast<uint8_t>(skill >> 8));
            for (int i = 0; i < 4; ++i) w.U8(0);
            w.U8(static_cast<uint8_t>(skill)).U8(static_cast<uint8_t>(skill >> 8));
            w.U8(static_cast<uint8_t>(shot)).U8(static_cast<uint8_t>(shot >> 8));
            for (int i = 0; i < 6; ++i) w.U8(0);
            messages.push_back(w);
        }
        // The area's banner, raised and taken down as a server does once the client is in.
        messages.push_back(ByteWriter().U8(111).U32(areaHash));
        messages.push_back(ByteWriter().U8(112));
        return messages;
    }

    // A free cell of an inventory for an item of that size; none when it is full.
    std::optional<std::pair<uint8_t, uint8_t>> FreeCell(const InventoryShape& shape, const ItemRecord& item) const
    {
        const auto found = inventories.find(shape.id);
        const auto covered = [&](int x, int y) {
            if (found == inventories.end()) return false;
            for (const Placed& p : found->second)
                if (x >= p.x && x < p.x + p.item.base.width && y >= p.y && y < p.y + p.item.base.height) return true;
            return false;
        };
        for (int x = 0; x + item.base.width <= shape.width; ++x)
            for (int y = 0; y + item.base.height <= shape.height; ++y) {
                bool free = true;
                for (int dx = 0; dx < item.base.width && free; ++dx)
                    for (int dy = 0; dy < item.base.height && free; ++dy) free = !covered(x + dx, y + dy);
                if (free) return std::pair{static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
            }
        return std::nullopt;
    }

    static const InventoryShape* ShapeOf(uint32_t inventory)
    {
        for (const InventoryShape& shape : kShapes)
            if (shape.id == inventory) return &shape;
        return nullptr;
    }

    Bytes Refusal(const std::string& what) const
    {
        return ChatLine(u"", std::u16string(what.begin(), what.end()), 0x10);
    }

    // ---- the requests

    void Send(PeerConnection& connection, const std::vector<Bytes>& messages) const
    {
        for (const Bytes& message : messages) connection.SendRaw(connection.Encrypt(message), 0, 0);
    }

    // Returns false once the client has left.
    bool Serve(PeerConnection& connection, uint8_t id)
    {
        const auto shape = RequestShapes().find(id);
        // Without its shape the message's end is unknown: nothing after it can be read.
        if (shape == RequestShapes().end()) throw PeerFailure("the client sent message " + std::to_string(id) + ", which no client sends");
        const Fields f = ReadFields(connection, shape->second);
        const auto& n = f.numbers;
        switch (id) {
        case 8:
            // Answered without a line: they come twice a second, and so pace the monsters' blows.
            Send(connection, {ByteWriter().U8(9)});
            if (options.strikeEvery != 0 && ++keepAlives % options.strikeEvery == 0) MonstersStrike(connection);
            return true;
        case 4: {
            Say("chat " + std::to_string(n.size()) + " " + Narrow(f.text));
            // The channel's mark leads the line; the echo carries it before the sender's name.
            const bool marked = !f.text.empty() && std::u16string_view(u"#$%&").find(f.text[0]) != std::u16string_view::npos;
            const std::u16string mark = marked ? f.text.substr(0, 1) : u"#";
            Send(connection, {ChatLine(mark + options.name, marked ? f.text.substr(1) : f.text, 0x04)});
            return true;
        }
        case 14: {
            // Only a walk moves the character; another skill used at a point hits nothing
            // there (the world keeps no ground effects).
            const bool walk = n[2] == kMoveType;
            Say(std::string(walk ? "move " : "skill-at ") + std::to_string(static_cast<int32_t>(n[0])) + " " +
                std::to_string(static_cast<int32_t>(n[1])) + " " + std::to_string(n[2]) + " " + std::to_string(n[3]));
            if (walk) {
                player.x = static_cast<int32_t>(n[0]);
                player.y = static_cast<int32_t>(n[1]);
                atWaypoint = false;
                for (Object& monster : monsters) monster.fighting = monster.fighting && InReach(monster);
            }
            Send(connection, ActionEnd(player));
            return true;
        }
        case 13: UseSkillOn(connection, n[0], n[1], n[2]); return true;
        case 17: PickUp(connection, n[0], n[1]); return true;
        case 19: Place(connection, n[0], n[1], n[2]); return true;
        case 18: Drop(connection); return true;
        case 36: Use(connection, n[0], n[1]); return true;
        case 21: SocketGem(connection, n[0], n[1], n[2]); return true;
        case 20: UnsocketGem(connection, n[0], n[1], n[2]); return true;
        case 85: {
            Say("stash " + std::to_string(n[0]));
            if (n[0] != 0) {
                Send(connection, {Refusal("There is no such stash tab.")});
                return true;
            }
            Send(connection, {AddInventory(kStashTab, 0), ByteWriter().U8(86).U16(0).U32(kStashTab.id)});
            return true;
        }
        case 22: LevelUpGem(connection, n[0], n[1], n[2]); return true;
        case 93:
            Say("gem-dismiss " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]));
            return true;
        case 24: AllocatePassive(connection, n[0]); return true;
        case 25: RefundPassive(connection, n[0]); return true;
        case 6:
            Say("leave " + std::to_string(n[0]));
            return false;
        case 34: return !Respawn(connection);
        case 31: return !Travel(connection, n[0], n[1]);
        case 44: ChooseTalk(connection, n[0]); return true;
        case 46: EndInteraction(connection); return true;
        case 48: Buy(connection, n[0], n[1], n[2], n[3]); return true;
        case 71: OfferForSale(connection, n[0], n[1]); return true;
        case 72: WithdrawFromSale(connection, n[0]); return true;
        case 73: EndSale(connection, true); return true;
        case 70: EndSale(connection, false); return true;
        case 40:
            Send(connection, {Refusal("The area is already entered.")});
            Say("refuse 40");
            return true;
        default:
            Say("refuse " + std::to_string(id));
            Send(connection, {Refusal("The loopback world does not do that.")});
            return true;
        }
    }

    // ---- the vendor

    // 45: the interaction with an NPC (0: it ends) at a talk (255: her menu).
    static Bytes NpcInteraction(uint32_t id, uint8_t option) { return ByteWriter().U8(45).U32(id).U8(option); }

    // A talk chosen in her menu: her speech, her shop (its stock in the second set and the
    // purchase window, 50) or her sale (its two sides and the sale's state, 75).
    void ChooseTalk(PeerConnection& connection, uint32_t option)
    {
        if (!npc || talk != Talk::Menu || option > kSaleTalk) {
            Say("refuse talk " + std::to_string(option));
            Send(connection, {Refusal("There is no one to talk to about that.")});
            return;
        }
        Say("choose " + std::to_string(option));
        if (option == kSpeechTalk) {
            talk = Talk::Speech;
            Send(connection, {NpcInteraction(npc->id, kSpeechTalk)});
        } else if (option == kShopTalk) {
            talk = Talk::Shop;
            // Her stock, made when her shop first opens: one of each thing to wear or drink.
            if (inventories[kShop.id].empty()) {
                uint8_t column = 0;
                for (const int base : {4, 1, 0}) {
                    const SampleWorld::BaseItem& item = SampleWorld::BaseItems()[base];
                    inventories[kShop.id].push_back({nextItemId++, column, 0, MakeItem(item)});
                    column = static_cast<uint8_t>(column + item.width);
                }
            }
            Send(connection, {AddInventory(kShop, 1), ByteWriter().U8(50).U8(1).U32(kShop.id)});
        } else {
            talk = Talk::Sale;
            inventories[kSaleOffer.id].clear();
            inventories[kSalePayment.id].clear();
            Send(connection, {AddInventory(kSaleOffer, 1), AddInventory(kSalePayment, 1), SaleState()});
        }
    }

    // The client closed what was open: after her speech her menu opens again; anything
    // else ends the interaction (the client's actions are held until it ends).
    void EndInteraction(PeerConnection& connection)
    {
        Say("end-talk");
        if (!npc || talk == Talk::None) return;
        if (talk == Talk::Speech) {
            talk = Talk::Menu;
            Send(connection, {NpcInteraction(npc->id, 0xFF)});
            return;
        }
        if (talk == Talk::Sale) {
            EndSale(connection, false);
            return;
        }
        talk = Talk::None;
        Send(connection, {NpcInteraction(0, 0)});
    }

    // The character's Scrolls of Wisdom in its main inventory.
    uint32_t Scrolls()
    {
        uint32_t count = 0;
        for (const Placed& placed : inventories[kMain.id])
            if (placed.item.base.path == SampleWorld::kCurrencyType) count += placed.item.stack;
        return count;
    }

    // Takes `count` scrolls out of the main inventory's stacks (there are enough): the
    // changes of the stacks that shrank or went.
    std::vector<Bytes> PayScrolls(uint32_t count)
    {
        std::vector<Bytes> out;
        auto& items = inventories[kMain.id];
        for (auto at = items.begin(); at != items.end() && count > 0;) {
            if (at->item.base.path != SampleWorld::kCurrencyType) {
                ++at;
                continue;
            }
            const uint32_t taken = std::min(count, at->item.stack);
            count -= taken;
            at->item.stack -= taken;
            if (at->item.stack == 0) {
                out.push_back(Change(kMain.id, {at->itemId}, {}));
                at = items.erase(at);
            } else {
                out.push_back(Change(kMain.id, {at->itemId}, {*at}));
                ++at;
            }
        }
        return out;
    }

    // Buying: an item of her stock placed into a cell of the character's main inventory,
    // paid for with its price in scrolls; her stock keeps it.
    void Buy(PeerConnection& connection, uint32_t offered, uint32_t inventory, uint32_t x, uint32_t y)
    {
        Say("buy " + std::to_string(offered) + " " + std::to_string(inventory) + " " + std::to_string(x) + " " + std::to_string(y));
        const Placed* stock = talk == Talk::Shop ? Find(kShop.id, offered) : nullptr;
        const char* refusal = nullptr;
        const uint32_t price = stock != nullptr ? VendorPrice(options.content, stock->item.base.path) : 0;
        if (stock == nullptr || price == 0) refusal = "That item is not for sale.";
        else if (inventory != kMain.id || !Fits(kMain, stock->item, x, y)) refusal = "The item does not fit there.";
        else if (Scrolls() < price) refusal = "You do not have enough Scrolls of Wisdom.";
        if (refusal != nullptr) {
            Say("refuse buy " + std::to_string(offered));
            Send(connection, {Refusal(refusal)});
            return;
        }
        const Placed bought{nextItemId++, static_cast<uint8_t>(x), static_cast<uint8_t>(y), stock->item};
        Say("bought " + std::to_string(bought.itemId) + " " + bought.item.base.name + " " + std::to_string(price));
        std::vector<Bytes> out = PayScrolls(price);
        inventories[kMain.id].push_back(bought);
        out.push_back(Change(kMain.id, {}, {bought}));
        Send(connection, out);
    }

    // Whether an item fits in an inventory at a cell over free cells.
    bool Fits(const InventoryShape& shape, const ItemRecord& item, uint32_t x, uint32_t y)
    {
        bool fits = x + item.base.width <= shape.width && y + item.base.height <= shape.height;
        for (const Placed& p : inventories[shape.id])
            fits = fits && (x >= p.x + p.item.base.width || p.x >= x + item.base.width || y >= p.y + p.item.base.height ||
                            p.y >= y + item.base.height);
        return fits;
    }

    // What she pays for the items offered: half each one's price, at least a scroll.
    uint32_t SaleValue()
    {
        uint32_t value = 0;
        for (const Placed& placed : inventories[kSaleOffer.id])
            value += std::max<uint32_t>(1, VendorPrice(options.content, placed.item.base.path) / 2);
        return value;
    }

    // Whether the payment of a sale has room: on the character's scrolls, or a free cell.
    bool RoomForPayment()
    {
        const auto& items = inventories[kMain.id];
        return std::any_of(items.begin(), items.end(), [](const Placed& p) { return p.item.base.path == SampleWorld::kCurrencyType; }) ||
               FreeCell(kMain, MakeItem(Scroll())).has_value();
    }
    static const SampleWorld::BaseItem& Scroll()
    {
        const auto& bases = SampleWorld::BaseItems();
        return *std::find_if(bases.begin(), bases.end(), [](const auto& base) { return base.path == SampleWorld::kCurrencyType; });
    }

    // 75: the sale (trade 0) between its two sides, the one the character has open;
    // accepting is possible while the payment has room.
    Bytes SaleState()
    {
        constexpr uint32_t kActive = 1u << 0, kRoom = 1u << 4;
        return ByteWriter().U8(75).U32(0).U32(kSaleOffer.id).U32(kSalePayment.id)
            .U32Le(kActive | (RoomForPayment() ? kRoom : 0)).WideString(u"Aria the Trader");
    }

    // The payment side made anew for what is offered: one stack of scrolls.
    std::vector<Bytes> RepriceSale()
    {
        std::vector<uint32_t> removed;
        for (const Placed& placed : inventories[kSalePayment.id]) removed.push_back(placed.itemId);
        inventories[kSalePayment.id].clear();
        std::vector<Placed> added;
        if (const uint32_t value = SaleValue(); value > 0) {
            Placed payment{nextItemId++, 0, 0, MakeItem(Scroll())};
            payment.item.stack = value;
            inventories[kSalePayment.id].push_back(payment);
            added.push_back(payment);
        }
        return {Change(kSalePayment.id, removed, added, 1), SaleState()};
    }

    // An item of the character's (any of its inventories, the cursor's too) into the sale.
    void OfferForSale(PeerConnection& connection, uint32_t inventory, uint32_t itemId)
    {
        Say("offer " + std::to_string(inventory) + " " + std::to_string(itemId));
        std::optional<Placed> item;
        if (talk == Talk::Sale && ShapeOf(inventory) != nullptr) item = Take(inventory, itemId);
        const char* refusal = talk != Talk::Sale ? "Nothing is being sold." : nullptr;
        if (refusal == nullptr && !item) refusal = "That item is not yours to sell.";
        else if (refusal == nullptr && VendorPrice(options.content, item->item.base.path) == 0)
            refusal = "Aria does not buy that.";
        const std::optional<std::pair<uint8_t, uint8_t>> cell = item ? FreeCell(kSaleOffer, item->item) : std::nullopt;
        if (refusal == nullptr && !cell) refusal = "There is no more room in the sale.";
        if (refusal != nullptr) {
            if (item) inventories[inventory].push_back(*item);
            Say("refuse offer " + std::to_string(itemId));
            Send(connection, {Refusal(refusal)});
            return;
        }
        const Placed offered{item->itemId, cell->first, cell->second, item->item};
        inventories[kSaleOffer.id].push_back(offered);
        std::vector<Bytes> out = {Change(inventory, {itemId}, {}), Change(kSaleOffer.id, {}, {offered}, 1)};
        const std::vector<Bytes> priced = RepriceSale();
        out.insert(out.end(), priced.begin(), priced.end());
        Send(connection, out);
    }

    // An offered item back into a free cell of the main inventory.
    void WithdrawFromSale(PeerConnection& connection, uint32_t itemId)
    {
        Say("withdraw " + std::to_string(itemId));
        std::optional<Placed> item = talk == Talk::Sale ? Take(kSaleOffer.id, itemId) : std::nullopt;
        const auto cell = item ? FreeCell(kMain, item->item) : std::nullopt;
        if (!cell) {
            if (item) inventories[kSaleOffer.id].push_back(*item);
            Send(connection, {Refusal("That item cannot be taken back now.")});
            return;
        }
        const Placed back{item->itemId, cell->first, cell->second, item->item};
        inventories[kMain.id].push_back(back);
        std::vector<Bytes> out = {Change(kSaleOffer.id, {itemId}, {}, 1), Change(kMain.id, {}, {back})};
        const std::vector<Bytes> priced = RepriceSale();
        out.insert(out.end(), priced.begin(), priced.end());
        Send(connection, out);
    }

    // The sale ends: accepted, she keeps the items and the payment joins the character's
    // scrolls; cancelled, the items go back. Then the sale's end (76), its sides gone
    // (83) and the interaction's end.
    void EndSale(PeerConnection& connection, bool accepted)
    {
        // A cancel may cross the sale's end on its way: there is nothing left to cancel.
        if (talk != Talk::Sale && !accepted) {
            Say("cancel none");
            return;
        }
        const char* refusal = nullptr;
        if (talk != Talk::Sale) refusal = "Offer something to sell first.";
        else if (accepted && inventories[kSaleOffer.id].empty()) refusal = "Offer something to sell first.";
        else if (accepted && !RoomForPayment()) refusal = "There is no room for the payment.";
        if (refusal != nullptr) {
            Say(std::string("refuse ") + (accepted ? "sell" : "cancel"));
            Send(connection, {Refusal(refusal)});
            return;
        }
        std::vector<Bytes> out;
        std::vector<uint32_t> sold;
        for (const Placed& placed : inventories[kSaleOffer.id]) sold.push_back(placed.itemId);
        if (accepted) {
            uint32_t paid = 0;
            for (const Placed& payment : inventories[kSalePayment.id]) paid += payment.item.stack;
            Say("sold " + std::to_string(sold.size()) + " " + std::to_string(paid));
            auto& items = inventories[kMain.id];
            const auto stack = std::find_if(items.begin(), items.end(),
                                            [](const Placed& p) { return p.item.base.path == SampleWorld::kCurrencyType; });
            if (stack != items.end()) {
                stack->item.stack += paid;
                out.push_back(Change(kMain.id, {stack->itemId}, {*stack}));
            } else if (!inventories[kSalePayment.id].empty()) {
                Placed payment = inventories[kSalePayment.id].front();
                const auto cell = FreeCell(kMain, payment.item);   // RoomForPayment found one
                payment.x = cell->first;
                payment.y = cell->second;
                items.push_back(payment);
                out.push_back(Change(kMain.id, {}, {payment}));
            }
        } else {
            Say("sale cancelled");
            for (const Placed& placed : inventories[kSaleOffer.id]) {
                const auto cell = FreeCell(kMain, placed.item);
                if (!cell) continue;
                const Placed back{placed.itemId, cell->first, cell->second, placed.item};
                inventories[kMain.id].push_back(back);
                out.push_back(Change(kMain.id, {}, {back}));
            }
        }
        inventories[kSaleOffer.id].clear();
        inventories[kSalePayment.id].clear();
        talk = Talk::None;
        out.push_back(ByteWriter().U8(76).U32(0).U8(accepted ? 1 : 0));
        for (const InventoryShape& side : {kSaleOffer, kSalePayment}) out.push_back(ByteWriter().U8(83).U8(1).U32(side.id));
        out.push_back(NpcInteraction(0, 0));
        Send(connection, out);
    }

    // ---- the character's growth

    uint32_t Level() const { return std::max<uint32_t>(options.level, 1); }

    // 23: the allocated nodes (16-bit little-endian), the level, the refunds left, the
    // class and the bonus points (none): the points are the level's, one a level after
    // the first.
    Bytes PassiveSkills() const
    {
        ByteWriter w;
        w.U8(23).U16(static_cast<uint16_t>(passives.size()));
        for (const uint16_t node : passives) w.U8(static_cast<uint8_t>(node)).U8(static_cast<uint8_t>(node >> 8));
        w.U16(static_cast<uint16_t>(Level())).U16(static_cast<uint16_t>(respecPoints));
        return w.U8(options.characterClass).U8(0);
    }

    // Allowed when a point is left and the node joins what the character has; the answer
    // is the whole allocation either way, so that a client that allowed more than the
    // server is set right.
    void AllocatePassive(PeerConnection& connection, uint32_t node)
    {
        const bool points = passives.size() + 1 < Level();
        const bool allowed = node <= 0xFFFF && points &&
                             passiveTree.CanAllocate(static_cast<uint16_t>(node), passives, options.characterClass);
        Say((allowed ? "allocate " : "refuse allocate ") + std::to_string(node));
        if (allowed) passives.push_back(static_cast<uint16_t>(node));
        std::vector<Bytes> out = {PassiveSkills()};
        if (!allowed) out.push_back(Refusal(points ? "That passive skill cannot be allocated." : "No passive skill points are left."));
        Send(connection, out);
    }

    void RefundPassive(PeerConnection& connection, uint32_t node)
    {
        const bool allowed = node <= 0xFFFF && respecPoints > 0 &&
                             passiveTree.CanRefund(static_cast<uint16_t>(node), passives, options.characterClass);
        Say((allowed ? "refund " : "refuse refund ") + std::to_string(node));
        if (allowed) {
            passives.erase(std::find(passives.begin(), passives.end(), static_cast<uint16_t>(node)));
            --respecPoints;
        }
        std::vector<Bytes> out = {PassiveSkills()};
        if (!allowed) out.push_back(Refusal("That passive skill cannot be refunded."));
        Send(connection, out);
    }

    // The experience at which each of a gem's levels starts (empty: it does not level).
    const std::vector<uint32_t>& ThresholdsOf(const ItemRecord& gem)
    {
        auto found = gemThresholds.find(gem.base.path);
        if (found == gemThresholds.end())
            found = gemThresholds.emplace(gem.base.path, GemThresholds(options.content, gem.base.path)).first;
        return found->second;
    }

    // The experience a gem needs for its next level; none at its last (or without levels).
    std::optional<uint32_t> NextThreshold(const ItemRecord& gem)
    {
        const std::vector<uint32_t>& thresholds = ThresholdsOf(gem);
        size_t level = 0;
        while (level < thresholds.size() && thresholds[level] <= gem.experience) ++level;
        if (level == 0 || level >= thresholds.size()) return std::nullopt;
        return thresholds[level];
    }

    // Calls `each` (inventory, placed item, socket, gem) for the gems socketed in what the
    // character wears; `each` may replace the gem.
    template <class Each> void ForEachWornGem(Each&& each)
    {
        for (const InventoryShape& shape : kShapes) {
            if (shape.restricted == 0 || shape.id == kFlasks.id) continue;
            for (Placed& placed : inventories[shape.id])
                for (uint32_t socket = 0; socket < placed.item.sockets.size(); ++socket)
                    if (placed.item.sockets[socket]) each(shape.id, placed, socket, placed.item.sockets[socket]);
        }
    }

    // A kill's experience for the worn gems (84), each held one short of its next level
    // until the character levels it: a gem that reaches that is ready.
    std::vector<Bytes> GemsGainExperience()
    {
        bool gained = false;
        ForEachWornGem([&](uint32_t, Placed& placed, uint32_t socket, std::shared_ptr<const SocketedGem>& gem) {
            const std::optional<uint32_t> next = NextThreshold(gem->item);
            if (!next || gem->item.experience + 1 == *next) return;
            SocketedGem grown = *gem;
            grown.item.experience = std::min(*next - 1, grown.item.experience + kKillGemExperience);
            gem = std::make_shared<const SocketedGem>(grown);
            gained = true;
            if (grown.item.experience + 1 == *next)
                Say("gem-ready " + std::to_string(placed.itemId) + " " + std::to_string(socket) + " " + grown.item.base.name);
        });
        if (!gained) return {};
        return {ByteWriter().U8(84).U32(kKillGemExperience)};
    }

    // The character levels a ready gem: it takes its next level's experience, and the
    // item holding it shows the gem at that level.
    void LevelUpGem(PeerConnection& connection, uint32_t inventory, uint32_t itemId, uint32_t socket)
    {
        Placed* target = ShapeOf(inventory) != nullptr ? Find(inventory, itemId) : nullptr;
        std::shared_ptr<const SocketedGem>* gem =
            target != nullptr && socket < target->item.sockets.size() && target->item.sockets[socket]
                ? &target->item.sockets[socket]
                : nullptr;
        const std::optional<uint32_t> next = gem ? NextThreshold((*gem)->item) : std::nullopt;
        if (!next || (*gem)->item.experience + 1 != *next) {
            Say("refuse gem-level " + std::to_string(inventory) + " " + std::to_string(itemId) + " " + std::to_string(socket));
            Send(connection, {Refusal("The gem is not ready to level up.")});
            return;
        }
        SocketedGem levelled = **gem;
        levelled.item.experience = *next;
        *gem = std::make_shared<const SocketedGem>(levelled);
        const std::vector<uint32_t>& thresholds = ThresholdsOf(levelled.item);
        const auto level = std::upper_bound(thresholds.begin(), thresholds.end(), *next) - thresholds.begin();
        Say("gem-level " + std::to_string(inventory) + " " + std::to_string(itemId) + " " + std::to_string(socket) + " " +
            std::to_string(level));
        Send(connection, {Change(inventory, {itemId}, {*target})});
    }

    // A kill fills each flask in the belt by a charge, up to its full three.
    std::vector<Bytes> FlasksRecharged()
    {
        std::vector<Bytes> out;
        for (Placed& flask : inventories[kFlasks.id]) {
            if (!flask.item.Has("Charges") || flask.item.charges >= kFlaskCharges) continue;
            ++flask.item.charges;
            out.push_back(Change(kFlasks.id, {flask.itemId}, {flask}));
        }
        return out;
    }

    void UseSkillOn(PeerConnection& connection, uint32_t target, uint32_t type, uint32_t sequence)
    {
        Say("skill " + std::to_string(target) + " " + std::to_string(type) + " " + std::to_string(sequence));
        std::vector<Bytes> out = ActionEnd(player);
        if (waypoint && target == waypoint->id && (type & 0x3FFF) == kInteractionSkill) {
            Send(connection, out);
            TouchWaypoint(connection);
            return;
        }
        if (npc && target == npc->id && (type & 0x3FFF) == kInteractionSkill) {
            Say("talk " + std::to_string(npc->id));
            talk = Talk::Menu;
            out.push_back(NpcInteraction(npc->id, 0xFF));
            Send(connection, out);
            return;
        }
        for (auto ground = groundItems.begin(); ground != groundItems.end(); ++ground) {
            if (ground->id != target) continue;
            const auto cell = FreeCell(kMain, *ground->item);
            if (!cell) {
                out.push_back(ByteWriter().U8(100));
                Send(connection, out);
                return;
            }
            const Placed placed{nextItemId++, cell->first, cell->second, *ground->item};
            inventories[kMain.id].push_back(placed);
            out.push_back(RemoveObject(ground->id));
            out.push_back(Change(kMain.id, {}, {placed}));
            Say("pickup " + std::to_string(ground->id) + " " + std::to_string(placed.itemId) + " " + placed.item.base.name);
            groundItems.erase(ground);
            Send(connection, out);
            return;
        }
        for (Object& monster : monsters) {
            if (monster.id != target || monster.dead) continue;
            monster.fighting = true;
            monster.life = std::max(0, monster.life - options.hit);
            Say("hit " + std::to_string(monster.id) + " " + std::to_string(monster.life));
            const std::vector<Bytes> life = LifeChange(monster);
            out.insert(out.end(), life.begin(), life.end());
            if (monster.life == 0) {
                monster.dead = true;
                Say("dies " + std::to_string(monster.id));
                // A type without life of its own cannot show its death: it goes.
                if (life.empty()) out.push_back(RemoveObject(monster.id));
                out.push_back(DropGem(monster));
                const std::vector<Bytes> flasks = FlasksRecharged();
                out.insert(out.end(), flasks.begin(), flasks.end());
                const std::vector<Bytes> gems = GemsGainExperience();
                out.insert(out.end(), gems.begin(), gems.end());
            }
        }
        Send(connection, out);
    }

    // A dead monster's loot: the Double Strike gem on the ground where it fell.
    Bytes DropGem(const Object& monster)
    {
        Object ground = Make(SampleWorld::kGroundItemType, u"", monster.x, monster.y);
        ground.item = MakeItem(SampleWorld::BaseItems().back());
        Say("loot " + std::to_string(monster.id) + " " + std::to_string(ground.id) + " " + ground.item->base.name);
        Bytes created = Create(ground);
        groundItems.push_back(std::move(ground));
        return created;
    }

    bool InReach(const Object& monster) const
    {
        const int64_t dx = int64_t{monster.x} - player.x, dy = int64_t{monster.y} - player.y;
        return dx * dx + dy * dy <= int64_t{options.reach} * options.reach;
    }

    // A monster strikes with its "Melee", or spits from out of reach when the world lets it.
    uint16_t BlowOf(const Object& monster)
    {
        if (!options.spit || InReach(monster)) return kMeleeSkill;
        Say("spits " + std::to_string(monster.id));
        return kSpitSkill;
    }

    // Each monster in the fight strikes: its blow, then the player's life as it left it.
    // The blow that takes the last life kills the character: the server's word that the
    // player died (35) follows, and the client shows its death screen.
    void MonstersStrike(PeerConnection& connection)
    {
        std::vector<Bytes> out;
        for (Object& monster : monsters) {
            if (monster.dead || !(monster.fighting || InReach(monster)) || player.dead) continue;
            player.life = std::max(0, player.life - options.strike);
            Say("struck " + std::to_string(monster.id) + " " + std::to_string(player.life));
            const std::vector<Bytes> blow = StartAction(monster, BlowOf(monster), player);
            const std::vector<Bytes> life = LifeChange(player);
            out.insert(out.end(), blow.begin(), blow.end());
            out.insert(out.end(), life.begin(), life.end());
            if (player.life == 0) {
                player.dead = true;
                Say("player dies");
                out.push_back(ByteWriter().U8(35));
            }
        }
        Send(connection, out);
    }

    // The dead character's respawn request: it comes back to life where it arrived, in
    // a new instance of the area (only entering one brings a client back from its death
    // screen). The world sends the transfer (16) to a port of its own, serves the client
    // that connects there from the login on, and ends with it; the first connection is
    // left as it is until the client drops it. Returns false when the request was
    // refused (the character lives) and the session goes on.
    bool Respawn(PeerConnection& connection)
    {
        if (!player.dead) {
            Say("refuse 34");
            Send(connection, {Refusal("The character is alive.")});
            return false;
        }
        player.dead = false;
        player.life = player.maximumLife;
        player.mana = player.maximumMana;
        player.x = startX;
        player.y = startY;
        for (Object& monster : monsters) monster.fighting = false;
        Transfer(connection, "respawn");
        return true;
    }

    // The client moves to a new instance of the current area: the world sends the
    // transfer (16) to a port of its own, serves the client that connects there from the
    // login on, and ends with it; the first connection is left as it is until the client
    // drops it.
    void Transfer(PeerConnection& connection, const std::string& what)
    {
        uint16_t port = 0;
        int listener = ListenOnLoopback(0, port);
        Say(what + " " + std::to_string(port));
        Send(connection, {InstanceTransfer(options.ticket, areaHash, port, options.keyBlock)});
        const int socket = AcceptOne(listener, connection.WaitMs(), connection.StopFd());
        LoopbackPeer instance(socket, returnScript(), connection.WaitMs());
        const std::string outcome = instance.Finish();
        if (!outcome.empty()) throw PeerFailure("in the instance after the " + what.substr(0, what.find(' ')) + ": " + outcome);
    }

    // The character touched the waypoint: the world panel opens for travel (38, kind 0)
    // with the waypoint state it offers.
    void TouchWaypoint(PeerConnection& connection)
    {
        Say("touch " + std::to_string(waypoint->id));
        atWaypoint = true;
        Send(connection, {WaypointState(), ByteWriter().U8(38).U32(0)});
    }

    // Travel from the waypoint to another waypoint area: a new instance of that area,
    // which keeps what the character left there. Returns false when it was refused and
    // the session goes on.
    bool Travel(PeerConnection& connection, uint32_t target, uint32_t value)
    {
        const char* refusal = nullptr;
        if (!atWaypoint) refusal = "You are not at a waypoint.";
        else if (value != seed) refusal = "That waypoint is no longer open.";
        else if (!IsWaypointArea(target)) refusal = "There is no waypoint to that area.";
        else if (target == areaHash) refusal = "You are already there.";
        if (refusal != nullptr) {
            Say("refuse travel " + std::to_string(target));
            Send(connection, {Refusal(refusal)});
            return false;
        }
        atWaypoint = false;
        away[areaHash] = {std::move(monsters), std::move(groundItems), std::move(waypoint), std::move(npc), startX, startY};
        monsters.clear();
        groundItems.clear();
        waypoint.reset();
        npc.reset();
        const WorldOptions::WaypointArea* to = WaypointArea(target);
        areaHash = target;
        seed = to != nullptr ? to->seed : options.seed;
        areaWalk = to != nullptr ? (to->walk ? &*to->walk : nullptr) : (options.walk ? &*options.walk : nullptr);
        if (auto kept = away.find(target); kept != away.end()) {
            monsters = std::move(kept->second.monsters);
            groundItems = std::move(kept->second.groundItems);
            waypoint = std::move(kept->second.waypoint);
            npc = std::move(kept->second.npc);
            player.x = startX = kept->second.startX;
            player.y = startY = kept->second.startY;
            away.erase(kept);
        } else {
            PopulateArea();
        }
        for (Object& monster : monsters) monster.fighting = false;
        Transfer(connection, "travel " + std::to_string(target));
        return true;
    }
    // The steps of a connection from the login on (the world's own script).
    std::function<Script()> returnScript;

    // Takes an item by id out of an inventory; none when it is not there.
    std::optional<Placed> Take(uint32_t inventory, uint32_t itemId)
    {
        auto& items = inventories[inventory];
        const auto found = std::find_if(items.begin(), items.end(), [&](const Placed& p) { return p.itemId == itemId; });
        if (found == items.end()) return std::nullopt;
        Placed placed = *found;
        items.erase(found);
        return placed;
    }

    void PickUp(PeerConnection& connection, uint32_t itemId, uint32_t inventory)
    {
        Say("pick " + std::to_string(inventory) + " " + std::to_string(itemId));
        if (!inventories[kCursor.id].empty() || !ShapeOf(inventory) || inventory == kCursor.id) {
            Send(connection, {Refusal("The item cannot be picked up now.")});
            return;
        }
        std::optional<Placed> placed = Take(inventory, itemId);
        if (!placed) {
            Send(connection, {Refusal("There is no such item.")});
            return;
        }
        const Placed held{placed->itemId, 0, 0, placed->item};
        inventories[kCursor.id].push_back(held);
        Send(connection, {Change(inventory, {itemId}, {}), Change(kCursor.id, {}, {held})});
    }

    void Place(PeerConnection& connection, uint32_t inventory, uint32_t x, uint32_t y)
    {
        Say("place " + std::to_string(inventory) + " " + std::to_string(x) + " " + std::to_string(y));
        const InventoryShape* shape = ShapeOf(inventory);
        auto& held = inventories[kCursor.id];
        if (held.empty() || !shape || inventory == kCursor.id) {
            Send(connection, {Refusal("Nothing can be placed there.")});
            return;
        }
        const ItemRecord& item = held.front().item;
        if (!Fits(*shape, item, x, y)) {
            Send(connection, {Refusal("The item does not fit there.")});
            return;
        }
        const Placed placed{held.front().itemId, static_cast<uint8_t>(x), static_cast<uint8_t>(y), item};
        held.clear();
        inventories[inventory].push_back(placed);
        Send(connection, {Change(kCursor.id, {placed.itemId}, {}), Change(inventory, {}, {placed})});
    }

    // The placed item of that id in an inventory, or null.
    Placed* Find(uint32_t inventory, uint32_t itemId)
    {
        auto& items = inventories[inventory];
        const auto found = std::find_if(items.begin(), items.end(), [&](const Placed& p) { return p.itemId == itemId; });
        return found != items.end() ? &*found : nullptr;
    }

    // The held gem into an empty socket of an item: the cursor empties and the item
    // shows the gem.
    void SocketGem(PeerConnection& connection, uint32_t inventory, uint32_t itemId, uint32_t socket)
    {
        Say("socket " + std::to_string(inventory) + " " + std::to_string(itemId) + " " + std::to_string(socket));
        auto& held = inventories[kCursor.id];
        Placed* target = ShapeOf(inventory) != nullptr && inventory != kCursor.id ? Find(inventory, itemId) : nullptr;
        if (held.empty() || !held.front().item.Has("SkillGem") || target == nullptr ||
            socket >= target->item.sockets.size() || target->item.sockets[socket]) {
            Send(connection, {Refusal("The gem cannot go there.")});
            return;
        }
        const uint32_t gemId = held.front().itemId;
        target->item.sockets[socket] = std::make_shared<const SocketedGem>(SocketedGem{gemId, held.front().item});
        held.clear();
        Send(connection, {Change(kCursor.id, {gemId}, {}), Change(inventory, {itemId}, {*target})});
    }

    // The gem of a socket into the empty cursor.
    void UnsocketGem(PeerConnection& connection, uint32_t inventory, uint32_t itemId, uint32_t socket)
    {
        Say("unsocket " + std::to_string(inventory) + " " + std::to_string(itemId) + " " + std::to_string(socket));
        auto& held = inventories[kCursor.id];
        Placed* target = ShapeOf(inventory) != nullptr && inventory != kCursor.id ? Find(inventory, itemId) : nullptr;
        if (!held.empty() || target == nullptr || socket >= target->item.sockets.size() || !target->item.sockets[socket]) {
            Send(connection, {Refusal("There is no gem to take.")});
            return;
        }
        const SocketedGem gem = *target->item.sockets[socket];
        target->item.sockets[socket].reset();
        const Placed taken{gem.itemId, 0, 0, gem.item};
        held.push_back(taken);
        Send(connection, {Change(inventory, {itemId}, {*target}), Change(kCursor.id, {}, {taken})});
    }

    void Drop(PeerConnection& connection)
    {
        auto& held = inventories[kCursor.id];
        if (held.empty()) {
            Say("drop none");
            Send(connection, {Refusal("Nothing is held.")});
            return;
        }
        Object ground = Make(SampleWorld::kGroundItemType, u"", player.x, player.y);
        ground.item = held.front().item;
        const uint32_t itemId = held.front().itemId;
        held.clear();
        Say("drop " + std::to_string(itemId) + " " + std::to_string(ground.id));
        Send(connection, {Change(kCursor.id, {itemId}, {}), Create(ground)});
        groundItems.push_back(std::move(ground));
    }

    void Use(PeerConnection& connection, uint32_t inventory, uint32_t itemId)
    {
        Say("use " + std::to_string(inventory) + " " + std::to_string(itemId));
        auto& items = inventories[inventory];
        const auto found = std::find_if(items.begin(), items.end(), [&](const Placed& p) { return p.itemId == itemId; });
        if (found == items.end() || found->item.charges == 0) {
            Send(connection, {Refusal("That item cannot be used now.")});
            return;
        }
        --found->item.charges;
        player.life = player.maximumLife;
        std::vector<Bytes> out = LifeChange(player);
        out.push_back(Change(inventory, {itemId}, {*found}));
        Send(connection, out);
    }
};

LoopbackWorld::LoopbackWorld(WorldOptions options, WorldLog log) : state_(std::make_unique<State>())
{
    state_->options = std::move(options);
    state_->log = std::move(log);
    state_->login.expectedName = state_->options.name;
    state_->login.expectedTicket = state_->options.ticket;
    state_->login.keyBlock = state_->options.keyBlock;
    state_->Populate();
    state_->returnScript = [this] { return MakeScript(); };
}

LoopbackWorld::~LoopbackWorld() = default;

std::vector<Bytes> LoopbackWorld::Arrival() const
{
    return state_->Arrival();
}

uint32_t LoopbackWorld::PlayerId() const
{
    return state_->player.id;
}

std::vector<uint32_t> LoopbackWorld::MonsterIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& monster : state_->monsters) ids.push_back(monster.id);
    return ids;
}

uint32_t LoopbackWorld::WaypointId() const
{
    return state_->waypoint ? state_->waypoint->id : 0;
}

uint32_t LoopbackWorld::VendorId() const
{
    return state_->npc ? state_->npc->id : 0;
}

uint32_t LoopbackWorld::AreaHash() const
{
    return state_->areaHash;
}

std::vector<uint32_t> LoopbackWorld::GroundItemIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& ground : state_->groundItems) ids.push_back(ground.id);
    return ids;
}

bool AddAreaStat(WorldOptions& options, uint16_t id, int32_t value)
{
    const auto at = std::find_if(options.areaStats.begin(), options.areaStats.end(),
                                 [&](const auto& pair) { return pair.first >= id; });
    if (at != options.areaStats.end() && at->first == id) return false;
    options.areaStats.insert(at, {id, value});
    return true;
}

Script LoopbackWorld::MakeScript()
{
    State& state = *state_;
    Script script;
    script.push_back(InstanceScripts::AwaitLogin(
        state.login, {AreaMessage(state.areaHash, state.seed, 0, {},
                                  state.areaHash == state.options.areaHash ? state.options.areaStats : PeerStats{})}));
    ScriptStep arrival = InstanceScripts::AwaitTerrainHashes(state.login, state.Arrival());
    arrival.check = [&state, check = std::move(arrival.check)](PeerConnection& connection) {
        check(connection);
        state.Say("hashes " + std::to_string(state.login.tileHash) + " " + std::to_string(state.login.doodadHash));
    };
    script.push_back(std::move(arrival));
    ScriptStep serve;
    serve.check = [&state](PeerConnection& connection) {
        // A person may stand still as long as they like: the next request has no limit.
        for (;;) {
            const std::optional<uint8_t> id = connection.NextMessage(connection.WaitMs());
            if (!id) {
                state.Say("closed");
                return;
            }
            if (!state.Serve(connection, *id)) return;
        }
    };
    script.push_back(std::move(serve));
    return script;
}

}  // namespace TestPeers
