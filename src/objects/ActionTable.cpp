// The actor's skill table.
#include "actions/ActionTable.h"

#include "actions/ActionFactoryRegistry.h"
#include "network/LayeredStatList.h"
#include "network/SocketStream.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "Resource/ResourceManager.h"

#include <algorithm>

namespace Actions {

namespace {

// Null stands for a missing object as well as for a missing Stats component. ReadSkillRecord
// refuses a record on it, while AddInnateSkills passes it on as the list's parent.
const Stats::StatLookup* StatsOf(const Game::GameObject* object)
{
    if (object == nullptr) return nullptr;
    const Game::StatsComponent* stats = Game::GetStatsComponent(*object);
    return stats != nullptr ? &stats->Lookup() : nullptr;
}

}  // namespace

ActionTable::ActionTable(Game::GameObject* owner, Game::Actor* actor, uint32_t mainHandUnarmed,
                         uint32_t offHandUnarmed)
    : owner_(owner), actor_(actor), mainHand_(mainHandUnarmed), offHand_(offHandUnarmed), mainHandUnarmed_(mainHandUnarmed),
      offHandUnarmed_(offHandUnarmed)
{
}

// An id that no longer resolves to an object is passed over. The final BeforeChange is sent while
// skills_ is still whole, so listeners can let go of the skills they point at before the members
// are destroyed.
ActionTable::~ActionTable()
{
    for (const uint32_t id : linkedObjects_)
        if (Game::GameObject* object = owner_ != nullptr ? Game::FindWorldObject(id, *owner_) : nullptr)
            object->destroyedEvent.Remove(this, &ActionTable::OnLinkedObjectDestroyed);
    // The owner's Stats outlive its actor (a component comes after those it needs, and
    // goes before them); a linked object's stats are left when that object goes.
    for (const auto& [id, stats] : heardStats_) stats->RemoveListener(this);
    Tell([&](ActionTableListener& l) { l.BeforeChange(*this); });
}

// Null is the one answer for an unknown or disabled skill, a table without owner or actor, a
// broken mirror and an action type without a factory. Callers must test for it.
std::unique_ptr<Action> ActionTable::CreateActionForSkill(uint16_t skillId, const Game::ActorComponentCache& actor)
{
    Skill* skill = FindById(skillId);
    // The table's own actor acts; the cache names the same one.
    (void)actor;
    if (skill == nullptr || !skill->enabled || actor_ == nullptr || owner_ == nullptr) return nullptr;
    if (skill->linkedObjectId != 0) {
        // A mirrored skill is usable only while its source still has it enabled; a
        // source that is gone, acts not or lacks the skill makes it unusable.
        Game::GameObject* linked = Game::FindWorldObject(skill->linkedObjectId, *owner_);
        Game::Actor* source =
            linked != nullptr ? Game::FindComponentAs<Game::Actor>(*linked, Game::ActorType::ComponentName) : nullptr;
        const Skill* mirrored = source != nullptr ? source->GetActionTable().FindById(skill->linkedSkillId) : nullptr;
        if (mirrored == nullptr || !mirrored->enabled) return nullptr;
    }
    return CreateActionFromRegistry(skill->actionType, *actor_, skill);
}

// Returns 0 when nothing matches, so a skill with id 0 cannot be told from a miss. If several
// skills share the action type, the lowest id wins.
uint16_t ActionTable::FindSkillByActionType(uint16_t actionType) const
{
    for (const auto& skill : skills_)
        if (skill->actionType == actionType) return skill->id;
    return 0;
}

// The binary search relies on skills_ being sorted by id, which Insert keeps. With equal ids it
// finds the one inserted first. The table owns the result, so the pointer may die at the next
// removal.
Skill* ActionTable::FindById(uint16_t skillId)
{
    const auto it = std::ranges::lower_bound(skills_, skillId, {}, [](const auto& s) { return s->id; });
    return it != skills_.end() && (*it)->id == skillId ? it->get() : nullptr;
}

// Skills stay in place and just their enabled flags may flip, so there is no BeforeChange, and
// AfterChange is sent if at least one flag really changed.
void ActionTable::SetWeaponKinds(uint32_t mainHand, uint32_t offHand)
{
    mainHand_ = mainHand;
    offHand_ = offHand;
    bool changed = false;
    for (const auto& skill : skills_) {
        const bool was = skill->enabled;
        skill->UpdateEnabled(mainHand, offHand);
        changed |= skill->enabled != was;
    }
    if (changed) Tell([&](ActionTableListener& l) { l.AfterChange(*this); });
}

bool ActionTable::HasSameFactoryOnBothSides(uint16_t actionType) const
{
    return ActionFactoryRegistry::Instance().HasSameFactoryOnBothSides(actionType);
}

// Inserting a second 7 into 3, 7, 9 gives 3, 7, 7, 9 with the new one behind, where FindById would
// not reach it. A replacement therefore needs Remove first, as in ReadSkills.
void ActionTable::Insert(std::shared_ptr<Skill> skill)
{
    skills_.push_back(std::move(skill));
    // Stable: the new skill goes after every skill of an equal id.
    std::inplace_merge(skills_.begin(), skills_.end() - 1, skills_.end(),
                       [](const auto& a, const auto& b) { return a->id < b->id; });
}

void ActionTable::Remove(uint16_t skillId)
{
    const auto it = std::ranges::lower_bound(skills_, skillId, {}, [](const auto& s) { return s->id; });
    if (it != skills_.end() && (*it)->id == skillId) skills_.erase(it);
}

// Reads a fixed header of 11 bytes, then two bytes for each support, then the stat list: with two
// supports the list starts at byte 15. Null means the record gave no skill, and the stream may
// then stand in the middle of it.
std::shared_ptr<Skill> ActionTable::ReadSkillRecord(Network::SocketStream& stream)
{
    const uint16_t skillId = stream.U16();
    const uint16_t levelIndex = stream.U16();
    const uint32_t linkedObjectId = stream.U32();
    const uint16_t linkedSkillId = stream.U16();
    const uint8_t supportCount = stream.U8();
    if (stream.Underflow()) return nullptr;

    const auto levels = Data::GetGrantedEffectsPerLevelTable(Resource::GetDefaultResourceManager());
    Skill::LevelRow levelRow = levels->RowAt(levelIndex);
    std::vector<Skill::LevelRow> supports;
    for (uint32_t i = 0; i < supportCount; ++i) {
        const uint16_t index = stream.U16();
        if (stream.Underflow()) return nullptr;
        supports.push_back(levels->RowAt(index));
    }

    Game::GameObject* source = owner_;
    // A linked skill takes its stats from the object it mirrors; link id 0 means the table's
    // owner.
    if (linkedObjectId != 0) source = owner_ != nullptr ? Game::FindWorldObject(linkedObjectId, *owner_) : nullptr;
    if (source == nullptr) return nullptr;
    const Stats::StatLookup* sourceStats = StatsOf(source);
    // A source without stats is malformed: its record gives no skill.
    if (sourceStats == nullptr) return nullptr;
    auto statList = std::make_shared<Network::LayeredStatList>(sourceStats, Network::LayeredStatList::Detached{});
    statList->Read(stream);
    if (stream.Underflow()) return nullptr;
    // Registration waits until the whole record has been read, so a record that fails leaves no
    // listener or destruction handler behind.
    ListenToStatsOf(*source);

    // One registration per linked object, kept until that object or the table goes:
    // a skill removed by the server leaves the handler in place.
    if (linkedObjectId != 0 && linkedObjects_.insert(linkedObjectId).second)
        source->destroyedEvent.Add(this, &ActionTable::OnLinkedObjectDestroyed);

    return std::make_shared<Skill>(skillId, std::move(levelRow), std::move(supports), std::move(statList), mainHand_,
                                   offHand_, linkedObjectId, linkedSkillId);
}

// Stops at the first record that gives no skill and keeps those already inserted. Remove comes
// first because Insert would put the new skill behind an old one of the same id.
void ActionTable::ReadSkills(Network::SocketStream& stream, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<Skill> skill = ReadSkillRecord(stream);
        if (!skill) return;
        Remove(skill->id);
        Insert(std::move(skill));
    }
}

