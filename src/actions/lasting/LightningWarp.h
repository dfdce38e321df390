// The lightning warp: after a delay that grows with the distance and shrinks with the
// user's speed, the server moves the user to the aimed point, and the hostile objects
// around it are struck. The cast pulls the point back to where the user fits and
// spawns the child that keeps the warp's time: a strike shortly before the warp, the
// warp and the burst after it, each applying the server's hits of that moment.
#pragma once

#include "actions/SpellAction.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Appends LightningWarp's row.
void AppendLightningWarpRegistrations(std::vector<ActionRegistration>& rows);

namespace WarpConstants {
inline constexpr int32_t MinimumDistance = 30;
inline constexpr float DefaultSpeed = 24.0f;
// The strike before the warp and the burst after it come this long before and after it.
inline constexpr float LeadTime = 0.34f;
inline constexpr size_t BurstCapacity = 20;
inline constexpr float MinimumDelay = 0.0001f;
// Stat 219: the warp delay increase in percent.
inline constexpr int32_t DelayIncreaseStat = 219;
}  // namespace WarpConstants

class LightningWarp : public SpellAction {
public:
    LightningWarp(Game::Actor& actor, Skill* skill);

    // The child's timeline; an ended child removes itself.
    void Update(float elapsed) override;
    // Casts, then brings the point to at least 30 units away and back to where the owner fits.
    void DoBegin() override;
    // Casting allowed, room for the owner at the point and on the way, and no warp running.
    bool DoCanStart() override;
    uint32_t GetBaseRange() const override { return 120; }
    // Spawns the child with the delay for the distance.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 23; }
    virtual std::unique_ptr<LightningWarp> Clone() const;
    // (stat 216 + 100) x 16 / 100.
    virtual int32_t GetWarpRadius() const;
    // The strike before the warp; what is seen shows it at the point.
    virtual void PreWarpStrike(Utility::Point at);
    // The warp strike.
    virtual void Warp(Utility::Point at);
    void SetWarpDelay(float seconds);
    // The user's speed: of the skill's linked object when it names one, else the owner's;
    // 24 without a speed above 0.0001.
    float UserSpeed() const;

    float warpDelay = 0.0f;
    uint8_t preWarpDone = 0;
    float burstDelay = 0.0f;
    uint8_t ended = 0;

protected:
    LightningWarp(const LightningWarp& other);

private:
    void Burst();
};

}  // namespace Actions
