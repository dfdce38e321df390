// What the melee attack skills show when a blow lands: an effect object on the target
// for most, the flicker strike's flashes, the leap's landing, the lightning blade on the
// weapon, the glacial hammer held in the weapon hand, the shield charge's shoves and the
// boss hook's chain.
#pragma once

#include "actions/attacks/BladeFlurry.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/FlickerStrike.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/attacks/LightningStrike.h"
#include "actions/attacks/ShieldCharge.h"
#include "actions/attacks/StrikeAction.h"
#include "actions/monsters/DeruruHook.h"
#include "objects/AnimationController.h"
#include "skillvisuals/Presentation.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Game {
class AnimatedObject;
class GameObject;
class Positioned;
}

namespace Skills {

// Whether the object is a chest that stays closed when struck: the blows of the classes
// with the chest test show nothing on it.
bool IsClosedChest(const Game::GameObject& object);
// After a landed blow: the effect of the row on the target (placed at its world
// position), unless the chest test applies and the target is a closed chest.
void ShowBlowEffect(const Actions::Action& action, Game::GameObject& target, uint32_t row, bool chestTest);

inline constexpr const wchar_t* LightningBladePack =
    L"Metadata/Effects/StatusAilments/spells/lightning_blade/lightning_blade.epk";

// A plain strike whose landed blow shows the row's effect on the target.
template <class Self, uint32_t Row, bool ChestTest> class BlowEffectStrike : public Presentation<Self, Actions::MeleeStrike> {
public:
    using Presentation<Self, Actions::MeleeStrike>::Presentation;

    void OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event) override
    {
        Actions::MeleeStrike::OnHitTarget(target, event);
        if (this->strikeLanded) ShowBlowEffect(*this, target, Row, ChestTest);
    }
};

#define DKR_BLOW_CLASS_(name, row, chest)                      \
    class name : public BlowEffectStrike<name, row, chest> {   \
    public:                                                    \
        static constexpr const char* ClassName = #name;        \
        using BlowEffectStrike::BlowEffectStrike;              \
    };

DKR_BLOW_CLASS_(ClientDoubleStrike, 126, true)
DKR_BLOW_CLASS_(ClientDualStrike, 127, true)
DKR_BLOW_CLASS_(ClientHeavyStrike, 52, false)
DKR_BLOW_CLASS_(ClientInfernalBlow, 15, false)
DKR_BLOW_CLASS_(ClientViperStrike, 22, false)

#undef DKR_BLOW_CLASS_

// Row 53 playing "convhit" on a target within the strike's maximum distance.
class ClientConversionStrike : public Presentation<ClientConversionStrike, Actions::MeleeStrike> {
public:
    static constexpr const char* ClassName = "ClientConversionStrike";
    using Presentation::Presentation;

    void OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event) override;
};

// The melee puncture sounds its impact on the target, landed or not.
class ClientPuncture : public Presentation<ClientPuncture, Actions::MeleeStrike> {
public:
    static constexpr const char* ClassName = "ClientPuncture";
    using Presentation::Presentation;

    void OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event) override;
};

// Each object the swing or the dash reaches, found by id: row 125 (cleave), 130 (sweep),
// 131 (blade flurry) when its hit landed.
class ClientCleave : public Presentation<ClientCleave, Actions::Cleave> {
public:
    static constexpr const char* ClassName = "ClientCleave";
    using Presentation::Presentation;
    void OnHitTarget(const SwingHit& entry) override;
};

class ClientSweep : public Presentation<ClientSweep, Actions::Sweep> {
public:
    static constexpr const char* ClassName = "ClientSweep";
    using Presentation::Presentation;
    void OnHitTarget(const SwingHit& entry) override;
};

class ClientBladeFlurry : public Presentation<ClientBladeFlurry, Actions::BladeFlurry> {
public:
    static constexpr const char* ClassName = "ClientBladeFlurry";
    using Presentation::Presentation;
    void HitEntry(const Entry& entry) override;
};

// Flashes where the caster leaves and arrives (row 12), row 128 on the target struck,
// and the camera smoothing while it jumps.
class ClientFlickerStrike : public Presentation<ClientFlickerStrike, Actions::FlickerStrike> {
public:
    static constexpr const char* ClassName = "ClientFlickerStrike";
    using Presentation::Presentation;
    ~ClientFlickerStrike() override;

    // Without any target the strike ends at once, the camera left alone.
    void Begin() override;
    void OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event) override;
    void TeleportToTarget() override;

    bool started = false;
};

