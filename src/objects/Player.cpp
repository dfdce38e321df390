// The player component: its wire forms, experience and level, quest flag sets, the
// washed-up start, and the character class row's set-up of a player object type.
#include "objects/Player.h"

#include "Resource/ResourceManager.h"
#include "actions/Action.h"
#include "items/CharacterTables.h"
#include "network/SocketStream.h"
#include "objects/Actor.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/StatsAccess.h"
#include "objects/World.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Game {

namespace {

// "WashedUp" is the action every order is replaced by while the character lies
// helpless; its skill id is its name id in the low 14 bits.
const uint16_t WashedUpSkill = static_cast<uint16_t>(Actions::NameId16("WashedUp") & 0x3FFF);


}  // namespace

// The instance keeps a pointer to this type, not a copy, so the type has to outlive every player
// made from it.
std::unique_ptr<Component> PlayerComponentType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Player>(owner, *this);
}

// Appends to the list, so names that other component types have already put there stay.
void PlayerComponentType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.insert(names.end(), {"Stats", "Life"});
}

void PlayerComponentType::Finalise()
{
    inventoriesIndex = owner_->FindComponentByText("Inventories");
    // A table set beforehand is kept. The static below is built on the first pass that needs it
    // and lives until the program ends, so the pointer stays valid for each type that takes it.
    if (!thresholds) {
        // Filled once from the default manager's table, shared by every player type.
        static const Data::ExperienceThresholds table = Data::BuildExperienceThresholds(
            *Data::GetExperienceLevelsTable(Resource::GetDefaultResourceManager()));
        thresholds = &table;
    }
}

// Each target component type is looked up on its own and skipped when the object type lacks it;
// the result is still true, because only a null row counts as nothing done.
bool ApplyCharacterClass(PlayerComponentType& type, const Data::RowRef<Data::Characters_Row>& row)
{
    if (!row) return false;
    const ObjectType& owner = type.Owner();
    if (auto* actor = FindComponentTypeAs<ActorType>(owner, ActorType::ComponentName)) {
        actor->actorFile = std::wstring(row->ActorFile);
        // Sizes are held less one, as in the Positioned component: a row size of 3 is stored as 2.
        actor->actorSize = row->ActorSize - 1;
        actor->bloodType = row->BloodType;
        actor->mainHandValue = static_cast<uint32_t>(row->ActorValue);
        actor->armourSurfaceType = static_cast<uint32_t>(row->ArmourSurfaceType);
        // Skills are appended while the values above are overwritten, so applying a second row
        // would leave the skills of both.
        for (const auto& skill : row->StartingSkills) actor->grantedEffects.push_back(skill);
    }
    if (auto* animated = FindComponentTypeAs<AnimatedType>(owner, AnimatedType::ComponentName))
        animated->SetString("animated_object", std::wstring(row->AnimatedObject));
    // className is a view and owns no text, so the table behind the row must stay loaded as long
    // as the type is used.
    type.className = row->Name;
    type.characterClass = row->ClassIndex;
    if (StatsType* stats = FindStatsType(owner)) {
        AddBaseStat(*stats, 124, row->Stat124);
        AddBaseStat(*stats, 128, row->Stat128);
        // The class's fixed values, and both hands unarmed (weapon class 14).
        constexpr int32_t Unarmed = 14;
        stats->DirectStats().Set(816, row->Stat816);
        stats->DirectStats().Set(817, row->Stat817);
        stats->DirectStats().Set(329, row->Stat329);
        stats->DirectStats().Set(333, row->Stat333);
        stats->DirectStats().Set(3, Unarmed);
        stats->SecondDirectStats().Set(4, Unarmed);
    }
    return true;
}

Player::Player(ObjectInstance& owner, PlayerComponentType& type) : NetworkedComponent(owner), type_(&type) {}

// Calls a copy of the list, so a listener may add or remove listeners from inside its call. One
// added meanwhile is first told in the next round; one removed meanwhile is still called in this
// round and must live until it ends.
template <class Call> void Player::Tell(Call&& call)
{
    const std::vector<PlayerListener*> copy = listeners_;
    for (PlayerListener* listener : copy) call(*listener);
}