void ActionTable::ReadSkillRemovals(Network::SocketStream& stream, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = stream.U16();
        if (stream.Underflow()) return;
        Remove(id);
    }
}

// Two counts come first, then the added records, the removed ids, an update count and the updates.
// Additions precede removals, so an id found in both ends up removed.
void ActionTable::ReadSkillTableUpdate(Network::SocketStream& stream)
{
    const uint8_t added = stream.U8();
    const uint8_t removed = stream.U8();
    if (stream.Underflow()) return;
    if (added != 0 || removed != 0) {
        // One pair of calls brackets the whole batch: listeners can drop their skill pointers
        // before skills are replaced, and look again once it is done. AfterChange follows even if
        // a record broke off.
        Tell([&](ActionTableListener& l) { l.BeforeChange(*this); });
        ReadSkills(stream, added);
        ReadSkillRemovals(stream, removed);
        Tell([&](ActionTableListener& l) { l.AfterChange(*this); });
    }
    // Updates change stat lists in place and leave the skills where they are, so the table's
    // listeners are not told.
    const uint8_t updates = stream.U8();
    for (uint32_t i = 0; i < updates && !stream.Underflow(); ++i) {
        const uint16_t id = stream.U16();
        if (stream.Underflow()) return;
        Skill* skill = FindById(id);
        if (skill != nullptr && skill->statList) {
            skill->statList->Read(stream);
            continue;
        }
        // A skill the table lacks: its list is self-delimited, so it is skipped.
        Network::LayeredStatList skipped(nullptr, Network::LayeredStatList::Detached{});
        skipped.Read(stream);
    }
}

