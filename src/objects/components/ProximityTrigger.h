// ProximityTrigger: a circle around an object in which the arrival of an enemy actor or
// of a player whose quest flags match fires the "on_triggered" script. The client
// checks it every frame on its own; it has no network state.
#pragma once

#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

#include <cstdint>
#include <vector>

namespace Game {

class GameObject;

class ProximityTriggerListener {
public:
    virtual ~ProximityTriggerListener() = default;
    virtual void OnTriggered(GameObject& triggerer) = 0;
};

class ProximityTriggerType : public ComponentType {
public:
    static constexpr char ComponentName[] = "ProximityTrigger";
    enum Condition : uint32_t { Enemies = 1, Players = 2 };

    explicit ProximityTriggerType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;
    bool SetInt(const std::string& key, int32_t value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;

    uint32_t condition = 0;
    int32_t radius = 0;
    bool multiTrigger = false;
    std::vector<uint32_t> requiredQuestFlags;
    std::vector<uint32_t> alternateQuestFlags;
    std::vector<uint32_t> disableQuestFlags;
    VorkScript onTriggered;

private:
    ObjectType* owner_;
};

class ProximityTrigger : public WorldComponent {
public:
    ProximityTrigger(ObjectInstance& owner, ProximityTriggerType& type)
        : WorldComponent(owner), condition(type.condition), currentRadius(type.radius), type_(&type)
    {
    }

    // Fires at most once per tick, for the first suitable object the tile map visits.
    void Tick(float elapsed) override;

    ProximityTriggerType& Type() const { return *type_; }

    uint32_t condition;
    // World units; 0 disables the trigger.
    int32_t currentRadius;
    // Told before the script runs; not owned.
    std::vector<ProximityTriggerListener*> triggerListeners;

private:
    bool Suits(GameObject& self, GameObject& candidate) const;

    ProximityTriggerType* type_;
};

}  // namespace Game
