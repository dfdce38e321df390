// Lightning that projectiles leave as they fly: the crackling trail of the lightning
// strike's slash, and the ball lightning's beams to what it strikes and bolts to the
// ground around it.
#pragma once

#include "actions/projectiles/ArrowVariants.h"
#include "actions/projectiles/SpellProjectile.h"
#include "platform/gfx/D3DXMath.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>

namespace Skills {

// The slash's trail: a piece every 0.05 s of MiscAnimated row 76 or 77, turned up to
// 0.5 radians off the flight in steps of 0.1.
inline constexpr float SlashPieceSeconds = 0.05f;
inline constexpr uint32_t SlashPieceRows[2] = {76, 77};
inline constexpr const wchar_t* SlashHitParticle = L"Metadata/Particles/lightning_slash/impact_small.pet";
// The piece's facing for a flight facing and the draw RandomBelow(11).
float SlashPieceFacing(float flightFacing, uint32_t draw);

// The projectile a LightningStrike strike releases, made by the strike's presentation
// (not registered).
class ClientLightningSlash : public Presentation<ClientLightningSlash, Actions::StrikeProjectile> {
public:
    static constexpr const char* ClassName = "ClientLightningSlash";
    // The strike's hand and outcome, and the object it struck (which the slash never hits).
    ClientLightningSlash(Game::Actor& actor, Actions::Skill* skill, bool mainHand, uint8_t strikeLanded,
                         Game::GameObject* origin);

    // A slash launched outside the active window goes at once; otherwise a trail piece
    // at the projectile every 0.05 s.
    void Update(float elapsed) override;
    // A particle on the nearest bone of the object hit, then the hits.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
    // Notes whether the projectile starts outside the active window, then the shared
    // launch (the struck object already hit, flat).
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    float pieceTimer = 0.0f;
    uint8_t outsideWindow = 0;
};

// Ball lightning's beams: MiscAnimated row 121 to a struck object, row 122 to the ground.
inline constexpr uint32_t BallBeamRow = 121;
inline constexpr uint32_t BallGroundBoltRow = 122;
inline constexpr float BallBoltSeconds = 0.3f;
// A beam art of this many render units is drawn at Y scale 1.
inline constexpr float BallBeamArtLength = 145.0f;

// The ground bolt's point for the draws RandomBelow(676) (distance squared) and
// RandomBelow(1024) (direction) around the ball.
Utility::Point GroundBoltPoint(Utility::Point ball, uint32_t distanceDraw, uint32_t directionDraw);

// Where a beam stands and how it is turned, stretched and tilted between two render
// points; a beam with no horizontal length keeps its tilt.
struct BeamPlacement {
    float facing;
    float lengthScale;
    bool tilted;
    float tilt;
};
BeamPlacement PlaceBeamBetween(const Platform::D3DXVECTOR3& start, const Platform::D3DXVECTOR3& end);

class ClientBallLightning : public Presentation<ClientBallLightning, Actions::BallLightning> {
public:
    static constexpr const char* ClassName = "ClientBallLightning";
    using Presentation::Presentation;
    // The shared state; the copy shows no beam yet and waits a whole bolt interval.
    ClientBallLightning(const ClientBallLightning& other);
    // Stops watching its ends and removes a beam still shown.
    ~ClientBallLightning() override;

    // The shared strikes; a beam copy keeps its beam between its ends; the flying ball
    // sends a bolt to the ground every 0.3 s.
    void Update(float elapsed) override;
    // The shared strike, then a beam copy from the ball to the object.
    void ApplyProjectileHit(Game::GameObject& object) override;
    using BallLightning::ApplyProjectileHit;

    void ShowStrike(Game::GameObject& target, Game::GameObject* start);
    void ShowGroundBolt(Utility::Point point, Game::GameObject* start);
    // Follows the ends: the beam from the start's root bone to the end's.
    void PlaceBeam();

    Game::GameObject* beam = nullptr;
    Game::GameObject* beamStart = nullptr;
    Platform::D3DXVECTOR3 startPoint{0.0f, 0.0f, 0.0f};
    Platform::D3DXVECTOR3 endPoint{0.0f, 0.0f, 0.0f};
    float boltTimer = BallBoltSeconds;

private:
    ClientBallLightning& AddBeamCopy();
    void WatchStart(Game::GameObject* start);
    void ShowBeam(uint32_t row);
    void OnStartGone(Game::GameObject* object);
    void OnBeamGone(Game::GameObject* object);
};

}  // namespace Skills
