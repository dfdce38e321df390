// Monsters: an object type made a monster of one variety at one level. The variety row
// configures the type's other components; loading the type's "@level" path picks the
// level's version of each skill and writes the base stats of that level.
#pragma once

#include "data/MonsterVarieties.h"
#include "objects/types/ObjectType.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Game {

// The level in the text after the last "@" of a monster type path. No "@":
// Resource::Exception "Attempting to create a monster type without a level"; text that
// is not a number: std::invalid_argument; beyond 32 bits: std::out_of_range; a level
// outside 1 to 100: Resource::Exception "Unable to spawn monster at level " + level.
// Errors are named by the path.
uint32_t MonsterLevelFromPath(const std::wstring& path);

// The weapon class (stats 3 and 4) of a monster whose main hand is empty: by the item
// class of its unarmed type; 14 ("Unarmed") for classes that are not weapons.
uint32_t UnarmedWeaponClass(uint32_t itemClass);

// (1 + improvement percent / 100) to the power of the level, x 100, truncated: the
// factor by which damage-like stats grow per level.
uint32_t MonsterLevelFactor(int32_t improvementPercent, uint32_t level);

// Everything the base stats of a monster are computed from.
struct MonsterStatInputs {
    uint32_t level = 1;
    // The variety.
    int32_t stat329 = 0, stat331 = 0, stat333 = 0, stat124Percent = 0;
    // Its monster type.
    int32_t stat145Base = 0, stat147Base = 0, stat149Base = 0, stat151Base = 0, value20 = 0;
    bool useAlternateBase = false;
    int32_t stat120Percent = 0, stat134Percent = 0;
    // The level's default monster stats.
    int32_t stat124Base = 0, stat124BaseAlternate = 0, typeStatPercent = 0;
    // Game constants.
    int32_t energyShieldRatioOfLife = 0, monsterLevelImprovement = 0;
    uint32_t mainHandUnarmedType = 37;
};

// The base stats in the order they are written, as (stat id, value). The arithmetic is
// 32-bit unsigned, divisions truncating, as the content's numbers are made for.
std::vector<std::pair<uint32_t, uint32_t>> MonsterBaseStats(const MonsterStatInputs& in);

class MonsterComponentType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Monster";

    explicit MonsterComponentType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void OnLoaded(const std::wstring& path) override;

    ObjectType& Owner() const { return *owner_; }

    Data::RowRef<Data::MonsterVarieties_Row> variety;
    uint32_t level = 0;

private:
    ObjectType* owner_;
};

// The variety's values pushed into the monster type's Positioned, Pathfinding, Actor and
// Animated component types. Returns false (nothing done) for a null row.
bool ApplyMonsterVariety(MonsterComponentType& type, const Data::RowRef<Data::MonsterVarieties_Row>& variety);

// A monster object's component: it does nothing at run time and has no network state.
class Monster : public NetworkedComponent {
public:
    Monster(ObjectInstance& owner, MonsterComponentType& type) : NetworkedComponent(owner), type_(&type) {}
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}
    MonsterComponentType& Type() const { return *type_; }

private:
    MonsterComponentType* type_;
};

}  // namespace Game
