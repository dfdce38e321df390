// The ObjectSpawner component.
#include "objects/components/ObjectSpawner.h"

#include "app/Log.h"
#include "app/MathHelpers.h"
#include "app/Random.h"
#include "objects/GameObjectRegister.h"
#include "objects/Positioned.h"
#include "objects/types/Vork.h"
#include "objects/World.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Game {

// Turns settings into a paced run of spawns. Creation resolves the listed paths to types, Start
// arms the run, and Tick counts the timer down and makes attempts while one is due. An attempt
// that comes to nothing through chance, an empty list or a refused placement still counts; a wait
// for space does not. The count also feeds the next gap, so it drives both the pacing and the end
// of the run.
std::unique_ptr<Component> ObjectSpawnerType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ObjectSpawner>(owner, *this);
}

bool ObjectSpawnerType::SetInt(const std::string& key, int32_t value)
{
    if (key == "spawn_total") spawnTotal = static_cast<uint32_t>(value);
    else if (key == "fail_percent") failPercent = value;
    else return false;
    return true;
}

bool ObjectSpawnerType::SetBool(const std::string& key, bool value)
{
    if (key == "types_must_exist") typesMustExist = value;
    else if (key == "random_rotation") randomRotation = value;
    else if (key == "force_placement") forcePlacement = value;
    else if (key == "wait_for_space") waitForSpace = value;
    else if (key == "unlimited_spawning") unlimitedSpawning = value;
    else return false;
    return true;
}

bool ObjectSpawnerType::SetFloat(const std::string& key, float value)
{
    // Sets both ends, so min_spawn_time or max_spawn_time has to come after it to have an effect.
    if (key == "spawn_time") minSpawnTime = maxSpawnTime = value;
    else if (key == "spawn_random_time") spawnRandomTime = value;
    else if (key == "spawn_radius") spawnRadius = value;
    else if (key == "max_spawn_time") maxSpawnTime = value;
    else if (key == "min_spawn_time") minSpawnTime = value;
    else return false;
    return true;
}

bool ObjectSpawnerType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "type_to_spawn") {
        // Each occurrence adds a path; one listed twice is twice as likely to be picked as one
        // listed once.
        typesToSpawn.push_back(value);
    } else if (key == "on_spawned") {
        ParseVorkScript(value, owner_, onSpawned);
    } else if (key == "time_function") {
        if (value == L"Linear") timeFunction = TimeFunction::Linear;
        else if (value == L"QuadraticU") timeFunction = TimeFunction::QuadraticU;
        else if (value == L"QuadraticN") timeFunction = TimeFunction::QuadraticN;
        else throw VORKParseError("No such time function type");
    } else {
        return false;
    }
    return true;
}

// With minimum 1, maximum 3 and total 4, Linear gives 2 after two attempts. QuadraticU starts from
// 3 at no attempts, reaches 1 at the half and rises again; QuadraticN is its mirror, from 1 up to
// 3 at the half.
float ObjectSpawnerType::NextGap(int32_t attempts) const
{
    using Wide = long double;
    const Wide low = minSpawnTime;
    const Wide high = maxSpawnTime;
    // Every shape divides by the total; an empty run stays at the minimum.
    if (spawnTotal == 0) return minSpawnTime;
    const Wide n = static_cast<Wide>(spawnTotal);
    const Wide i = attempts;
    const Wide h = n * 0.5L;
    switch (timeFunction) {
        case TimeFunction::Linear: return static_cast<float>(low + (high - low) * i / n);
        case TimeFunction::QuadraticU: return static_cast<float>(low + (i - h) * (i - h) * ((high - low) / (h * h)));
        case TimeFunction::QuadraticN: return static_cast<float>(high - (i - h) * (i - h) * ((high - low) / (h * h)));
    }
    return minSpawnTime;
}

