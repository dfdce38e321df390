// The Targetable component of world objects: whether the mouse may pick the object, and
// the outline it gets while hovered: grey for neutral objects, green for the player's
// own faction, red fading with life for enemies.
#pragma once

#include "objects/Chest.h"
#include "objects/Life.h"
#include "objects/types/ObjectType.h"
#include "objects/vork/TargetableSwitches.h"

#include <memory>
#include <string>
#include <vector>

namespace Game {

// The enemy outline's alpha: life percent / 90 + 0.1, the percent 100 above the
// maximum and 0 for a maximum of 0.
float HighlightAlpha(int32_t current, int32_t maximum);

class TargetableType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Targetable";

    explicit TargetableType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "attackable", "targetable" and "no_highlight".
    bool SetBool(const std::string& key, bool value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    bool attackable = false;
    bool targetable = true;
    bool noHighlight = false;
    int32_t positionedIndex = -1;
    int32_t renderIndex = -1;

private:
    ObjectType* owner_;
};

class Targetable : public WorldComponent, private LifeListener, private ChestListener {
public:
    Targetable(ObjectInstance& owner, TargetableType& type);
    ~Targetable() override;

    // Hands the outline colour for the hovered object to its Render; nothing while the
    // highlight is off or the object is not hovered.
    void UpdateHighlightColour();

    bool targetable;
    bool highlight;
    bool hovered = false;
    bool sameFaction = false;

    TargetableType& Type() const { return *type_; }

private:
    void OnPoolsChanged(Life& life) override;
    void OnOpened() override;

    TargetableType* type_;
    Life* life_ = nullptr;
    Chest* chest_ = nullptr;
};

// The object's Targetable component, or null.
Targetable* GetTargetableComponent(const ObjectInstance& object);

// What object scripts switch: the targetable or the highlight switch of a Targetable
// component; another component is left alone.
void ApplyTargetableSwitch(Component& targetable, TargetableSwitch which, bool on);

}  // namespace Game
