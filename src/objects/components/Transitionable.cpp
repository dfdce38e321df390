// The Transitionable component.
#include "objects/components/Transitionable.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "data/QuestFlags.h"
#include "network/SocketStream.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/Vork.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Game {

namespace {

// The state number after a numbered key's prefix: its decimal digits, 0 when there
// are none or when anything but digits follows (the range checks then refuse it).
uint32_t KeyNumber(const std::string& key, size_t prefixLength)
{
    uint64_t value = 0;
    for (size_t at = prefixLength; at < key.size(); ++at) {
        if (key[at] < '0' || key[at] > '9') return 0;
        // Capping at 32 bits on each digit keeps the 64-bit sum from wrapping, so an overlong
        // number ends up too large and is refused instead of turning into a small valid state.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(key[at] - '0'), 0xffffffffu);
    }
    return static_cast<uint32_t>(value);
}

// A key shorter than the prefix simply compares unequal.
bool HasPrefix(const std::string& key, const std::string& prefix) { return key.compare(0, prefix.size(), prefix) == 0; }

[[noreturn]] void Refuse(const char* message) { throw VORKParseError(message); }

}  // namespace

// The list sizes fit two states: one state to transition to, one to untransition to, and two to be
// created in. SetInt resizes them by the same rule.
TransitionableType::TransitionableType(ObjectType& owner)
    : onTransitionTo(1), onUntransitionTo(1), createState(2), owner_(&owner),
      perPlayerQuestStateFlag_(Data::NoQuestFlag)
{
}

std::unique_ptr<Component> TransitionableType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Transitionable>(owner, *this);
}

bool TransitionableType::SetInt(const std::string& key, int32_t value)
{
    if (key != "num_states") return false;
    // The limits are compared as signed numbers, so a negative value is refused before the cast to
    // unsigned.
    if (value < static_cast<int32_t>(MinStates) || value > static_cast<int32_t>(MaxStates))
        Refuse("That number of states is unsupported");
    numStates_ = static_cast<uint32_t>(value);
    // Numbered script keys are checked against this count, so "num_states" has to come before a
    // key for a higher state. Lowering the count drops the scripts of the states cut off.
    onTransitionTo.resize(numStates_ - 1);
    onUntransitionTo.resize(numStates_ - 1);
    createState.resize(numStates_);
    return true;
}

bool TransitionableType::SetString(const std::string& key, const std::wstring& value)
{
    VorkScript* script = nullptr;
    if (key == "on_transition") {
        script = &onTransition;
    } else if (key == "on_untransition") {
        script = &onUntransition;
    } else if (key == "create_transitioned") {
        script = &createTransitioned;
    } else if (key == "create_untransitioned") {
        script = &createUntransitioned;
    } else if (key == "per_player_quest_state_flag") {
        const uint32_t flag = Data::QuestFlagIdFromName(value);
        if (flag == Data::NoQuestFlag) throw Resource::Exception() << L"Not a valid quest flag: " << value;
        perPlayerQuestStateFlag_ = flag;
        return true;
    } else if (static const std::string prefix = "on_transition_to_"; HasPrefix(key, prefix)) {
        const uint32_t state = KeyNumber(key, prefix.size());
        // States count from 1 and the first cannot be reached by going up, so the list starts at
        // state 2: "on_transition_to_3" fills index 1.
        if (state < 2) Refuse("Cannot transition to that state");
        if (state > numStates_) Refuse("Not enough states in Transitionable component");
        script = &onTransitionTo[state - 2];
    } else if (static const std::string prefix = "on_untransition_to_"; HasPrefix(key, prefix)) {
        const uint32_t state = KeyNumber(key, prefix.size());
        if (state == 0) Refuse("Cannot untransition to that state");
        // The last state cannot be reached by going down. With three states only 1 and 2 are
        // accepted, at indices 0 and 1.
        if (state > numStates_ - 1) Refuse("Not enough states in Transitionable component");
        script = &onUntransitionTo[state - 1];
    } else if (static const std::string prefix = "create_state_"; HasPrefix(key, prefix)) {
        const uint32_t state = KeyNumber(key, prefix.size());
        if (state == 0) Refuse("Cannot transition to that state");
        if (state > numStates_) Refuse("Not enough states in Transitionable component");
        script = &createState[state - 1];
    } else {
        return false;
    }
    ParseVorkScript(value, owner_, *script);
    return true;
}