namespace {

// A fraction in [0, 1) from one draw.
float RandomFraction() { return static_cast<float>(Utility::RandomBelow(256)) / 256.0f; }


// A coordinate moved by a truncated float offset; a radius from content may be huge.
int32_t Offset(int32_t at, float by)
{
    // Summed in 64 bits and then clamped, so 2147483600 moved by 100 stops at 2147483647 instead
    // of overflowing.
    const int64_t moved = int64_t{at} + Utility::CheckedFloatToInt<int32_t>(by);
    return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

}  // namespace

// The first attempt waits only for a random part of spawnRandomTime; NextGap applies from the
// second on.
ObjectSpawner::ObjectSpawner(ObjectInstance& owner, ObjectSpawnerType& type)
    : WorldComponent(owner), type_(&type), timer_(type.spawnRandomTime * RandomFraction())
{
}

void ObjectSpawner::OnCreated() { ResolveTypes(); }

void ObjectSpawner::ResolveTypes()
{
    GameObjectRegisterHandle reg = GetGameObjectRegister();
    for (const std::wstring& path : type_->typesToSpawn) {
        const std::wstring expanded = ExpandObjectPath(path, Object());
        // A path without a type is left out and the rest can still spawn; typesMustExist only adds
        // the log message.
        GameObjectTypeHandle found = reg->FindByHash(ObjectTypeKey(expanded));
        if (found) {
            candidates_.push_back({std::move(found), 1});
            totalWeight_ += 1;
        } else if (type_->typesMustExist) {
            Utility::LogMessage(L"Object type not found for spawner: " + expanded, 0x3223, Utility::LogLevel::Crit);
        }
    }
}

void ObjectSpawner::Start()
{
    if (static_cast<uint32_t>(attempts_) < type_->spawnTotal || type_->unlimitedSpawning) active_ = true;
}

bool ObjectSpawner::Attempt()
{
    if (candidates_.empty()) return true;
    // The draw runs from 0 to 99, so 0 percent never fails and 100 always does.
    if (Utility::RandomBelow(100) < static_cast<uint32_t>(type_->failPercent)) return true;
    uint32_t w = Utility::RandomBelow(totalWeight_);
    const Candidate* picked = &candidates_.back();
    // Each weight covers a span of the draw: with three candidates of weight 1, a draw of 1 passes
    // the first, drops to 0 and picks the second.
    for (const Candidate& candidate : candidates_) {
        if (w < candidate.weight) {
            picked = &candidate;
            break;
        }
        w -= candidate.weight;
    }
    const auto& place = static_cast<const Positioned&>(Object().GetPositioned());
    const float rotation = type_->randomRotation ? RandomFraction() * TwoPi : place.Rotation();
    Utility::Point position = place.Position();
    if (type_->spawnRadius != 0.0f) {
        const float distance = type_->spawnRadius * RandomFraction();
        const float angle = RandomFraction() * 2.0f * 3.1415927f;
        position.x = Offset(position.x, std::cos(angle) * distance);
        position.y = Offset(position.y, std::sin(angle) * distance);
    }
    if (type_->waitForSpace) {
        const int32_t size = picked->type->GameType().Positioned().SizeLessOne() + 1;
        const Terrain::TileMap* map = Object().GetWorld().GetTileMap();
        if (map == nullptr || IsSpotBlocked(*map, size, false, position)) {
            // Pushes the next try back by 1, less what is already overdue: -0.2 becomes 0.8. That
            // try draws type, rotation and position anew.
            timer_ += 1.0f;
            return false;
        }
    }
    GameObject* made = SpawnAt(picked->type, position, rotation);
    if (made) {
        // Linked to the spawner before the script runs, so the association is already in place for
        // it.
        made->SetAssociation(ParentKey(), Object());
        RunVorkScriptWithTriggerer(type_->onSpawned, Object(), *made);
    }
    return true;
}

void ObjectSpawner::Tick(float elapsed)
{
    if (!active_) return;
    timer_ -= elapsed;
    if (timer_ > 0.0f) return;
    do {
        if (!Attempt()) return;
        // Unlimited spawning counts on past any bound.
        attempts_ = static_cast<int32_t>(static_cast<uint32_t>(attempts_) + 1u);
        if (static_cast<uint32_t>(attempts_) >= type_->spawnTotal) {
            active_ = false;
            return;
        }
        timer_ += type_->NextGap(attempts_) + type_->spawnRandomTime * RandomFraction();
    } while (timer_ <= 0.0f);
}

GameObject* ObjectSpawner::SpawnAt(const GameObjectTypeHandle& type, Utility::Point position, float rotation)
{
    GameObject& made = GameObject::CreateLocal(Object().GetWorld(), type);
    auto& place = static_cast<Positioned&>(made.GetPositioned());
    while (rotation >= TwoPi) rotation -= TwoPi;
    place.SetRotation(rotation);
    const Utility::PointF drawn{(static_cast<float>(position.x) + 0.5f) * 10.869565f,
                                (static_cast<float>(position.y) + 0.5f) * 10.869565f};
    if (place.SetPosition(position, 2, drawn)) return &made;
    if (type_->forcePlacement) {
        place.PlaceAt(position, drawn);
        return &made;
    }
    // The object was created before its place was tested, so a refusal has to take it out again.
    made.RequestRemoval();
    return nullptr;
}

}  // namespace Game