// The id is the low 14 bits of the action type: type 0xC005 gives id 0x0005, while actionType
// keeps the full value for the factory lookup. The raw stats pointer aims at the list that
// statList owns, so both must be changed together.
void ActionTable::AddInnateSkills(std::span<const uint16_t> actionTypes)
{
    for (const uint16_t type : actionTypes) {
        auto skill = std::make_shared<Skill>();
        skill->id = type & 0x3FFF;
        skill->actionType = type;
        skill->enabled = true;
        skill->statList = std::make_shared<Network::LayeredStatList>(StatsOf(owner_), Network::LayeredStatList::Detached{});
        skill->stats = skill->statList.get();
        Insert(std::move(skill));
    }
    if (owner_ != nullptr) ListenToStatsOf(*owner_);
}

// Keyed by object id, so that several skills drawing on one object register once; a second
// registration could forward the same stat change twice.
void ActionTable::ListenToStatsOf(Game::GameObject& source)
{
    Game::StatsComponent* stats = Game::GetStatsComponent(source);
    if (stats == nullptr || !heardStats_.emplace(source.Id(), stats).second) return;
    stats->AddListener(this);
}

// The copy holds shared ownership too, so a skill that a handler removes from the table lives
// until the loop ends. Lists with another parent are passed over, because the change does not
// concern them.
void ActionTable::StatChanged(const Stats::StatLookup& source, Stats::StatId statId)
{
    // By position over a copy: a listener of a skill's list may change the table.
    const std::vector<std::shared_ptr<Skill>> skills = skills_;
    for (const auto& skill : skills)
        if (skill->statList && skill->statList->Parent() == &source)
            static_cast<Stats::StatChangeListener&>(*skill->statList).StatChanged(source, statId);
}

void ActionTable::RemoveListener(ActionTableListener* listener)
{
    const auto it = std::ranges::find(listeners_, listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

// Both registrations for the id are dropped first, so that a later object with the same id can be
// registered afresh. The mirrored skills then leave between the two notifications.
void ActionTable::OnLinkedObjectDestroyed(Game::GameObject* object)
{
    const uint32_t id = object->Id();
    linkedObjects_.erase(id);
    if (const auto heard = heardStats_.find(id); heard != heardStats_.end()) {
        heard->second->RemoveListener(this);
        heardStats_.erase(heard);
    }
    Tell([&](ActionTableListener& l) { l.BeforeChange(*this); });
    std::erase_if(skills_, [&](const auto& skill) { return skill->linkedObjectId == id; });
    Tell([&](ActionTableListener& l) { l.AfterChange(*this); });
    // Comes last, when the mirrored skills are gone from the table. It clears the current, queued
    // and background actions alike, whichever skill they came from.
    if (actor_ != nullptr) actor_->ResetActions();
}

}  // namespace Actions
