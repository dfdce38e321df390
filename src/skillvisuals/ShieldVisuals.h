// The shields and buffs whose look lasts as long as the buff their cast put on the
// caster: the cast's lasting copy (on the caster actor's list of running children)
// watches the caster's Life, attaches the look when the buff is there (waiting up to
// 3 seconds for it), takes it off when the buff goes, and leaves.
#pragma once

#include "actions/lasting/LastingSpells.h"
#include "actions/spells/BuffSpells.h"
#include "objects/AnimationController.h"
#include "objects/Life.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Game {
class AnimatedObject;
class AttachedAnimatedObject;
}

namespace Skills {

// How long a lasting copy waits for its buff before it leaves.
inline constexpr float BuffWaitSeconds = 3.0f;
// The lightning shield's pack on the off-hand visual.
inline constexpr const wchar_t* LightningShieldPack =
    L"Metadata/Effects/StatusAilments/spells/electrical_repulse/sheildepk.epk";

// The attachments of the animated object the caster shows; null without one.
Game::AttachedAnimatedObject* CasterAttachments(const Actions::Action& action);
// The same for the object's shown animated object.
Game::AttachedAnimatedObject* CasterAttachmentsOf(const Game::GameObject& object);
// The attachments of an animated object; null without.
Game::AttachedAnimatedObject* AttachmentsOfAnimated(Game::AnimatedObject& object);
// The burning aura's horizontal scale: (10 x (100 + s) / 100, integer) / size.
float RighteousFireAuraScale(int32_t areaIncrease, int32_t effectSize);

// A lasting copy that shows an object attached to the caster while its own buff (the
// shared class's) lasts; Self attaches the look (AttachLook).
template <class Self, class Shared> class LastingLook : public Presentation<Self, Shared> {
public:
    using Presentation<Self, Shared>::Presentation;

    // The look leaves the caster with the copy.
    ~LastingLook() override { DetachLook(); }

    // Registers with the caster's Life, then shows the look at once when the buff is
    // already there, else waits for it.
    void Watch(uint16_t castSequenceId) override
    {
        Shared::Watch(castSequenceId);
        if (this->ended) return;
        if (HasBuff())
            static_cast<Self&>(*this).AttachLook();
        else
            waitTime = BuffWaitSeconds;
    }
    void OnBuffAdded(Game::Life&, const Game::BuffEntry& entry) override
    {
        if (waitTime > 0.0f && entry.buff && this->IsOwnBuff(*entry.buff)) {
            static_cast<Self&>(*this).AttachLook();
            waitTime = 0.0f;
        }
    }
    // An ended copy leaves; a waiting one leaves when its wait runs out.
    void Update(float elapsed) override
    {
        if (!this->ended && waitTime > 0.0f) {
            waitTime -= elapsed;
            if (waitTime > 0.0f) return;
            waitTime = 0.0f;
            this->ended = 1;
        }
        if (this->ended && this->isChild) this->actor->RemoveBackgroundAction(*this);
    }

    // Whether the caster's Life holds the own buff.
    bool HasBuff() const;
    // Attaches the object to the caster's shown animated object.
    void AttachLook(uint32_t row, int32_t point, const float* transform, bool copyTransform);
    // Takes the look off the caster when it is still attached there, and lets it go.
    void DetachLook();

    std::shared_ptr<Game::AnimatedObject> look;
    float waitTime = 0.0f;
};

class ClientFireShield : public LastingLook<ClientFireShield, Actions::FireShield>,
                         public Game::AnimationControllerListener {
public:
    static constexpr const char* ClassName = "ClientFireShield";
    using LastingLook::LastingLook;
    ~ClientFireShield() override;

    // The lasting copy, then the cast's flash at the caster (row 79).
    void OnCast(const Game::AnimationEventBase& event) override;
    // Row 69, 117 for look variant 1, playing "spinsheild".
    void AttachLook();
    // What hangs on the shield bursts; the copy ends when the first burst has played.
    void OnOwnBuffRemoved(const Game::Buff& buff) override;
    using FireShield::OnAnimationComplete;
    void OnAnimationComplete(Game::AnimationController& controller, int32_t index) override;

private:
    // The controller of the first burst, heard until it completes.
    Game::AnimationController* burst_ = nullptr;
};

class ClientIceShield : public LastingLook<ClientIceShield, Actions::IceShield> {
public:
    static constexpr const char* ClassName = "ClientIceShield";
    using LastingLook::LastingLook;

    // Row 107 playing "frozen_barrier"; look variant 1: row 108 on the "root" bone, still.
    void AttachLook();
    // Look variant 1 goes at once; the other plays "frozen_barrierend" first.
    void OnOwnBuffRemoved(const Game::Buff& buff) override;
};

class ClientRighteousFire : public LastingLook<ClientRighteousFire, Actions::RighteousFire> {
public:
    static constexpr const char* ClassName = "ClientRighteousFire";
    using LastingLook::LastingLook;

    // Only the plain look (variant 0): row 84 under a scaling of the aura's radius.
    void AttachLook();

    // Kept by the action while the aura hangs on the caster.
    float auraTransform[16] = {};
};

// The shield's pack rides on the off-hand visual while the shield lasts.
class ClientLightningShield : public Presentation<ClientLightningShield, Actions::LightningShield> {
public:
    static constexpr const char* ClassName = "ClientLightningShield";
    using Presentation::Presentation;
    ~ClientLightningShield() override;

    // Only with an off-hand visual: the pack on it, then the shared watch; without one the
    // copy, hearing nothing, ends at once.
    void Watch(uint16_t castSequenceId) override;
    // A new or cleared off-hand visual no longer carries the pack.
    void OnSlotSet(const Game::VisibleEquipmentSlot& slot) override;
    void OnSlotCleared(const Game::VisibleEquipmentSlot& old) override;

    bool packApplied = false;
};

// The blood rage: a flash at the cast, and its exit when the buff this cast applied goes.
class ClientBloodRage : public Presentation<ClientBloodRage, Actions::ImmortalCall>, public Game::LifeListener {
public:
    static constexpr const char* ClassName = "ClientBloodRage";
    using Presentation::Presentation;
    ClientBloodRage(const ClientBloodRage& other);
    ~ClientBloodRage() override;

    uint32_t GetAnimation() const override { return 17; }
    // Row 8 playing "bloodfrenzy_cast" at the caster, then the lasting copy.
    void OnCast(const Game::AnimationEventBase& event) override;
    // The lasting copy leaves once ended.
    void Update(float elapsed) override;
    std::unique_ptr<ClientBloodRage> Clone() const;
    // Records the cast's sequence id and registers with the caster's Life.
    void Watch(uint16_t castSequenceId);
    void OnBuffRemoved(Game::Life& life, const Game::BuffEntry& entry) override;

    bool ended = false;
    uint16_t castSequence = 0;
    bool registered = false;
};

class ClientPhaseRun : public Presentation<ClientPhaseRun, Actions::PhaseRun> {
public:
    static constexpr const char* ClassName = "ClientPhaseRun";
    using Presentation::Presentation;

    // The lasting copy, then row 23 playing "start" at the caster.
    void OnCast(const Game::AnimationEventBase& event) override;
    // Row 23 playing "end" at the caster when the buff came from this cast.
    void OnPhaseRunEnded(bool fromThisCast) override;
};

}  // namespace Skills
