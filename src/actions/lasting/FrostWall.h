// The frost wall: a line of ice blocks raised across the aimed point, perpendicular to
// the way from the caster. The wall grows from its middle in both directions, one block
// after the other; each block is a world object that blocks movement while it stands,
// shoves hostile actors out of its spot as it emerges, then sinks and goes. Every block
// is driven by a segment, a child action of its own, so that the server's hits of each
// block are applied when that block's time comes.
#pragma once

#include "actions/spells/CheckedSpells.h"
#include "objects/AnimationController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Game {
class GameObject;
}

namespace Actions {

struct ActionRegistration;

// Appends FrostWall's row.
void AppendFrostWallRegistrations(std::vector<ActionRegistration>& rows);

namespace FrostWallConstants {
// Row of "Data/MiscObjects.dat" (1-based) of the ice block.
inline constexpr uint32_t BlockRow = 7;
inline constexpr int32_t BlockSpacing = 7;
// A point whose walk-layer value is below this is too narrow for the wall.
inline constexpr int32_t WalkThreshold = 5;
// How far back towards the caster the start check looks for a wide enough point.
inline constexpr int32_t SearchBack = 6;
inline constexpr float PushSpeed = 60.0f;
// Stats: the blocks' standing time and the delay between blocks in milliseconds, and
// the wall's length (blocks per side = stat / 14 + 1).
inline constexpr int32_t StandingTimeStat = 367, BlockDelayStat = 517, LengthStat = 518;
}  // namespace FrostWallConstants

// Blocks per side of the wall for the length stat: stat / 14 + 1, unsigned.
uint32_t FrostWallBlocksPerSide(int32_t length);

class FrostWall : public CheckedSpell {
public:
    FrostWall(Game::Actor& actor, Skill* skill);
    // A block still standing is removed.
    ~FrostWall() override;

    // A segment: the block sinks after its standing time, and after the delay finishes
    // its strike and starts the next block of its side.
    void Update(float elapsed) override;
    // Casting allowed; a wide enough point at the aim or up to 6 units back towards the
    // caster; the aim in sight unless a target object is cast at from afar.
    bool DoCanStart() override;
    // Brings the aim to where the wall fits and starts the first block of each side.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 22; }
    virtual std::unique_ptr<FrostWall> Clone() const;
    // Makes this segment's block at `start` (pulled back towards the previous block when
    // its spot is too narrow, which ends the side) and lets it emerge.
    virtual void StartSegment(Utility::Point start, float standing, Utility::Point alongCast, Utility::Point next,
                              float delay, int32_t blocksLeft);
    // Shoves a hostile actor that is no protected NPC by `by` at 60 units a second.
    virtual bool PushAside(Game::GameObject& object, Utility::Point by);
    // The end of the block's emerging (it stands) or of its sinking (the segment goes).
    void OnBlockAnimationFinished(Game::AnimationController& controller);

    // Whether this segment will still finish its strike (and start its neighbour).
    bool SpawnPending() const { return wallObject != nullptr && segmentTime > 0.0f && spawnDelay > 0.0f; }

    Game::GameObject* wallObject = nullptr;
    float segmentTime = 0.0f;
    Utility::Point along;
    Utility::Point step;
    float spawnDelay = 0.0f;
    int32_t remaining = 0;
    float duration = 0.0f;
    float nextDelay = 0.0f;

protected:
    // Every field but the block, which each segment makes for itself.
    FrostWall(const FrostWall& other);

private:
    // What the segment hears of its block's animations.
    class BlockListener : public Game::AnimationControllerListener {
    public:
        explicit BlockListener(FrostWall& owner) : owner_(owner) {}
        void OnAnimationComplete(Game::AnimationController& controller, int32_t) override
        {
            owner_.OnBlockAnimationFinished(controller);
        }

    private:
        FrostWall& owner_;
    };

    Game::AnimationController* BlockController() const;
    void OnBlockDestroyed(Game::GameObject* object);
    // Stops hearing the block and asks for its removal; the segment has no block after.
    void RemoveBlock();
    int32_t WalkValue(Utility::Point p) const;

    BlockListener blockListener_{*this};
};

}  // namespace Actions