// Takes out the first match only, so a listener added twice needs two removals. An unknown
// listener is ignored.
void Player::RemoveListener(PlayerListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

// An attached actor wins over the lookup by name, which is repeated on each call. The result can
// be null, so callers test it.
Actor* Player::GetActor() const
{
    if (actor_) return actor_;
    return FindComponentAs<Actor>(Owner(), ActorType::ComponentName);
}

void Player::OnCreated()
{
    auto* object = dynamic_cast<GameObject*>(&Owner());
    if (!object) return;
    // There may be no current area yet; the player then keeps the blocking state it got from its
    // type.
    const CurrentArea* area = object->GetWorld().GetCurrentArea();
    // Players walk through one another in towns.
    if (area && area->isTown) static_cast<Positioned&>(object->GetPositioned()).ClearBlocking();
}

uint32_t Player::ExperienceCap() const
{
    // Level 1 sits at index 0, so the last level's threshold is at the maximum level less one.
    // Without a table the cap is the largest 32-bit value.
    return type_->thresholds ? (*type_->thresholds)[Data::MaxCharacterLevel - 1]
                             : std::numeric_limits<uint32_t>::max();
}

// Derives the level from the total, so level and experience cannot be set apart. Listeners hear of
// the experience first, when Level() already gives the new value, and then of the level if it
// moved up or down. A jump over several levels gives one notice. Without a table the level stays
// as it was.
void Player::SetExperience(uint32_t experience)
{
    const int32_t oldLevel = level_;
    experience_ = experience;
    if (type_->thresholds) level_ = static_cast<int32_t>(Items::LevelFromExperience(*type_->thresholds, experience));
    Tell([&](PlayerListener& l) { l.OnExperienceChanged(experience_); });
    if (level_ != oldLevel) NotifyLevelChanged();
    SetChanged(true);
}

void Player::AddExperience(uint32_t amount)
{
    // Summed wide so that a total near the top of the range cannot wrap to a low one.
    const uint64_t total = static_cast<uint64_t>(experience_) + amount;
    SetExperience(static_cast<uint32_t>(std::min<uint64_t>(total, ExperienceCap())));
    // The full amount is kept for the delta, even the part the cap cut off, because the reader
    // runs the same capped addition. With a cap of 1000, adding 50 to 990 gives 1000 here and
    // sends 50, which also ends at 1000 there.
    pendingExperience_ = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(pendingExperience_) + amount, std::numeric_limits<uint32_t>::max()));
}

void Player::NotifyLevelChanged()
{
    Tell([&](PlayerListener& l) { l.OnLevelChanged(level_); });
}

void Player::MarkQuestFlagsChanged()
{
    flagsChanged_ = true;
    Tell([](PlayerListener& l) { l.OnQuestFlagsChanged(); });
    SetChanged(true);
}

Data::QuestFlagSet Player::FlagSet(uint32_t set) const
{
    // Sets count from 1 and the array from 0, so a set number of 0 would wrap to a huge index if
    // it were let through.
    if (set < 1 || set > FlagSets) throw std::out_of_range("invalid quest flag set");
    return Data::QuestFlagSet(questFlags_[set - 1]);
}

bool Player::HasQuestFlag(uint32_t set, uint32_t flag) const
{
    return Data::HasQuestFlag(FlagSet(set), flag);
}

// Answers a refused order with the washed-up action at the actor's own position, under the same
// sequence number as the order. Creating that action can lead back into this method, which is what
// replacing_ guards against.
void Player::OnActionRefused(uint16_t sequence)
{
    Actor* actor = GetActor();
    // The replacement is refused in turn when the skill's action is not the
    // uninterruptible wash-up: one replacement per order, never an endless one.
    if (!actor || (actor->Flags() & ActorFlag::Committed) || replacing_) return;
    replacing_ = true;
    try {
        actor->CreateActionAtLocation(sequence, WashedUpSkill, actor->Body().Position(), false);
    } catch (...) {
        // Without this reset a single exception would leave the guard up and stop all later
        // replacements.
        replacing_ = false;
        throw;
    }
    replacing_ = false;
}

void Player::ClearWashedUp()
{
    washedUp_ = false;
    if (Actor* actor = GetActor()) {
        actor->SetFlags(0, ActorFlag::Refusing);
        actor->UpdateWeaponStance();
        actor->PlayAnimationKind(ActorKind::Idle, 1.0f, 0);
    }
    SetChanged(true);
}

