// Shields, the burning aura and the burst of speed: the lasting child and its buff.
#include "actions/lasting/LastingSpells.h"

#include "actions/ActionRegistration.h"
#include "actions/ChildActions.h"
#include "objects/GameObject.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"

namespace Actions {

namespace {

// Stat 356: the burning aura of a demon.
constexpr int32_t DemonFireStat = 356;

std::unique_ptr<Action> MakeIceShield(Game::Actor& actor, Skill* skill) { return std::make_unique<IceShield>(actor, skill); }

}  // namespace

void AppendLastingSpellRegistrations(std::vector<ActionRegistration>& rows)
{
    // FireShield, LightningShield, RighteousFire and PhaseRun come only with what is seen
    // of them; only the ice shield has a shared factory.
    rows.push_back({"IceShield", 0, "IceShield", &MakeIceShield});
}

LastingSpell::LastingSpell(Game::Actor& actor_, Skill* skill_, uint16_t typeId_) : SpellAction(actor_, skill_, typeId_) {}

// The listener base is built afresh, and listening and ended keep their initial 0. A copy of a
// watching action is therefore registered nowhere, and its destructor has nothing to undo until
// its own Watch has run.
LastingSpell::LastingSpell(const LastingSpell& other)
    : SpellAction(*other.actor, other.skill.get(), other.typeId), Game::LifeListener()
{
    CopyRepeatingFrom(other);
}

LastingSpell::~LastingSpell() { StopWatchingOwnerLife(); }

Game::Life* LastingSpell::OwnerLife() const { return OwnerLifeOf(*actor); }

void LastingSpell::WatchOwnerLife()
{
    // The flag is set only when the registration took place, so an owner without a Life leaves it
    // at 0 and StopWatchingOwnerLife does nothing.
    if (Actions::WatchOwnerLife(*actor, *this)) listening = 1;
}

void LastingSpell::StopWatchingOwnerLife()
{
    if (!listening) return;
    Actions::StopWatchingOwnerLife(*actor, *this);
    listening = 0;
}

void LastingSpell::Watch(uint16_t) { WatchOwnerLife(); }

void LastingSpell::SpawnLastingChild()
{
    LastingSpell& child = SpawnChild(*this);
    // Watch is virtual, so the child makes the registrations of its own type. The id passed is
    // that of the casting action, which PhaseRun later compares with its buff.
    child.Watch(sequenceId);
}

void LastingSpell::OnCast(const Game::AnimationEventBase&) { SpawnLastingChild(); }

void LastingSpell::Update(float)
{
    // The buff's removal only sets ended; the child leaves the actor's list here, outside the
    // Life's notification. An action that is not a child is never taken off the list.
    if (ended && isChild) actor->RemoveBackgroundAction(*this);
}

bool LastingSpell::IsOwnBuff(const Game::Buff& buff) const
{
    const auto row = FindBuffDefinition(GetEffectName());
    // The row is tested first because a name without a definition would otherwise equal a buff
    // that has none either.
    return row && buff.definition == row;
}

void LastingSpell::OnOwnBuffRemoved(const Game::Buff&) { ended = 1; }

void LastingSpell::OnBuffRemoved(Game::Life&, const Game::BuffEntry& entry)
{
    if (entry.buff && IsOwnBuff(*entry.buff)) OnOwnBuffRemoved(*entry.buff);
}

const Game::Buff* LastingSpell::FindOwnBuff(std::wstring_view id) const
{
    const Game::Life* life = OwnerLife();
    return life != nullptr ? FindAuraBuff(life->Buffs(), id, OwnerObject().Id()) : nullptr;
}

// With a skill given, ids are compared and not pointers, and a child without a skill does not
// count. Without one, the type alone decides.
bool LastingSpell::HasChildOfType(uint16_t type, const Skill* ofSkill) const
{
    for (const auto& child : actor->BackgroundActions()) {
        if (child->typeId != type) continue;
        if (ofSkill == nullptr) return true;
        if (child->skill != nullptr && child->skill->id == ofSkill->id) return true;
    }
    return false;
}

FireShield::FireShield(Game::Actor& actor_, Skill* skill_) : LastingSpell(actor_, skill_, NameId16("FireShield")) {}

std::unique_ptr<LastingSpell> FireShield::Clone() const { return std::unique_ptr<LastingSpell>(new FireShield(*this)); }

void FireShield::OnOwnBuffRemoved(const Game::Buff&)
{
    // The flag alone does not remove this child, because FireShield's Update is empty.
    ended = 1;
    FinishStrike();
}

IceShield::IceShield(Game::Actor& actor_, Skill* skill_) : LastingSpell(actor_, skill_, NameId16("IceShield")) {}

std::unique_ptr<LastingSpell> IceShield::Clone() const { return std::unique_ptr<LastingSpell>(new IceShield(*this)); }

void IceShield::DoBegin()
{
    // Type and skill id must both match, so a running ice shield of another skill does not hold
    // back this cast.
    if (skill != nullptr && HasChildOfType(skill->actionType, skill.get())) {
        DoActionComplete();
        return;
    }
    BeginCast();
}

RighteousFire::RighteousFire(Game::Actor& actor_, Skill* skill_)
    : LastingSpell(actor_, skill_, NameId16("RighteousFire"))
{
}

std::unique_ptr<LastingSpell> RighteousFire::Clone() const
{
    return std::unique_ptr<LastingSpell>(new RighteousFire(*this));
}

// The stat is read at each call, so the buff that IsOwnBuff accepts follows the stat's value at
// the time of the removal, not at the cast.
std::wstring_view RighteousFire::GetEffectName() const
{
    return Stat(DemonFireStat) == 1 ? L"demon_righteous_fire" : L"righteous_fire";
}

bool RighteousFire::CanStart()
{
    if (HasChildOfType(NameId16("RighteousFire"))) return false;
    return SpellAction::CanStart();
}

void RighteousFire::OnCast(const Game::AnimationEventBase&)
{
    // The aura burns its user: at the last point of life it does not start.
    Game::Life* life = OwnerLife();
    if (life != nullptr && life->LifeOf().Current() == 1) return;
    // CanStart has asked this already, but the cast takes time and a child may have begun running
    // before this event comes.
    if (HasChildOfType(NameId16("RighteousFire"))) return;
    SpawnLastingChild();
}

PhaseRun::PhaseRun(Game::Actor& actor_, Skill* skill_) : LastingSpell(actor_, skill_, NameId16("PhaseRun")) {}

std::unique_ptr<LastingSpell> PhaseRun::Clone() const { return std::unique_ptr<LastingSpell>(new PhaseRun(*this)); }

void PhaseRun::Watch(uint16_t castSequenceId_)
{
    // Kept before registering, so that a removal reported by the Life always finds the id it is
    // compared with.
    castSequenceId = castSequenceId_;
    WatchOwnerLife();
}

bool PhaseRun::IsOwnBuff(const Game::Buff& buff) const
{
    return buff.definition && buff.definition->Id == GetEffectName();
}

void PhaseRun::OnOwnBuffRemoved(const Game::Buff& buff)
{
    // The buff carries the sequence id of the cast that applied it.
    OnPhaseRunEnded(static_cast<int32_t>(buff.value3) == castSequenceId);
    // The child ends whichever cast the buff came from. With castSequenceId 7, a removed buff
    // carrying 7 reports true and one carrying 9 reports false, but both end the child.
    ended = 1;
}

LightningShield::LightningShield(Game::Actor& actor_, Skill* skill_)
    : LastingSpell(actor_, skill_, NameId16("LightningShield"))
{
}

// The reported attackers are not copied and the listener bases start anew, so a clone answers only
// blocks reported to itself.
LightningShield::LightningShield(const LightningShield& other)
    : LastingSpell(other), Game::ActorListener(), Game::VisibleEquipmentListener()
{
}

LightningShield::~LightningShield()
{
    // One flag covers all the registrations. It is left set here because the base destructor,
    // which runs next, still needs it to leave the owner's Life.
    if (!listening) return;
    actor->RemoveListener(this);
    if (Game::Inventories* inventories = OwnerInventories()) inventories->RemoveListener(this);
}

std::unique_ptr<LastingSpell> LightningShield::Clone() const
{
    return std::unique_ptr<LastingSpell>(new LightningShield(*this));
}

Game::Inventories* LightningShield::OwnerInventories() const
{
    Game::GameObject* object = actor->Components().object;
    return object != nullptr ? Game::FindComponentAs<Game::Inventories>(*object, Game::InventoriesType::ComponentName)
                             : nullptr;
}

void LightningShield::Watch(uint16_t)
{
    actor->AddListener(this);
    WatchOwnerLife();
    if (Game::Inventories* inventories = OwnerInventories()) inventories->AddListener(this);
    // Set even if the owner has no Life: the registration with the actor already has to be undone
    // by the destructor.
    listening = 1;
}

int32_t LightningShield::GetManaCost()
{
    // The buff's skill is not compared, so replacing the shield with that of another lightning
    // shield skill is free as well.
    return FindOwnBuff(GetEffectName()) != nullptr ? 0 : LastingSpell::GetManaCost();
}

void LightningShield::DoBegin()
{
    const Game::Buff* own = FindOwnBuff(GetEffectName());
    // The buff's value4 is matched against the skill's id. A shield of another skill fails the
    // test and goes on to BeginCast.
    if (own != nullptr && skill != nullptr && own->value4 == skill->id) {
        DoActionComplete();
        return;
    }
    BeginCast();
}

// Blocks are only noted here; the strikes wait for the next Update, which looks the ids up again.
void LightningShield::OnBlock(int32_t attackerId) { attackers.push_back(static_cast<uint32_t>(attackerId)); }

void LightningShield::Strike(Game::GameObject&) { FinishStrike(); }

void LightningShield::Update(float)
{
    if (ended) {
        if (isChild) actor->RemoveBackgroundAction(*this);
        return;
    }
    // The list is taken over before the loop, so a block reported during a strike goes into the
    // emptied member and waits for the next update instead of changing the list being walked.
    const std::vector<uint32_t> reported = std::move(attackers);
    attackers.clear();
    for (const uint32_t id : reported) {
        Game::GameObject* object = OwnerObject().GetWorld().GetObjectManager().Find(id);
        if (object != nullptr && !object->PendingRemoval()) Strike(*object);
    }
}

}  // namespace Actions