// The landing: a MiscObjects object at the caster (row 2 playing "leapslamnova", row 3
// playing "animate" for look variant 1), then the shared landing.
class ClientLeapSlam : public Presentation<ClientLeapSlam, Actions::LeapSlam> {
public:
    static constexpr const char* ClassName = "ClientLeapSlam";
    using Presentation::Presentation;

    void Land() override;
};

// The lightning blade rides on the weapon in hand from the start to the contact, where
// row 78 flashes 8 units towards the aim.
class ClientLightningStrike : public Presentation<ClientLightningStrike, Actions::LightningStrike> {
public:
    static constexpr const char* ClassName = "ClientLightningStrike";
    using Presentation::Presentation;
    ~ClientLightningStrike() override;

    void Begin() override;
    void OnContact(const Game::AnimationEventBase& event) override;
    // The slash the strike releases is the client's, with the strike's hand and outcome
    // and its target as the slash's origin.
    std::unique_ptr<Actions::StrikeProjectile> CreateStrikeProjectile() override;

    std::shared_ptr<Game::AnimatedObject> weapon;

private:
    void DropBlade();
};

inline constexpr const wchar_t* ShieldChargePushParticle = L"Metadata/Particles/shield_charge/push_sides.pet";
inline constexpr const wchar_t* ShieldChargePushSound = L"Audio/Sound Effects/Skills/Shield_Charge/Push_$(#).oggSG";

// The charge's landed hit shows row 129 on its target (not on a chest that stays closed);
// a bystander shoved aside bursts on its bone nearest to the caster and sounds the push.
class ClientShieldCharge : public Presentation<ClientShieldCharge, Actions::ShieldCharge> {
public:
    static constexpr const char* ClassName = "ClientShieldCharge";
    using Presentation::Presentation;

    void PushAside(Game::Positioned& object) override;
    void HitTargetOnContact() override;
};

// The boss's hook: a chain (row 112) thrown out from the caster and drawn back in step
// with the hook, a flash (row 113) on what it catches and a pull (row 114) hanging on it
// until the hook is back; the caster's last nine body segments are hidden meanwhile.
// Stat 355 slows the chain as it slows the hook.
class ClientDeruruHook : public Presentation<ClientDeruruHook, Actions::DeruruHook>,
                         private Stats::StatChangeListener {
public:
    static constexpr const char* ClassName = "ClientDeruruHook";
    static constexpr uint32_t ChainRow = 112, CaughtRow = 113, PullRow = 114;
    static constexpr size_t HiddenBodySegments = 9;
    using Presentation::Presentation;
    // Takes the chain and the pull off again and shows the caster's whole body.
    ~ClientDeruruHook() override;

    void Begin() override;
    // The hook comes back: "spellcast_chain_in" from the start, then the shared pull.
    void StartPullIn() override;
    // The chain's clip follows the pull's time.
    void SetPullInTime(float seconds) override;
    void OnHookTarget(Game::GameObject& object) override;
    // "playerpull_end" on a pull still hanging on the target.
    void OnHookBack() override;

    Game::AnimationController* ChainController() const;

    std::shared_ptr<Game::AnimatedObject> chain;
    std::shared_ptr<Game::AnimatedObject> pull;
    float chainSpeed = 1.0f;
    bool listeningToStats = false;

private:
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    void DropChain();
    void DropPull();
};

// Row 78's point: 8 world units from the caster towards the aim (offsets truncated), the
// caster's own point when both coincide.
Utility::Point LightningFlashPoint(Utility::Point caster, Utility::Point aim);

// The hammer held in the weapon hand: "hitstart", then "hit"; a landed blow explodes on
// the target (row 63) and the hammer goes; a miss plays "hitend" a quarter of the
// caster's remaining animation later.
class ClientGlacialHammer : public Presentation<ClientGlacialHammer, Actions::MeleeStrike>,
                            public Game::AnimationControllerListener {
public:
    static constexpr const char* ClassName = "ClientGlacialHammer";
    using Presentation::Presentation;
    ~ClientGlacialHammer() override;

    void Begin() override;
    void Update(float elapsed) override;
    void OnContact(const Game::AnimationEventBase& event) override;
    using MeleeStrike::OnAnimationComplete;
    void OnAnimationComplete(Game::AnimationController& controller, int32_t index) override;

    // The hammer's row by the main-hand weapon kind: 18 for kind 15, 17 for kind 18, else 16.
    static uint32_t HammerRow(uint32_t mainHandKind);

    std::shared_ptr<Game::AnimatedObject> hammer;
    bool windUp = false;
    bool finished = false;
    float missCountdown = 0.0f;

private:
    Game::AnimationController* HammerController() const;
    void DetachHammer();
};

}  // namespace Skills
