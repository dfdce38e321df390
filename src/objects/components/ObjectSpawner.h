// ObjectSpawner: once a script starts it, makes up to a set number of client objects
// over time, each of a type picked at random from a list, placed within a radius of
// the spawner, with a script run for each. The spacing of the spawns follows one of
// three time functions over the run.
#pragma once

#include "app/MathHelpers.h"
#include "objects/GameObject.h"
#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

class ObjectSpawnerType : public ComponentType {
public:
    static constexpr char ComponentName[] = "ObjectSpawner";

    enum class TimeFunction { Linear, QuadraticU, QuadraticN };

    explicit ObjectSpawnerType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;
    bool SetFloat(const std::string& key, float value) override;
    // "time_function" other than "Linear", "QuadraticU" or "QuadraticN" raises
    // VORKParseError "No such time function type".
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "type_to_spawn"; }
    bool SetInt(const std::string& key, int32_t value) override;

    // The gap after `attempts` attempts of the run. A spawn total of 0 gives the
    // minimum (the shapes would divide by it).
    float NextGap(int32_t attempts) const;

    VorkScript onSpawned;
    std::vector<std::wstring> typesToSpawn;
    uint32_t spawnTotal = 1;
    bool unlimitedSpawning = false;
    float spawnRandomTime = 0.0f;
    float spawnRadius = 0.0f;
    float minSpawnTime = 0.0f;
    float maxSpawnTime = 0.0f;
    int32_t failPercent = 0;
    TimeFunction timeFunction = TimeFunction::Linear;
    bool typesMustExist = false;
    bool randomRotation = false;
    bool forcePlacement = true;
    bool waitForSpace = false;

private:
    ObjectType* owner_;
};

class ObjectSpawner : public WorldComponent {
public:
    ObjectSpawner(ObjectInstance& owner, ObjectSpawnerType& type);

    // Resolves the types to spawn.
    void OnCreated() override;
    void Tick(float elapsed) override;

    // The start that "StartSpawner" makes: active when attempts remain or spawning is
    // unlimited.
    void Start();
    // Makes an object of the type at the position; null when its placement is refused
    // and placement is not forced (the object is removed again).
    GameObject* SpawnAt(const GameObjectTypeHandle& type, Utility::Point position, float rotation);

    bool Active() const { return active_; }
    float Timer() const { return timer_; }
    int32_t Attempts() const { return attempts_; }
    size_t CandidateCount() const { return candidates_.size(); }
    ObjectSpawnerType& Type() const { return *type_; }

private:
    struct Candidate {
        GameObjectTypeHandle type;
        uint32_t weight;
    };

    GameObject& Object() const { return static_cast<GameObject&>(Owner()); }
    void ResolveTypes();
    // One attempt; false when it waits for space (the attempt does not count).
    bool Attempt();

    ObjectSpawnerType* type_;
    bool active_ = false;
    float timer_;
    int32_t attempts_ = 0;
    std::vector<Candidate> candidates_;
    uint32_t totalWeight_ = 0;
};

}  // namespace Game
