// Transitionable: a small state number from 1 to the type's number of states that the
// server owns and sends as one byte; the client runs the scripts of every step up or
// down, and at creation the scripts that bring the object's look in line with its
// state. The state a player is sent may follow one of that player's quest flags.
#pragma once

#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

class GameObject;
class Player;

class TransitionableType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Transitionable";
    static constexpr uint32_t MinStates = 2;
    static constexpr uint32_t MaxStates = 127;

    explicit TransitionableType(ObjectType& owner);
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool SetInt(const std::string& key, int32_t value) override;

    uint32_t NumStates() const { return numStates_; }
    uint32_t PerPlayerQuestStateFlag() const { return perPlayerQuestStateFlag_; }

    VorkScript onTransition;
    VorkScript onUntransition;
    VorkScript createTransitioned;
    VorkScript createUntransitioned;
    // Entry N - 2 for state N = 2..numStates.
    std::vector<VorkScript> onTransitionTo;
    // Entry N - 1 for state N = 1..numStates - 1.
    std::vector<VorkScript> onUntransitionTo;
    // Entry N - 1 for state N = 1..numStates.
    std::vector<VorkScript> createState;

private:
    ObjectType* owner_;
    uint32_t perPlayerQuestStateFlag_;
    uint32_t numStates_ = 2;
};

class Transitionable : public NetworkedComponent {
public:
    Transitionable(ObjectInstance& owner, TransitionableType& type) : NetworkedComponent(owner), type_(&type) {}

    void OnCreated() override;
    // Without a receiving player nothing is written.
    void WriteFull(Network::SocketStream&) const override {}
    void WriteDelta(Network::SocketStream&) const override {}
    // One byte: bit 7 transitioning, bits 0-6 the state (by that player's sight).
    void WriteFull(Network::SocketStream& stream, const Player& receiver) const;
    void WriteDelta(Network::SocketStream& stream, const Player& receiver) const;
    void ReadFull(Network::SocketStream& stream) override;
    // Steps one state at a time to the received state, running each step's scripts.
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override { transitioning_ = false; }

    // One step up as the script functions make it: state + 1, transitioning and dirty
    // set, then the transition scripts. Nothing at the last state.
    void Transition();
    // One step down as the script functions make it: state - 1 and dirty set, then
    // onUntransition and the untransition-to script of the new state. Nothing at state 1.
    void Untransition();
    // onTransition, then the transition-to script of the present state.
    void RunTransitionScripts();

    uint8_t State() const { return state_; }
    bool Transitioning() const { return transitioning_; }
    bool Dirty() const { return dirty_; }
    // The state that player is sent.
    uint8_t StateSeenBy(const Player& player) const;
    TransitionableType& Type() const { return *type_; }

private:
    GameObject& Object() const;
    // A state the type has scripts for (1..numStates).
    bool Valid(uint32_t state) const { return state >= 1 && state <= type_->NumStates(); }

    TransitionableType* type_;
    bool dirty_ = false;
    uint8_t state_ = 1;
    bool transitioning_ = false;
};

}  // namespace Game
