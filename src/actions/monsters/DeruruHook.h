// A boss throws a hook towards its target point: the hook catches the first object it
// meets, flies there at a fixed speed and is pulled back from the frame that matches how
// far the throw had come. The hooked object takes its hit and is interrupted.
#pragma once

#include "actions/AttackAction.h"
#include "stats/StatLookup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Actions {

struct ActionRegistration;

namespace HookKind {
inline constexpr uint32_t TakeHit = 4, HookOut = 53, HookIn = 54;
}

class DeruruHook : public AttackAction {
public:
    // World units a second at speed factor 1 and no attack speed bonus.
    static constexpr float HookSpeed = 0.092f * 3350.0f;
    static constexpr uint32_t SlowStat = 355;
    // What is left of the pace under that much slowing: 1 for none, 0 from 100 on.
    static float SlowFactor(int32_t slow) { return 1.0f - static_cast<float>(std::min(slow, 100)) * 0.01f; }

    DeruruHook(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void Update(float elapsed) override;
    // The attack's check, and the walk layer lets the line to the target point pass.
    bool CanStart() override;
    // "contact_release" throws the hook, "contact_backin" (once pulling) brings it back.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    // The throw ending before the hook arrived starts the pull at once.
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 70; }
    int32_t GetLineOfSightLevel() const override { return 4; }

    virtual uint32_t GetHookAnimationKind() const { return HookKind::HookOut; }
    // Plays the pull from the point of the throw reached so far; raises "No
    // contact_release event in Deruru HookOut" or "No contact_backin event in Deruru
    // HookIn" when a playing clip lacks its event.
    virtual void StartPullIn();
    virtual void SetPullInTime(float seconds);
    virtual void OnHookTarget(Game::GameObject& object) { (void)object; }
    virtual void OnHookArrived();
    virtual void OnHookBack() {}

    // Tells the hook a stat of the owner changed: stat 355 slows it (100 or more stops
    // it); registering it is the owner's business.
    Stats::StatChangeListener& SlowListener() { return slowListener_; }

    bool pullingIn = false;
    bool hookFlying = false;
    float travelled = 0.0f;
    float hookLength = 0.0f;
    float speedFactor = 0.0f;

private:
    class SlowWatch : public Stats::StatChangeListener {
    public:
        explicit SlowWatch(DeruruHook& hook) : hook_(hook) {}
        void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;

    private:
        DeruruHook& hook_;
    };

    void ThrowHook();

    SlowWatch slowListener_{*this};
};

void AppendDeruruHookRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
