// The loopback instance server as a small world that answers: after the login and the
// area it creates the player's character of the sample class (with the content's first
// skill on the skills bar's first key), monsters and ground items
// of the sample content at walkable points, and then serves the client's requests in
// whatever order they come until the client leaves: keep-alives, movement and skills
// (monsters hit lose life and die, dropping the Double Strike gem; monsters strike back
// and can kill the character, who respawns in a new instance), picking up, placing,
// dropping and using items (a kill gives the flasks a charge back), socketing gems into
// the blade's red socket and out, passive skill allocations and refunds against the
// content's tree, chat, the stash and leaving; the character is of its listed level, its
// attributes its class's. A request it does not model is read to its end and refused with
// a system line in the chat, never by ending the session. It runs as the steps of a
// LoopbackPeer script, so the login and cipher steps are the scripted server's own.
#pragma once

#include "LoopbackInstanceServer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace TestPeers {

// The object type files of the sample content the world reads, in search order.
using ContentFolders = std::vector<std::filesystem::path>;

// The networked components of an object type ("PATH.ot", UTF-16 with a byte-order mark,
// under one of the folders), in the client's reading order: its parents' first (each
// component once, where it first appears), then its own. A path without a file is a
// virtual type of `virtualParent` when one is given. Raises PeerFailure when a file is
// missing or malformed.
std::vector<std::string> NetworkedComponents(const ContentFolders& content, const std::u16string& path,
                                             const std::u16string& virtualParent = u"");

// The walk layer of a generated area as the terrain tool dumps it ("walk" rows of '0'
// and '1', one character per world unit).
class WalkMap {
public:
    // Raises PeerFailure when the file cannot be read or holds no walk rows.
    static WalkMap Read(const std::filesystem::path& dump);
    bool Walkable(int32_t x, int32_t y) const;
    // A walkable point whose whole square of `margin` units around it is walkable,
    // nearest to `near` (rings of growing distance); none when the map has none.
    std::optional<std::pair<int32_t, int32_t>> FreePointNear(int32_t x, int32_t y, int32_t margin) const;

private:
    std::vector<std::string> rows_;
};

// The monster varieties of the content ("Data/MonsterVarieties.dat"): each row's index,
// its id (the object type the client derives a leveled monster from) and its base object
// type; none when no folder holds the table. Raises PeerFailure for a malformed table.
struct MonsterVariety {
    uint16_t row = 0;
    std::u16string id;
    std::u16string baseType;
};
std::vector<MonsterVariety> ReadMonsterVarieties(const ContentFolders& content);
// Whether the content has skill level rows ("Data/GrantedEffectsPerLevel.dat"). Raises
// PeerFailure for a malformed table.
bool HasSkillLevels(const ContentFolders& content);
// The row of the content's GrantedEffectsPerLevel.dat that holds level 1 of the granted
// effect of that Id (GrantedEffects.dat); none when the content has no such level.
std::optional<uint16_t> FirstLevelRowOf(const ContentFolders& content, std::u16string_view effect);

// The character experience at which a level starts ("Data/ExperienceLevels.dat"); 0 for
// level 1, for a level the table lacks or without the table. Raises PeerFailure for a
// malformed table.
uint32_t ExperienceAtLevel(const ContentFolders& content, uint32_t level);

// The experience at which each level of a gem's base type starts, from level 1 on
// ("Data/ItemExperiencePerLevel.dat" rows of its "Data/BaseItemTypes.dat" row); empty when
// the content has none (the gem does not level). Raises PeerFailure for malformed tables.
std::vector<uint32_t> GemThresholds(const ContentFolders& content, const std::u16string& gemPath);

// The passive skill tree as the server checks allocations against it: the graph's links
// ("Metadata/PassiveSkillGraph.psg", both ways), the nodes the root links to and each
// class's start nodes ("Data/PassiveSkills.dat" rows naming "Data/Characters.dat" rows).
// Empty without the files; raises PeerFailure for malformed ones.
struct PassiveTree {
    std::map<uint16_t, std::vector<uint16_t>> links;
    std::vector<uint16_t> rootLinks;
    std::map<uint16_t, std::vector<int32_t>> startsClasses;   // node -> the class indexes it starts
    bool Has(uint16_t node) const { return links.count(node) != 0; }
    bool IsStart(uint16_t node) const { return startsClasses.count(node) != 0; }
    bool IsStartOf(uint16_t node, int32_t characterClass) const;
    // Whether the node may be allocated beside `allocated` by that class: it is no start
    // node and neighbours the root, the class's start node or an allocated node.
    bool CanAllocate(uint16_t node, const std::vector<uint16_t>& allocated, int32_t characterClass) const;
    // Whether every allocated node but `node` stays reached from the root and the class's
    // start node without it.
    bool CanRefund(uint16_t node, const std::vector<uint16_t>& allocated, int32_t characterClass) const;
};
PassiveTree ReadPassiveTree(const ContentFolders& content);