GameObject& Transitionable::Object() const { return static_cast<GameObject&>(Owner()); }

uint8_t Transitionable::StateSeenBy(const Player& player) const
{
    const uint32_t flag = type_->PerPlayerQuestStateFlag();
    if (flag == Data::NoQuestFlag) return state_;
    // A player who has the flag sees the final state whatever the real one is, so the same object
    // can be written differently for two receivers.
    return player.HasQuestFlag(player.CurrentFlagSet(), flag) ? static_cast<uint8_t>(type_->NumStates()) : state_;
}

void Transitionable::WriteFull(Network::SocketStream& stream, const Player& receiver) const
{
    // The low seven bits hold the state and the top bit the transitioning mark: state 2 in
    // transition is sent as 0x82.
    stream.WriteU8(static_cast<uint8_t>((StateSeenBy(receiver) & 0x7f) | (transitioning_ ? 0x80 : 0)));
}

void Transitionable::WriteDelta(Network::SocketStream& stream, const Player& receiver) const
{
    stream.WriteU8(StateSeenBy(receiver) & 0x7f);
}

void Transitionable::ReadFull(Network::SocketStream& stream)
{
    const uint8_t byte = stream.U8();
    if (stream.Underflow()) return;
    // A state the type has no scripts for is not taken: the object keeps its own.
    if (!Valid(byte & 0x7fu)) return;
    transitioning_ = (byte & 0x80) != 0;
    state_ = byte & 0x7f;
}

void Transitionable::ReadDelta(Network::SocketStream& stream)
{
    const uint8_t target = stream.U8();
    if (stream.Underflow() || !Valid(target)) return;
    GameObject& object = Object();
    // The state moves one step at a time so that no step's scripts are skipped. Going from 1 to 3
    // runs onTransition with index 0 for state 2, then onTransition again with index 1 for state
    // 3.
    while (state_ < target) {
        ++state_;
        RunVorkScript(type_->onTransition, object);
        RunVorkScript(type_->onTransitionTo[std::max<uint32_t>(state_, 2) - 2], object);
    }
    while (state_ > target) {
        --state_;
        RunVorkScript(type_->onUntransition, object);
        RunVorkScript(type_->onUntransitionTo[state_ - 1u], object);
    }
}

void Transitionable::RunTransitionScripts()
{
    GameObject& object = Object();
    RunVorkScript(type_->onTransition, object);
    // OnCreated can call this in state 1, where a plain subtraction of 2 would wrap around; the
    // lower limit picks the scripts for state 2 instead.
    RunVorkScript(type_->onTransitionTo[std::max<uint32_t>(state_, 2) - 2], object);
}

void Transitionable::Transition()
{
    if (state_ >= type_->NumStates()) return;
    // The state changes before the scripts run, because RunTransitionScripts picks its entry by
    // the new state.
    ++state_;
    transitioning_ = true;
    dirty_ = true;
    RunTransitionScripts();
}

void Transitionable::Untransition()
{
    // State 1 is the lowest; going below it would leave no valid index into the script lists.
    if (state_ < 2) return;
    --state_;
    dirty_ = true;
    GameObject& object = Object();
    RunVorkScript(type_->onUntransition, object);
    RunVorkScript(type_->onUntransitionTo[state_ - 1u], object);
}

void Transitionable::OnCreated()
{
    GameObject& object = Object();
    if (transitioning_) {
        RunTransitionScripts();
        // In state 1 the call above ran the scripts for reaching state 2, so the way back down is
        // run as well.
        if (state_ == 1) {
            RunVorkScript(type_->onUntransition, object);
            RunVorkScript(type_->onUntransitionTo[0], object);
        }
    } else {
        // Only the final state counts as transitioned here; a middle state, such as 2 of 3, runs
        // the untransitioned script.
        RunVorkScript(state_ == type_->NumStates() ? type_->createTransitioned : type_->createUntransitioned, object);
    }
    // The script of the exact state runs last in both cases, after the general ones.
    RunVorkScript(type_->createState[state_ - 1u], object);
}

}  // namespace Game
