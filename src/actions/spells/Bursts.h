// Burst spells: every hostile object inside a circle around the aimed point or the
// caster takes the server's hit of the cast at once, or, for the ice nova, as its ring
// of frost reaches it. What the burst does not find is applied when the action ends.
#pragma once

#include "actions/spells/CheckedSpells.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Game {
class GameObject;
}

namespace Actions {

struct ActionRegistration;

// One burst: where its circle lies, how its radius grows with stat 216 (the area
// increase in percent) and how many objects its gathering takes.
struct BurstShape {
    bool aroundOwner;
    // The radius is (perPercent x s + perPercent x 100) / 100.
    uint32_t perPercent;
    // The division is unsigned (a negative increase wraps to a huge radius).
    bool unsignedDivision;
    size_t capacity;
};

inline constexpr BurstShape ColdSnapBurst{false, 15, false, 20};
inline constexpr BurstShape DischargeBurst{true, 30, false, 20};
inline constexpr BurstShape TotemEarthquakeBurst{true, 20, false, 20};
inline constexpr BurstShape IceNovaBurst{true, 30, false, 30};
// 0.092 x 355 x 0.8 and 0.092 x 200 x 0.8 as floats, truncated.
inline constexpr int32_t ShockNovaRadius = 26, ShockNovaRingSize = 14;
inline constexpr BurstShape ShockNovaBurst{true, ShockNovaRadius, true, 20};

int32_t BurstRadius(uint32_t perPercent, bool unsignedDivision, int32_t areaIncrease);

// Appends the rows of the burst spells that have a shared factory.
void AppendBurstRegistrations(std::vector<ActionRegistration>& rows);

class BurstSpell : public CheckedSpell {
public:
    BurstSpell(Game::Actor& actor, Skill* skill, uint16_t typeId, const BurstShape& shape);

    uint32_t GetRadius() const override;
    // Applies the hit of every object the burst gathers, in gathering order.
    void OnCast(const Game::AnimationEventBase& event) override;

protected:
    Utility::Point Centre() const;
    // Visits the hostile objects of the circle, at most the shape's capacity of them.
    template <class Visit> void Gather(Visit&& visit) const;
    const BurstShape* shape_;
};

class ColdSnap : public BurstSpell {
public:
    ColdSnap(Game::Actor& actor, Skill* skill);
    bool DoCanStart() override { return TargetPointStartCheck(); }
    uint32_t GetAnimation() const override { return 22; }
};

class ShockNova : public BurstSpell {
public:
    ShockNova(Game::Actor& actor, Skill* skill);
    // (s + 100) x novaRadius / 100, unsigned.
    uint32_t GetRadius() const override;
    uint32_t GetAnimation() const override { return 23; }

    int32_t novaRadius = ShockNovaRadius;
    // What is seen of the ring.
    int32_t ringSize = ShockNovaRingSize;
};

class TotemEarthquake : public BurstSpell {
public:
    TotemEarthquake(Game::Actor& actor, Skill* skill);
    // The totem neither turns nor walks: the cast animation starts at once.
    void DoBegin() override;
    uint32_t GetAnimation() const override { return 16; }
};

class IceNova : public BurstSpell {
public:
    struct Target {
        uint32_t objectId = 0;
        uint32_t squaredDistance = 0;
    };

    IceNova(Game::Actor& actor, Skill* skill);
    // Keeps the gathered objects, nearest first.
    void OnCast(const Game::AnimationEventBase& event) override;
    // The ring grows to the circle's edge in half a second, hitting what it passes.
    void Update(float elapsed) override;
    // The objects the ring has not reached take their hits now.
    void DoActionComplete() override;
    uint32_t GetAnimation() const override { return 22; }

    int32_t targetCount = 0;
    int32_t nextTarget = 0;
    float elapsed = 0.0f;
    std::array<Target, 30> targets{};
};

}  // namespace Actions
