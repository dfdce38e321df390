// A scripted world for actor tests: a body that records what the actor does to its
// object, stances with fixed clip lists, actions that journal their calls, and an
// action table that makes them.
#pragma once

#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/World.h"
#include "TestComponents.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TestActors {

using TestObjects::Journal;

// An actor type whose objects carry no component of their own.
struct PlainActorType : Game::ActorType {
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

// A stance's position in the vector is its number, so a test fixes the numbers by the order in
// which it fills stances. Clips and MovementSpeed use at, which throws std::out_of_range for a
// number past the end.
class FixedStances : public Game::ActorStances {
public:
    struct Stance {
        std::wstring name;
        std::map<uint32_t, std::vector<int32_t>> clips;
        float movementSpeed = 0.0f;
    };
    std::vector<Stance> stances;

    uint32_t StanceCount() const override { return static_cast<uint32_t>(stances.size()); }
    // The first stance with the name wins when two share it. An unknown name gives StanceCount(),
    // one past the last valid number: with three stances the result is 3, and passing that on to
    // Clips would throw.
    uint32_t FindStance(std::wstring_view name) const override
    {
        for (size_t i = 0; i < stances.size(); ++i)
            if (stances[i].name == name) return static_cast<uint32_t>(i);
        return StanceCount();
    }
    const std::vector<int32_t>& Clips(uint32_t stance, uint32_t kind) const override
    {
        // Clips returns a reference, so the empty answer must be an object that outlives the call.
        static const std::vector<int32_t> none;
        const auto found = stances.at(stance).clips.find(kind);
        return found == stances.at(stance).clips.end() ? none : found->second;
    }
    float MovementSpeed(uint32_t stance) const override { return stances.at(stance).movementSpeed; }
};

// How the scripted path finder answers a request.
enum class PathAnswer { Arrive, Fail, Walk, Refuse };

// One PlayClip call. The clip comes first here although PlayClip takes it last. Comparing two
// plays matches the speeds exactly, without a tolerance.
struct Play {
    int32_t clip;
    float speed;
    bool blend;
    friend bool operator==(const Play&, const Play&) = default;
};

// Fields serve both directions: a test sets the ones the actor asks about, such as life and stats,
// and reads the ones the calls fill in, such as plays and pathGoals. Nothing moves by itself:
// clipTime and position keep their values until a setter or the test changes them.
class ScriptedBody : public Game::ActorBody {
public:
    // Not owned. It must point at the actor before a path is requested with Arrive, Fail or Walk,
    // because RequestPath calls straight through it; Refuse does not touch it.
    Game::Actor* actor = nullptr;
    uint32_t objectId = 1;
    bool pendingRemoval = false;
    std::map<uint32_t, Game::GameObject*> objects;
    // PositionOf looks objects up by address with at, so an object without an entry makes it
    // throw.
    std::map<const Game::GameObject*, Utility::Point> positions;
    std::map<int32_t, float> clipLengths;
    std::vector<Play> plays;
    int32_t currentClip = -1;
    float clipTime = 0.0f;
    float rate = 1.0f;
    float speed = 1.0f;
    bool clipHasRemoveEvent = false;
    int32_t life = 100;
    int32_t mana = 50;
    int32_t ownSizeLessOne = 0;
    bool isPlayer = false;
    const Game::AnimationInfo* clipInfo = nullptr;
    int32_t forgotten = 0;
    std::map<uint32_t, int32_t> stats;
    std::vector<std::string> buffs;
    Utility::Point position{100, 100};
    float rotation = 0.0f;
    float scale = 1.0f;
    float typeScale = 1.0f;
    bool blocking = true;
    // Push appends here and to pushSpeeds together, so the same index in both describes one push.
    std::vector<Utility::Point> pushes;
    std::vector<float> pushSpeeds;
    PathAnswer pathAnswer = PathAnswer::Arrive;
    std::vector<Utility::Point> pathGoals;
    int32_t stops = 0;
    float pathSpeed = 46.0f;
    int32_t heldMain = -1;
    int32_t heldOff = -1;
    bool inTown = false;
    bool actionsBlocked = false;
    std::vector<uint16_t> refused;
    std::function<void(uint16_t)> onRefused;

