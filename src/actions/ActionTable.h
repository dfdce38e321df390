// An actor's skill table: its skills sorted by skill id, filled and changed from the
// server's skill records, the two weapon kinds its hands wield, and the listeners told
// around each change. Skills granted through another object ("linked" skills) leave the
// table when that object is destroyed. The actor turns a skill into an action here.
#pragma once

#include "actions/Action.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {
class GameObject;
class StatsComponent;
}

namespace Actions {

class ActionTable;

class ActionTableListener {
public:
    virtual ~ActionTableListener() = default;
    virtual void BeforeChange(ActionTable& table) { (void)table; }
    virtual void AfterChange(ActionTable& table) { (void)table; }
};

// A skill's own stats are layered over those of the object it comes from (the owner, or
// the linked object): the table hears that object's stat changes and passes each on to
// the lists layered over it, so that what reads a skill's stats hears the object's
// changes too.
class ActionTable : private Stats::StatChangeListener {
public:
    // The owner is the actor's world object and the actor the one that owns the table
    // (both null for a table that reads no records); the two kinds are the Actor type's
    // unarmed kinds.
    explicit ActionTable(Game::GameObject* owner = nullptr, Game::Actor* actor = nullptr,
                         uint32_t mainHandUnarmed = 37, uint32_t offHandUnarmed = 38);
    // Leaves the destruction events of the linked objects the world still has and
    // tells the listeners one last time before the change.
    virtual ~ActionTable();
    ActionTable(const ActionTable&) = delete;
    ActionTable& operator=(const ActionTable&) = delete;

    // A new action for the skill id acting for that actor, or null when the table has
    // no such skill or no factory makes its action.
    virtual std::unique_ptr<Action> CreateActionForSkill(uint16_t skillId, const Game::ActorComponentCache& actor);
    // The id of the first skill whose action type matches; 0 when none.
    virtual uint16_t FindSkillByActionType(uint16_t actionType) const;
    // Null when the table has no skill of that id.
    virtual Skill* FindById(uint16_t skillId);
    virtual uint32_t MainHandKind() const { return mainHand_; }
    virtual uint32_t OffHandKind() const { return offHand_; }
    // Stores the kinds and runs every skill's enabled rule with them; when any skill's
    // flag changed, each listener is told once after the change.
    virtual void SetWeaponKinds(uint32_t mainHand, uint32_t offHand);
    // Whether the registry holds the same factory for both weapon sides of the type.
    virtual bool HasSameFactoryOnBothSides(uint16_t actionType) const;

    // One skill record, made for the table's current weapon kinds; null when the stream
    // runs short or the linked object is unknown or has no stats (the record's stats
    // then stay unread).
    std::shared_ptr<Skill> ReadSkillRecord(Network::SocketStream& stream);
    // Up to `count` records, each replacing the skill of its id; the first that gives no
    // skill ends the reading. No listener is told.
    void ReadSkills(Network::SocketStream& stream, uint32_t count);
    void ReadSkillRemovals(Network::SocketStream& stream, uint32_t count);
    // Added and removed skills between the listeners' before- and after-change (told only
    // when something is added or removed), then the skills' stat updates. A stat update
    // for a skill the table lacks skips that skill's list.
    void ReadSkillTableUpdate(Network::SocketStream& stream);
    // A skill per action type id: skill id its low 14 bits, enabled, no data row, its
    // stats over the owner's. An existing skill of the same id stays.
    void AddInnateSkills(std::span<const uint16_t> actionTypes);

    // Appends and moves the skill into its sorted place after the skills of equal id.
    void Insert(std::shared_ptr<Skill> skill);

    void AddListener(ActionTableListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(ActionTableListener* listener);

    const std::vector<std::shared_ptr<Skill>>& Skills() const { return skills_; }
    Game::GameObject* Owner() const { return owner_; }
    // The Actor type's unarmed kinds, which every skill the table makes is given.
    uint32_t MainHandUnarmed() const { return mainHandUnarmed_; }
    uint32_t OffHandUnarmed() const { return offHandUnarmed_; }

private:
    void Remove(uint16_t skillId);
    void OnLinkedObjectDestroyed(Game::GameObject* object);
    // Once per source object; nothing for one without stats.
    void ListenToStatsOf(Game::GameObject& source);
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    template <class Call> void Tell(Call&& call)
    {
        const std::vector<ActionTableListener*> copy = listeners_;
        for (ActionTableListener* listener : copy) call(*listener);
    }

    Game::GameObject* owner_;
    Game::Actor* actor_;
    uint32_t mainHand_;
    uint32_t offHand_;
    uint32_t mainHandUnarmed_;
    uint32_t offHandUnarmed_;
    std::vector<std::shared_ptr<Skill>> skills_;
    std::vector<ActionTableListener*> listeners_;
    // The linked objects whose destruction the table listens to.
    std::set<uint32_t> linkedObjects_;
    // The Stats components heard, by object id.
    std::map<uint32_t, Game::StatsComponent*> heardStats_;
};

}  // namespace Actions
