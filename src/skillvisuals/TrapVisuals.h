// Watchers that follow an animation: the bear trap holds its trap closed on its victim
// while the victim carries the trap's debuff of this cast, and the dance keeps a copy on
// the caster's list until the caster's next animation.
#pragma once

#include "actions/monsters/Departures.h"
#include "actions/spells/CheckedSpells.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/Life.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>
#include <memory>

namespace Skills {

class ClientTrapBeartrap : public Presentation<ClientTrapBeartrap, Actions::TrapBeartrap>, public Game::LifeListener {
public:
    static constexpr const char* ClassName = "ClientTrapBeartrap";
    using Presentation::Presentation;
    ~ClientTrapBeartrap() override;

    // The trap fires: the cast, the trap (row 91 playing "release") where the trap now
    // stands after moving towards its victim, and a copy watching a living victim.
    void DoBegin() override;
    // The copy leaves once ended.
    void Update(float elapsed) override;
    void OnDeath(Game::Life& life, uint32_t killer) override;
    void OnBuffRemoved(Game::Life& life, const Game::BuffEntry& entry) override;
    // The trap's "contact": its animation holds there.
    void OnTrapEvent(const Game::AnimationEventBase& event);

    // The trap is held by id and looked up on use: it may be gone.
    uint32_t trapId = 0;
    bool held = false;
    bool ended = false;
    bool registered = false;

    Game::GameObject* Trap() const;

private:
    class TrapListener : public Game::AnimationControllerListener {
    public:
        explicit TrapListener(ClientTrapBeartrap& owner) : owner_(owner) {}
        void OnAnimationEvent(const Game::AnimationEventBase& event) override { owner_.OnTrapEvent(event); }

    private:
        ClientTrapBeartrap& owner_;
    };

    Game::AnimationController* TrapController() const;
    // The watching copy of the cast.
    ClientTrapBeartrap& StartWatch(Game::GameObject& victim);

    TrapListener trapListener_{*this};
};

class ClientDance : public Presentation<ClientDance, Actions::Dance>, public Game::AnimatedListener {
public:
    static constexpr const char* ClassName = "ClientDance";
    using Presentation::Presentation;
    ~ClientDance() override;

    // The shared dance, then a copy that watches the caster's animations from now on.
    void Begin() override;
    // The copy leaves once ended; the cast ends on its second update.
    void Update(float elapsed) override;
    // Hears the caster's animated object and its controller.
    void StartDanceWatch(ClientDance& copy);
    void OnAnimatedObjectDetached(Game::Animated& animated) override;

    bool registeredWithAnimated = false;
    bool ended = false;

private:
    class StartListener : public Game::AnimationControllerListener {
    public:
        explicit StartListener(ClientDance& owner) : owner_(owner) {}
        void OnAnimationStarted(const Game::AnimationPlayState&, bool) override { owner_.ended = true; }

    private:
        ClientDance& owner_;
    };

    void StopHearingController();

    StartListener startListener_{*this};
    // The controller heard, while registered with it.
    Game::AnimationController* controller_ = nullptr;
};

}  // namespace Skills