    uint32_t ObjectId() const override { return objectId; }
    bool PendingRemoval() const override { return pendingRemoval; }
    Game::GameObject* FindObject(uint32_t id) const override
    {
        const auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    bool IsPendingRemoval(const Game::GameObject& object) const override { return object.PendingRemoval(); }
    Utility::Point PositionOf(const Game::GameObject& object) const override { return positions.at(&object); }
    int32_t SizeLessOneOf(const Game::GameObject&) const override { return 2; }
    int32_t OwnSizeLessOne() const override { return ownSizeLessOne; }
    bool IsPlayer() const override { return isPlayer; }
    const Game::AnimationInfo* CurrentClipInfo() const override { return clipInfo; }
    void ForgetCurrentClip() override { ++forgotten; }

    bool HasController() const override { return true; }
    int32_t CurrentClip() const override { return currentClip; }
    float ClipLength(int32_t clip) const override
    {
        const auto found = clipLengths.find(clip);
        return found == clipLengths.end() ? 1.0f : found->second;
    }
    // Records the call, then makes the clip current at time 0 with the given speed. The rate stays
    // as it was, and a later ChangeSpeed alters speed without adding to plays.
    void PlayClip(float s, bool blend, int32_t clip) override
    {
        plays.push_back({clip, s, blend});
        currentClip = clip;
        speed = s;
        clipTime = 0.0f;
    }
    void SetClipTime(float time) override { clipTime = time; }
    float Rate() const override { return rate; }
    void SetRate(float r) override { rate = r; }
    float Speed() const override { return speed; }
    void ChangeSpeed(float s) override { speed = s; }
    bool CurrentClipHasEvent(uint16_t) const override { return clipHasRemoveEvent; }

    int32_t CurrentLife() const override { return life; }
    int32_t PoolCurrent(bool lifePool) const override { return lifePool ? life : mana; }
    // The conditional picks the field itself, so the sum lands in life or mana. There is no
    // clamping: life 100 with an amount of -150 becomes -50.
    void AddToPool(bool lifePool, int32_t amount) override { (lifePool ? life : mana) += amount; }
    bool HasBuff(std::string_view name) const override
    {
        for (const auto& b : buffs)
            if (b == name) return true;
        return false;
    }
    int32_t Stat(uint32_t id) const override
    {
        const auto found = stats.find(id);
        return found == stats.end() ? 0 : found->second;
    }
    const Stats::StatLookup* StatsLookup() const override { return nullptr; }

    Utility::Point Position() const override { return position; }
    float Rotation() const override { return rotation; }
    void SetRotation(float r) override { rotation = r; }
    float Scale() const override { return scale; }
    void SetScale(float s) override { scale = s; }
    float TypeScale() const override { return typeScale; }
    bool Blocking() const override { return blocking; }
    void ClearBlocking() override { blocking = false; }
    // Sets true whatever the value was before ClearBlocking, so a body that began as non-blocking
    // is blocking after a clear and restore.
    void RestoreBlocking() override { blocking = true; }
    void Push(Utility::Point destination, float pushSpeed) override
    {
        pushes.push_back(destination);
        pushSpeeds.push_back(pushSpeed);
    }

    // The answer reaches the actor before this function returns, so OnArrived, OnPathFailed or
    // OnPathStarted runs nested inside the code that asked for the path. The goal is recorded
    // first and so appears in pathGoals for a refused request too. Arrive does not move position
    // to the goal.
    bool RequestPath(Utility::Point goal, const Game::GameObject*, int32_t, int32_t, uint32_t, uint32_t) override
    {
        pathGoals.push_back(goal);
        switch (pathAnswer) {
        case PathAnswer::Arrive: actor->OnArrived(); return true;
        case PathAnswer::Fail: actor->OnPathFailed(); return true;
        case PathAnswer::Walk: actor->OnPathStarted(); return true;
        case PathAnswer::Refuse: return false;
        }
        return false;
    }
    void StopPath() override { ++stops; }
    void UpdatePathSpeed() override {}
    float PathSpeed() const override { return pathSpeed; }

    int32_t HeldItemClass(uint32_t hand) const override { return hand == 0 ? heldMain : heldOff; }
    bool InTown() const override { return inTown; }
    // The area runs from 0 up to but not including 230 on both axes: (0, 229) is inside, (230, 0)
    // is not.
    bool InArea(Utility::Point p) const override { return p.x >= 0 && p.y >= 0 && p.x < 230 && p.y < 230; }
    bool ActionsBlocked() const override { return actionsBlocked; }
    // The sequence is stored before the hook runs, so a hook that reads refused already finds it
    // there. The result is true whatever the hook did.
    bool ReportRefusedAction(uint16_t sequence) override
    {
        refused.push_back(sequence);
        if (onRefused) onRefused(sequence);
        return true;
    }
};

// An action that journals "name:Call" and does what its hooks say.
class ScriptedAction : public Actions::Action {
public:
    explicit ScriptedAction(std::string name_) : name(std::move(name_)) { Note("Create"); }
    ~ScriptedAction() override { Note("Destroy"); }