struct WorldOptions {
    // What the login must carry and the cipher's key block.
    std::u16string name = u"Hero";
    uint32_t ticket = 1;
    std::array<uint8_t, 64> keyBlock{};
    uint32_t areaHash = kSampleDungeonHash;
    uint32_t seed = 0;
    // The Characters row's class index of the player's character (1 to 6 the sample
    // classes, 0 the class-less row).
    uint8_t characterClass = 1;
    uint32_t monsters = 2;
    uint32_t items = 2;
    ContentFolders content;
    // The area's walk layer (the terrain tool's dump); none: everything stands around
    // the start point.
    std::optional<WalkMap> walk;
    int32_t startX = 230;
    int32_t startY = 230;
    // The character's level (its experience the level's start) and the respec points it
    // has for refunding passive skills; its attributes are its class's
    // (SampleWorld::ClassAttributes).
    uint32_t level = 1;
    uint32_t respecPoints = 5;
    // Life taken from a monster by each hit.
    int32_t hit = 40;
    // Monsters strike back: each living monster the player has hit, or stands within
    // `reach` units of, plays its blow (its "Melee") at the player and takes `strike`
    // life from it once every `strikeEvery` keep-alives the client sends (0: never). The
    // blow that takes the last life kills the character (the client shows its death
    // screen); its respawn request brings it back with full life where it arrived, in a
    // new instance of the area the client is transferred to. A walk that ends out of a
    // monster's reach ends the fight with it.
    int32_t strike = 10;
    uint32_t strikeEvery = 4;
    int32_t reach = 30;
    // A monster in the fight that the player stands out of reach of spits at it (its
    // innate "RootSpiderSpit") rather than striking.
    bool spit = false;
    // The area's stats, sent with the area (1042 not 0: the client lays it out as a
    // labyrinth; 1041: its size increase in percent).
    PeerStats areaStats;
    // The areas the waypoints lead to besides the start area, which has one too: each
    // with the seed of the instance that travel there makes and its walk layer (none:
    // everything stands around the start point). Each area is kept as the character left
    // it; the world's waypoints are all activated.
    struct WaypointArea {
        uint32_t areaHash = 0;
        uint32_t seed = 0;
        std::optional<WalkMap> walk;
    };
    std::vector<WaypointArea> waypoints;
    // The start area has the vendor: her menu, her speech, her shop and her sale.
    bool vendor = true;
};

// What a vendor asks for an item, in Scrolls of Wisdom: its base type's normal cost
// ("Data/BaseItemTypes.dat"); 0 when it has none. Raises PeerFailure for a malformed table.
uint32_t VendorPrice(const ContentFolders& content, const std::u16string& itemPath);

// The bit of each waypoint area in the waypoint set the client reads ("Data/WorldAreas.dat":
// the rows with a waypoint, counted in table order), by area hash; empty without the
// table. Raises PeerFailure for a malformed table.
std::map<uint32_t, uint32_t> WaypointBits(const ContentFolders& content);

// Adds a stat to the area's stats, kept in ascending ids as the client reads them; false
// (and nothing added) for an id already there.
bool AddAreaStat(WorldOptions& options, uint16_t id, int32_t value);

// One line of what the world heard and did, for the person or test watching (keep-alives are
// answered without one): "hashes TILE DOODAD", "struck MONSTER LIFE" (a monster hit the
// player, who has LIFE left), "player dies", "respawn PORT" (the new instance's port), "move
// X Y TYPE SEQ" (a walk), "skill-at X Y TYPE SEQ" (another skill used at a point), "skill
// TARGET TYPE SEQ", "hit ID LIFE", "dies ID", "loot MONSTER GROUND NAME" (what a dead
// monster dropped), "pickup GROUND ITEM NAME", "socket INV ITEM SOCKET", "unsocket INV ITEM
// SOCKET", "pick INV ITEM", "place INV X Y", "drop ITEM GROUND" (or "drop none"), "use INV
// ITEM", "chat N TEXT", "stash TAB", "allocate NODE", "refund NODE", "refuse allocate NODE",
// "refuse refund NODE", "touch ID" (the character touched the waypoint: the world panel opens
// for travel), "travel AREA PORT" (the new instance's port), "refuse travel AREA", "talk NPC",
// "choose TALK" ("refuse talk TALK"), "end-talk", "buy OFFERED INV X Y" then "bought ITEM
// NAME PRICE" or "refuse buy OFFERED", "offer INV ITEM" ("refuse offer ITEM"), "withdraw
// ITEM", "sold COUNT PAID", "sale cancelled" ("refuse sell", "refuse cancel"), "refuse ID",
// "leave B", "closed".
using WorldLog = std::function<void(const std::string&)>;

