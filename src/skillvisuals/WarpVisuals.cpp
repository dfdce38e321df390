// The lightning warp's rune, bursts and squeeze.
#include "skillvisuals/WarpVisuals.h"

#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <algorithm>

namespace Skills {

float WarpSqueeze(float warpTimeLeft) { return std::clamp((warpTimeLeft - WarpSqueezeEnd) * WarpRamp, 0.0f, 1.0f); }

ClientLightningWarp::ClientLightningWarp(const ClientLightningWarp& other) : Presentation(other)
{
    rune = nullptr;
    fadeTime = other.fadeTime;
}

ClientLightningWarp::~ClientLightningWarp()
{
    // An action that ends in mid-squeeze would leave the caster shrunk, so full size is restored
    // here.
    Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    if (caster != nullptr && !caster->PendingRemoval()) SetRenderFactors(*caster, 1.0f, 1.0f);
    if (rune != nullptr) {
        // The listener goes before the removal request, so the rune cannot call back into a
        // destroyed action.
        rune->destroyedEvent.Remove(this, &ClientLightningWarp::OnRuneRemoved);
        if (!rune->PendingRemoval()) rune->RequestRemoval();
        rune = nullptr;
    }
}

void ClientLightningWarp::OnRuneRemoved(Game::GameObject*) { rune = nullptr; }

void ClientLightningWarp::OnCast(const Game::AnimationEventBase& event)
{
    const size_t children = actor->BackgroundActionCount();
    LightningWarp::OnCast(event);
    // One more background action means the shared cast has added its copy, which then stands at
    // the back of the list.
    if (actor->BackgroundActionCount() == children + 1)
        if (auto* copy = dynamic_cast<ClientLightningWarp*>(actor->BackgroundActions().back().get()))
            copy->OnWarpStart(copy->warpDelay);
}

void ClientLightningWarp::OnWarpStart(float duration)
{
    // The warp time is never below the least delay, and the rune's speed follows it, so
    // a delay of 0 or less gives no division by 0.
    SetWarpDelay(duration);
    Game::GameObject& shown = SpawnPlaying(*this, 64, "lighting_warprune", 1.2f / warpDelay);
    PlaceAtWorldPoint(shown, targetPoint);
    rune = &shown;
    shown.destroyedEvent.Add(this, &ClientLightningWarp::OnRuneRemoved);
}

void ClientLightningWarp::PreWarpStrike(Utility::Point at)
{
    PlaceAtWorldPoint(SpawnPlaying(*this, 65, "explodeup"), at);
    LightningWarp::PreWarpStrike(at);
}

void ClientLightningWarp::Warp(Utility::Point at)
{
    PlaceAtWorldPoint(SpawnPlaying(*this, 66, "explodedown"), targetPoint);
    LightningWarp::Warp(at);
    // A non-zero value starts the growth clock, as Update reads 0 as not growing.
    fadeTime = 0.001f;
}

void ClientLightningWarp::Update(float elapsed)
{
    // An ended copy is taken off the actor's list (and destroyed) by the shared update.
    if (ended) {
        // This call may destroy the object, so no member is touched after it.
        LightningWarp::Update(elapsed);
        return;
    }
    LightningWarp::Update(elapsed);
    if (ended) return;
    float scale = 0.0f;
    if (warpDelay > WarpSqueezeEnd && warpDelay < WarpSqueezeStart) {
        scale = WarpSqueeze(warpDelay);
    } else {
        if (fadeTime == 0.0f) return;
        fadeTime += elapsed;
        if (fadeTime > WarpSqueezeStart) {
            fadeTime = 0.0f;
            scale = 1.0f;
        } else if (fadeTime > WarpSqueezeEnd) {
            scale = WarpSqueeze(fadeTime);
        } else {
            return;
        }
    }
    SetRenderFactors(CasterOf(*this), scale, scale);
}

}  // namespace Skills