// The order of fields is the wire format and must match ReadFull. The level is not sent, since the
// reader works it out from the experience.
void Player::WriteFull(Network::SocketStream& stream) const
{
    stream.WriteWideString(name_);
    stream.WriteU8(stateByte_);
    stream.WriteU32(experience_);
    stream.WriteI32(static_cast<int32_t>(currentFlagSet_));
    for (const auto& set : questFlags_)
        for (const uint8_t byte : set) stream.WriteU8(byte);
    stream.WriteU8(washedUp_ ? 1 : 0);
    stream.WriteU32(trailingValue_);
}

void Player::ReadFull(Network::SocketStream& stream)
{
    std::wstring name = stream.WideString();
    const uint8_t state = stream.U8();
    const uint32_t experience = stream.U32();
    const int32_t flagSet = stream.I32();
    std::array<std::array<uint8_t, Data::QuestFlagSetBytes>, FlagSets> flags{};
    for (auto& set : flags) stream.Read(set.data(), static_cast<uint32_t>(set.size()));
    // Everything up to here went into locals, so a stream that ends early changes nothing. The
    // washed-up byte and the trailing value come later and may each be absent without undoing what
    // was read before them.
    if (stream.Underflow()) return;
    // The flag set number picks one of three sets: any other number would make every
    // later delta write outside them.
    if (flagSet < 1 || flagSet > static_cast<int32_t>(FlagSets))
        throw Network::DeserialisationFailure("Player state names quest flag set " + std::to_string(flagSet) +
                                              ", not 1 to 3");
    name_ = std::move(name);
    currentFlagSet_ = static_cast<uint32_t>(flagSet);
    questFlags_ = flags;
    // Tells listeners at once: they see the new name and flag sets, but still the old state byte
    // and washed-up state.
    SetExperience(experience);
    stateByte_ = state;
    const uint8_t washed = stream.U8();
    if (stream.Underflow()) return;
    washedUp_ = washed != 0;
    if (Actor* actor = GetActor()) {
        if (washedUp_) {
            actor->SetFlags(ActorFlag::Refusing, 0);
            actor->SetStanceByName(L"WashedUp");
        } else {
            actor->SetFlags(0, ActorFlag::Refusing);
            actor->UpdateWeaponStance();
        }
    }
    const uint32_t trailing = stream.U32();
    if (!stream.Underflow()) trailingValue_ = trailing;
}

// Bit 1 announces experience and bit 2 the quest flags, yet the flags are written first. A mask of
// 3 is followed by the bytes of the set in force and then the 32-bit amount; a mask of 0 by
// nothing.
void Player::WriteDelta(Network::SocketStream& stream) const
{
    const uint8_t mask = static_cast<uint8_t>((pendingExperience_ != 0 ? 1 : 0) | (flagsChanged_ ? 2 : 0));
    stream.WriteU8(mask);
    if (mask & 2)
        for (const uint8_t byte : questFlags_[currentFlagSet_ - 1]) stream.WriteU8(byte);
    if (mask & 1) stream.WriteU32(pendingExperience_);
}

void Player::ReadDelta(Network::SocketStream& stream)
{
    const uint8_t mask = stream.U8();
    if (stream.Underflow()) return;
    if (mask & 2) {
        std::array<uint8_t, Data::QuestFlagSetBytes> set{};
        stream.Read(set.data(), static_cast<uint32_t>(set.size()));
        // A delta cut off inside the flag bytes is dropped whole; one cut off after them still
        // applies the flags.
        if (stream.Underflow()) return;
        questFlags_[currentFlagSet_ - 1] = set;
        Tell([](PlayerListener& l) { l.OnQuestFlagsChanged(); });
    }
    if (mask & 1) {
        const uint32_t amount = stream.U32();
        // The amount is an increase, not a total, so reading the same delta twice would count it
        // twice.
        if (!stream.Underflow() && amount != 0) AddExperience(amount);
    }
}

// Belongs after the delta has been written: called earlier it would lose the gathered experience,
// and left out it would send the same amount again.
void Player::ClearDirty()
{
    pendingExperience_ = 0;
    flagsChanged_ = false;
}

Player* GetPlayerComponent(const ObjectInstance& object)
{
    return FindComponentAs<Player>(object, PlayerComponentType::ComponentName);
}

}  // namespace Game