    // The journal entry comes before the hook, so whatever the hook causes is listed after Begin.
    // Update keeps the same order.
    void Begin() override
    {
        Note("Begin");
        if (onBegin) onBegin(*this);
    }
    void Update(float) override
    {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    bool CanStart() override { return canStart; }
    void OnAnimationComplete() override { Note("AnimationComplete"); }
    bool IsInterruptible() const override { return interruptible; }
    bool IsUninterruptible() const override { return uninterruptible; }

    void Note(const char* what) { Journal().push_back(name + ":" + what); }

    std::string name;
    bool canStart = true;
    bool interruptible = true;
    bool uninterruptible = false;
    std::function<void(ScriptedAction&)> onBegin;
    std::function<void(ScriptedAction&)> onUpdate;
};

// AddSkill fills the table and CreateActionForSkill makes a new action from an entry on each call.
// The uninterruptible set holds skill ids, while differentOnSides holds action types.
class ScriptedTable : public Actions::ActionTable {
public:
    struct Entry {
        std::shared_ptr<Actions::Skill> skill = std::make_shared<Actions::Skill>();
        std::string name;
        bool canStart = true;
    };
    std::map<uint16_t, Entry> skills;
    uint32_t mainHandKind = 37;
    uint32_t offHandKind = 38;
    std::set<uint16_t> differentOnSides;
    std::set<uint16_t> uninterruptible;

    void AddSkill(uint16_t id, std::string name, std::string_view actionName, std::vector<uint32_t> types = {},
                  bool canStart = true)
    {
        // Adding an id again finds the existing entry and rewrites its Skill object in place, so
        // actions already made from it see the new values too.
        Entry& entry = skills[id];
        entry.skill->id = id;
        entry.skill->actionType = Actions::NameId16(actionName);
        entry.skill->activeSkillTypes = std::move(types);
        entry.name = std::move(name);
        entry.canStart = canStart;
    }

    // An unknown id gives null. The skill object is shared with the entry but canStart is copied,
    // so changing that flag affects only actions made later. components keeps the address of
    // actor, which must outlive the action's use of it.
    std::unique_ptr<Actions::Action> CreateActionForSkill(uint16_t skillId, const Game::ActorComponentCache& actor) override
    {
        const auto found = skills.find(skillId);
        if (found == skills.end()) return nullptr;
        auto action = std::make_unique<ScriptedAction>(found->second.name);
        action->skill = found->second.skill;
        action->typeId = found->second.skill->actionType;
        action->canStart = found->second.canStart;
        if (uninterruptible.contains(skillId)) {
            action->uninterruptible = true;
            action->interruptible = false;
        }
        action->components = &actor;
        return action;
    }
    // The map is ordered by id, so the lowest id wins when several skills share an action type. No
    // match gives 0, which a skill stored under id 0 would give as well.
    uint16_t FindSkillByActionType(uint16_t actionType) const override
    {
        for (const auto& [id, entry] : skills)
            if (entry.skill->actionType == actionType) return id;
        return 0;
    }
    Actions::Skill* FindById(uint16_t id) override
    {
        const auto found = skills.find(id);
        return found == skills.end() ? nullptr : found->second.skill.get();
    }
    uint32_t MainHandKind() const override { return mainHandKind; }
    uint32_t OffHandKind() const override { return offHandKind; }
    void SetWeaponKinds(uint32_t main, uint32_t off) override
    {
        mainHandKind = main;
        offHandKind = off;
    }
    bool HasSameFactoryOnBothSides(uint16_t type) const override { return !differentOnSides.contains(type); }
};

class TestActor : public Game::Actor {
public:
    using Actor::Actor;
    // table belongs to the derived class, so it is built after the Actor base and destroyed before
    // it. While the base constructor or destructor runs, this override is not in effect.
    Actions::ActionTable& GetActionTable() override { return table; }
    ScriptedTable table;
};

// Writes to the same Journal as ScriptedAction, so one list shows how listener calls and action
// calls interleave.
class Recorder : public Game::ActorListener {
public:
    void OnIdle() override { Journal().push_back("Listener:Idle"); }
    void OnActionStarting(Actions::Action& a) override { Note("Starting", a); }
    void OnActionBegun(Actions::Action& a) override { Note("Begun", a); }
    void OnActionEnding(Actions::Action& a) override { Note("Ending", a); }
    void OnActionUnreachable(uint16_t) override { Journal().push_back("Listener:Unreachable"); }
    void OnStanceChanged(uint16_t stance) override { Journal().push_back("Listener:Stance" + std::to_string(stance)); }
    void OnBlock(int32_t value) override { Journal().push_back("Listener:Block" + std::to_string(value)); }

private:
    // The cast is unchecked. It holds for actions from ScriptedTable, which makes nothing but
    // ScriptedAction; an action of another class would be undefined behaviour here.
    static void Note(const char* what, Actions::Action& a)
    {
        Journal().push_back(std::string("Listener:") + what + ":" + static_cast<ScriptedAction&>(a).name);
    }
};

}  // namespace TestActors