class LoopbackWorld {
public:
    // Raises PeerFailure when the sample content lacks a type the world announces.
    explicit LoopbackWorld(WorldOptions options, WorldLog log = {});
    ~LoopbackWorld();
    LoopbackWorld(const LoopbackWorld&) = delete;
    LoopbackWorld& operator=(const LoopbackWorld&) = delete;

    // The steps: the login with the area (10), the arrival after the terrain hashes (40)
    // and the serving of requests until the client leaves or closes. The world must
    // outlive the peer that runs them.
    Script MakeScript();

    // What the world sends once the terrain hashes came: the leveled monster types (11),
    // the objects (240), the local player (12), the waypoint state (30), the skills bar's
    // record (33) when the player has a skill, the inventories (82) and the area banner
    // (111, 112).
    std::vector<Bytes> Arrival() const;

    // The object ids the world gave, for tests; a monster's drop is a ground item made when
// it died.
    uint32_t PlayerId() const;
    std::vector<uint32_t> MonsterIds() const;
    std::vector<uint32_t> GroundItemIds() const;
    // The waypoint of the area the character is in, and that area's hash.
    uint32_t WaypointId() const;
    // The vendor's object id; 0 where she does not stand.
    uint32_t VendorId() const;
    uint32_t AreaHash() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The paths of the sample content the world uses.
namespace SampleWorld {
// The Characters rows' object types by class index, and their virtual parent.
const std::u16string& ClassType(uint8_t characterClass);
inline constexpr char16_t kCharacterParent[] = u"Metadata/Characters/Character";
// The critter that stands for a monster when the content has no monster variety: it is
// announced by its own path and must be in the object register.
inline constexpr char16_t kMonsterType[] = u"Metadata/Critters/Sample/Beetle";
// The skill the player's character starts with when the content has skill level rows:
// this skill id on the content's first level row (the first skill at level 1), on the
// skills bar's first key.
inline constexpr uint16_t kStartingSkill = 1;
// The skill that shoots, given beside it when the content has its level rows: this
// skill id on the first level of the "Fireball" effect, on the skills bar's second key.
inline constexpr uint16_t kShootingSkill = 2;
inline constexpr char16_t kShootingEffect[] = u"Fireball";
// The level of the world's monsters (the derived type "ID@1").
inline constexpr uint8_t kMonsterLevel = 1;
inline constexpr char16_t kGroundItemType[] = u"Metadata/Sample/GroundItem";
// What stands for each area's waypoint.
inline constexpr char16_t kWaypointType[] = u"Metadata/MiscellaneousObjects/Waypoint";
// The vendor of the start area (an NPCs row of the content, a type of the NPC parent)
// and the currency she trades in.
inline constexpr char16_t kVendorType[] = u"Metadata/NPC/Sample/Aria";
inline constexpr char16_t kNpcParent[] = u"Metadata/NPC/NPC";
inline constexpr char16_t kCurrencyType[] = u"Metadata/Items/Currency/ScrollOfWisdom";
// A base item: its path (the item type's key is the path's hash), its size in cells, the
// low 16 bits of its visual identity's key and the red sockets (one linked group) the
// world gives it when its type has sockets.
struct BaseItem {
    std::u16string path;
    std::string name;
    uint8_t width;
    uint8_t height;
    uint16_t identity;
    uint8_t sockets = 0;
};
const std::vector<BaseItem>& BaseItems();
// A class's strength, dexterity and intelligence at the start: 14 each, the class's own
// attributes raised (18 for one, 9 each for two; 6 each for the class-less row), enough
// for the starting items' needs.
std::array<int32_t, 3> ClassAttributes(uint8_t characterClass);
}  // namespace SampleWorld

}  // namespace TestPeers
