// The fuse arrow: a bow arrow whose charge waits on what it struck (its life's fuse orb
// buff, its death) or on the ground, and then bursts once.
#pragma once

#include "actions/projectiles/ArrowVariants.h"
#include "skillvisuals/BowArrows.h"

#include <cstdint>

namespace Skills {

// The burst's MiscAnimated row and the fuse arrow's own look (what stays stuck).
inline constexpr uint32_t FuseBurstRow = 25;
inline constexpr uint32_t FuseArrowLookRow = 24;
// The burst art's radius in world units.
inline constexpr int32_t FuseBurstBaseSize = 15;
// How long a living target has for its fuse orb buff to appear.
inline constexpr float FuseOrbWaitSeconds = 0.3f;
inline constexpr const wchar_t* FuseOrbBuff = L"fuse_arrow_orb";

class ClientFuseArrow : public BowArrowPresentation<ClientFuseArrow, Actions::FuseArrow> {
public:
    static constexpr const char* ClassName = "ClientFuseArrow";
    using BowArrowPresentation::BowArrowPresentation;
    // Keeps the counts and the fuse; the copy watches no arrow on the ground.
    ClientFuseArrow(const ClientFuseArrow& other);
    ~ClientFuseArrow() override;

    // A watcher counts its ground fuse down (bursting at 0), goes once it has burst, and
    // drops the target's stuck fuse arrows and itself when the orb never came.
    void Update(float elapsed) override;
    // A struck living object gets a watcher; a dead one bursts at once; then the hits.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
    // The trail stops; an arrow that ends its flight leaves a ground fuse where nothing
    // living was struck, and sticks in what it struck.
    void OnProjectileFinished(bool continues) override;
    // Watches the life; without the orb buff yet, waits for it a little.
    void AttachToLife(Game::Life& life) override;
    // The ground fuse burnt down: a burst at the target point, the lying arrow gone.
    void Detonate() override;
    void OnFuseTargetDeath() override;
    void OnFuseBuffAdded(const Game::BuffEntry& entry) override;
    void OnFuseBuffRemoved(const Game::BuffEntry& entry) override;

    // The burst of that many charges at the point: MiscAnimated row 25 scaled R / 15, the
    // stuck fuse arrows taken out of the target.
    void ExplodeAt(Utility::Point at, int32_t charges);

    uint8_t done = 0;
    float orbWait = 0.0f;
    Game::GameObject* groundArrow = nullptr;

private:
    bool IsFuseOrb(const Game::BuffEntry& entry) const;
    Utility::Point TargetPosition() const;
    void OnGroundArrowGone(Game::GameObject* object);
    void DropStuckFuseArrows();
};

}  // namespace Skills
