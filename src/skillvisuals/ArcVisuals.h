// Arc's bolts: each jump of the chain draws an effect object stretched and tilted between
// two anchors lifted to their objects' root bones, re-aimed every update while the jump
// lasts, with a flash and a particle burst on the object struck. A cast at the ground draws one bolt to the
// point and leaves it.
#pragma once

#include "actions/lasting/Arc.h"
#include "objects/Animated.h"
#include "platform/gfx/D3DXMath.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>

namespace Animation {
class ClientAnimationController;
}

namespace Skills {

// The bolt's row and its art's length for factor 1, by look variant.
uint32_t ArcBoltRow(int32_t lookVariant);
float ArcBoltBaseLength(int32_t lookVariant);
inline constexpr uint32_t ArcFlashRow = 111;
// The burst on the struck object's bone nearest to the one the jump came from.
inline constexpr const wchar_t* ArcEndParticle = L"Metadata/Particles/arc/end.pet";

class ClientArc : public Presentation<ClientArc, Actions::Arc>, public Game::AnimatedListener {
public:
    static constexpr const char* ClassName = "ClientArc";
    using Presentation::Presentation;
    // The shared fields; the bolt, its anchors and the registrations are the copy's own.
    ClientArc(const ClientArc& other);
    ~ClientArc() override;

    // The shared chain, then the bolt re-aimed.
    void Update(float elapsed) override;
    // The shared cast; at the ground, one bolt from the caster to the point and a flash.
    void OnCast(const Game::AnimationEventBase& event) override;
    // A jump: the shared strike, then the bolt from `from` to the object struck, the
    // burst on its bone nearest to `from` and the flash.
    void StrikeLink(Game::GameObject& struck, Game::GameObject& from) override;
    void OnAnimatedObjectAttached(Game::Animated& animated) override;
    void OnAnimatedObjectDetached(Game::Animated& animated) override;

    // Places, turns, stretches and tilts the bolt between the anchors.
    void UpdateBeam();

    Game::GameObject* bolt = nullptr;
    Game::GameObject* startObject = nullptr;
    const Animation::ClientAnimationController* startController = nullptr;
    Platform::D3DXVECTOR3 startPoint{0.0f, 0.0f, 0.0f};
    const Animation::ClientAnimationController* endController = nullptr;
    Platform::D3DXVECTOR3 endPoint{0.0f, 0.0f, 0.0f};
    bool listeningToTarget = false;
    bool listeningToStart = false;

private:
    void CreateBoltObject();
    void ListenToStart(Game::GameObject& start);
    void OnBoltRemoved(Game::GameObject* object);
    void OnStartObjectRemoved(Game::GameObject* object);
};

}  // namespace Skills
