// The lightning warp as seen: a rune at the destination for the whole delay, a burst
// where the caster leaves and one where it arrives, and the caster squeezed flat before
// it leaves and grown back after it arrives.
#pragma once

#include "actions/lasting/LightningWarp.h"
#include "skillvisuals/Presentation.h"

namespace Game {
class GameObject;
}

namespace Skills {

// The squeeze window before departure and the growth window after arrival, in seconds.
inline constexpr float WarpSqueezeStart = 0.34f, WarpSqueezeEnd = 0.18f, WarpRamp = 6.25f;

// The caster's scale at warp time w left before departure: (w - 0.18) x 6.25 clamped to
// [0, 1], for w strictly between 0.18 and 0.34.
float WarpSqueeze(float warpTimeLeft);

class ClientLightningWarp : public Presentation<ClientLightningWarp, Actions::LightningWarp> {
public:
    static constexpr const char* ClassName = "ClientLightningWarp";
    using Presentation::Presentation;
    // The copy shares no rune: only the action that showed it hears of its removal.
    ClientLightningWarp(const ClientLightningWarp& other);
    // The caster drawn at full size again and the rune taken away.
    ~ClientLightningWarp() override;

    // The shared cast, then the rune for the copy's delay.
    void OnCast(const Game::AnimationEventBase& event) override;
    // The shared timeline, then the caster's squeeze or growth.
    void Update(float elapsed) override;
    // The burst where the caster leaves (row 65 playing "explodeup").
    void PreWarpStrike(Utility::Point at) override;
    // The burst at the destination (row 66 playing "explodedown"); the growth starts.
    void Warp(Utility::Point at) override;
    // Row 64 at the target point playing "lighting_warprune" over the delay.
    void OnWarpStart(float duration);

    Game::GameObject* rune = nullptr;
    float fadeTime = 0.0f;

private:
    void OnRuneRemoved(Game::GameObject* object);
};

}  // namespace Skills
