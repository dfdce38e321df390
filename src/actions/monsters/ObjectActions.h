// Actions that reach beyond their actor's animation: interacting with an object (a
// stompable chest is stomped first), being thrown to a point so as to land on the
// animation's "hit_ground" event, and casting a town portal, which waits for the
// actor's signal.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <vector>

namespace Actions {

struct ActionRegistration;

class Interaction : public Action {
public:
    Interaction(Game::Actor& actor, Skill* skill);

    // Faces the target; a stompable chest is stomped and the interaction waits for the
    // stomp's "contact", anything else is interacted with at once.
    void Begin() override;
    // The root check, a target, and no opened chest.
    bool CanStart() override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete() override;
    // The actor walks until it touches the target.
    uint32_t GetMaximumDistance() const override;
    bool IsInterruptible() const override { return false; }

    // The moment of interaction.
    virtual void OnInteract() {}
};

// Seconds from the start of a thrown flight of `duration` seconds until the landing
// event at `eventTime` seconds of an animation `lengthMs` milliseconds long.
float ThrownLandingSeconds(float duration, float eventTime, uint32_t lengthMs);

class BeThrown : public Action {
public:
    static constexpr float FlightSeconds = 0.875f;

    BeThrown(Game::Actor& actor, Skill* skill);

    // Plays the leap over 0.875 s and moves the object to the target point so that it
    // arrives at the "hit_ground" event; raises "No hit event in thrown" when the clip
    // has none.
    void Begin() override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 255; }
    bool IsInterruptible() const override { return false; }
};

class TownPortal : public Action {
public:
    static constexpr float CastSeconds = 2.5f;

    TownPortal(Game::Actor& actor, Skill* skill);
    // Leaves the actor's signal list.
    ~TownPortal() override;

    // Plays the cast over 2.5 s, seeded with the sequence id, and listens for the
    // actor's signal, which completes the action.
    void Begin() override;
    void OnAnimationComplete() override;

    // The actor listened on; null until Begin.
    Game::Actor* listened = nullptr;

private:
    void OnSignal();
};

// Appends the rows of these actions to the registration table.
void AppendObjectActionRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
