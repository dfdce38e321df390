// Spells whose effect lasts on their user: shields, the burning aura and the burst of
// speed. The cast is an ordinary spell; on "contact" it spawns a child that watches the
// owner's Life until the buff of its own name is removed, then goes. The buffs are the
// server's; the children apply the server's hits that belong to the effect.
#pragma once

#include "actions/AuraAction.h"
#include "objects/Actor.h"
#include "objects/Life.h"
#include "objects/components/Inventories.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Appends the rows of the lasting spells that have a shared factory.
void AppendLastingSpellRegistrations(std::vector<ActionRegistration>& rows);

// 0.092 x 380 as a float, truncated: the burning aura's size in world units.
inline constexpr int32_t RighteousFireEffectSize = 34;

class LastingSpell : public SpellAction, public Game::LifeListener {
public:
    LastingSpell(Game::Actor& actor, Skill* skill, uint16_t typeId);
    // A watching child stops listening to the owner's Life.
    ~LastingSpell() override;

    // Spawns the lasting child and has it watch the owner.
    void OnCast(const Game::AnimationEventBase& event) override;
    // A child whose buff has gone removes itself.
    void Update(float elapsed) override;
    // A copy of the action, neither listening nor ended.
    virtual std::unique_ptr<LastingSpell> Clone() const = 0;
    // The buff the child stands for.
    virtual std::wstring_view GetEffectName() const = 0;
    // Called on the new child with the casting action's sequence id.
    virtual void Watch(uint16_t castSequenceId);
    // Whether the removed buff is the child's own: by definition row.
    virtual bool IsOwnBuff(const Game::Buff& buff) const;
    // The own buff has been removed.
    virtual void OnOwnBuffRemoved(const Game::Buff& buff);

    void OnBuffRemoved(Game::Life& life, const Game::BuffEntry& entry) override;

    // Registers with the owner's Life; nothing for an owner without one.
    void WatchOwnerLife();
    void StopWatchingOwnerLife();
    void SpawnLastingChild();

    uint8_t listening = 0;
    uint8_t ended = 0;

protected:
    LastingSpell(const LastingSpell& other);
    Game::Life* OwnerLife() const;
    // The first buff of the owner's Life with the definition that the owner itself applied.
    const Game::Buff* FindOwnBuff(std::wstring_view id) const;
    // Whether the actor's child list holds an action of the type (and of the skill, when given).
    bool HasChildOfType(uint16_t type, const Skill* ofSkill = nullptr) const;
};

class FireShield : public LastingSpell {
public:
    FireShield(Game::Actor& actor, Skill* skill);
    uint32_t GetAnimation() const override { return 17; }
    std::unique_ptr<LastingSpell> Clone() const override;
    std::wstring_view GetEffectName() const override { return L"fire_shield"; }
    // The shield's closing burst is the hits of the finished strike.
    void OnOwnBuffRemoved(const Game::Buff& buff) override;
    // What is seen removes the child after its fade-out.
    void Update(float) override {}
};

class IceShield : public LastingSpell {
public:
    IceShield(Game::Actor& actor, Skill* skill);
    // A shield of the same skill already running: done at once, without a cast.
    void DoBegin() override;
    uint32_t GetAnimation() const override { return 25; }
    std::unique_ptr<LastingSpell> Clone() const override;
    std::wstring_view GetEffectName() const override { return L"ice_shield"; }
};

class RighteousFire : public LastingSpell {
public:
    RighteousFire(Game::Actor& actor, Skill* skill);
    // Not while a burning child runs.
    bool CanStart() override;
    // No child at exactly 1 life, nor while one runs.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 24; }
    std::unique_ptr<LastingSpell> Clone() const override;
    // "demon_righteous_fire" when stat 356 is 1.
    std::wstring_view GetEffectName() const override;

    int32_t effectSize = RighteousFireEffectSize;
};

class PhaseRun : public LastingSpell {
public:
    PhaseRun(Game::Actor& actor, Skill* skill);
    uint32_t GetAnimation() const override { return 17; }
    std::unique_ptr<LastingSpell> Clone() const override;
    std::wstring_view GetEffectName() const override { return L"phase_run"; }
    // Keeps the cast's sequence id to tell its own buff from a later cast's.
    void Watch(uint16_t castSequenceId) override;
    // By the Id text of the buff's definition.
    bool IsOwnBuff(const Game::Buff& buff) const override;
    void OnOwnBuffRemoved(const Game::Buff& buff) override;
    // What is seen of the end; true when the buff came from this very cast.
    virtual void OnPhaseRunEnded(bool fromThisCast) { (void)fromThisCast; }

    int32_t castSequenceId = 0;
};

class LightningShield : public LastingSpell, public Game::ActorListener, public Game::VisibleEquipmentListener {
public:
    LightningShield(Game::Actor& actor, Skill* skill);
    // Stops listening to the owner's Actor and Inventories as well.
    ~LightningShield() override;
    // Strikes back once per reported attacker that still exists.
    void Update(float elapsed) override;
    // Free while the owner carries its own shield buff.
    int32_t GetManaCost() override;
    // The owner's own shield of this skill: done at once; of another skill: cast again.
    void DoBegin() override;
    uint32_t GetAnimation() const override { return 17; }
    std::unique_ptr<LastingSpell> Clone() const override;
    std::wstring_view GetEffectName() const override { return L"lightning_shield"; }
    void Watch(uint16_t castSequenceId) override;
    // One strike: the hits of the finished strike are applied; what is seen draws the
    // lightning towards the object.
    virtual void Strike(Game::GameObject& object);

    // The owner blocked an attack of the object.
    void OnBlock(int32_t attackerId) override;
    void OnSlotSet(const Game::VisibleEquipmentSlot&) override {}
    void OnSlotCleared(const Game::VisibleEquipmentSlot&) override {}

    // Reported since the last update, in order; a repeated id strikes twice.
    std::vector<uint32_t> attackers;

protected:
    LightningShield(const LightningShield& other);

private:
    Game::Inventories* OwnerInventories() const;
};

}  // namespace Actions
