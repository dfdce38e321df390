// Placement of world objects: every world object type has a Positioned component at
// index 0. It holds the object's position in world units and its drawn position, its
// facing, height and size, files the object in the tile map's cell buckets, walks it
// step by step towards a destination, and exchanges its state with the server.
#pragma once

#include "app/MathHelpers.h"
#include "objects/Animated.h"
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/Occupancy.h"
#include "objects/types/ObjectType.h"
#include "terrain/TileMap.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

namespace Terrain {
class TileMap;
}

namespace Game {

class GameObject;
class Positioned;

// Space (drawn) units per world unit and back, height units to space units and back.
inline constexpr float SpaceUnitsPerWorldUnit = 250.0f / 23.0f;
inline constexpr float WorldUnitsPerSpaceUnit = 0.092f;
inline constexpr float SpaceUnitsPerHeightUnit = 7.8125f;
inline constexpr float HeightUnitsPerSpaceUnit = 0.128f;
inline constexpr float TwoPi = 6.2831855f;
// z while the object has no explicit height.
inline constexpr float NoZ = FLT_MAX;
// Position of an object that was never placed.
inline constexpr int32_t Unplaced = static_cast<int32_t>(0x80000000u);

// Subtracts 2 pi while the angle is at least 2 pi; angles below 0 stay as they are.
float ReduceRotation(float rotation);
// The drawn position of a world-unit position: the centre of its unit.
Utility::PointF CentredDrawnPosition(Utility::Point position);
// 2 pi - atan2(from x - to x, from y - to y).
float FacingAngle(Utility::Point from, Utility::Point to);

class PositionListener {
public:
    virtual ~PositionListener() = default;
    virtual void OnWalkStarted(GameObject& object, Utility::Point destination) { (void)object, (void)destination; }
    virtual void OnWalkArrived(GameObject& object) { (void)object; }
    virtual void OnWalkBlocked(GameObject& object) { (void)object; }
    virtual void OnWalkStopped(GameObject& object) { (void)object; }
    virtual void OnPositionChanged(GameObject& object, int32_t x, int32_t y) { (void)object, (void)x, (void)y; }
};

// Answers whether another object blocks a walk.
using StepPredicate = std::function<bool(const Positioned& other)>;

class PositionedType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Positioned";

    explicit PositionedType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "scale" (percent) and "object_size".
    bool SetInt(const std::string& key, int32_t value) override;
    // "blocking", "static" and "force_placement".
    bool SetBool(const std::string& key, bool value) override;
    ObjectType& Owner() const { return *owner_; }

    int32_t SizeLessOne() const { return sizeLessOne_; }
    bool Blocking() const { return blocking_; }
    bool ForcePlacement() const { return forcePlacement_; }
    bool Static() const { return static_; }
    float Scale() const { return scale_; }

private:
    ObjectType* owner_;
    int32_t sizeLessOne_ = 0;
    bool blocking_ = false;
    bool forcePlacement_ = false;
    bool static_ = false;
    float scale_ = 1.0f;
};

class Positioned : public NetworkedComponent, public PathOccupant {
public:
    enum Flag : uint32_t {
        AttachedToParent = 0x01,
        MayPassBlocked = 0x02,
        BlockingFlag = 0x04,
        Flipped = 0x08,
        FacesWalk = 0x10,
        RotationChanged = 0x20,
        WalkChanged = 0x40,
        PositionChanged = 0x80,
    };
    enum DeltaBit : uint32_t { DeltaRotation = 0x08, DeltaPosition = 0x10, DeltaWalk = 0x20 };

    Positioned(ObjectInstance& owner, PositionedType& type);
    ~Positioned() override;
    // Takes the object out of the tile map it is filed in.
    void Unfile();

    void OnCreated() override;
    void Tick(float elapsed) override;
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override;
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override;

    // Checked placement: false (nothing changed) outside the area or, for a blocking
    // object or mode 1 and 2, in occupied space (mode 2 also counts non-blocking
    // objects).
    bool SetPosition(Utility::Point position, int32_t mode, Utility::PointF drawn);
    bool SetPositionCentred(Utility::Point position, int32_t mode);
    // Unchecked placement. A position outside the area is refused (false): the tile
    // map cannot file it.
    bool PlaceAt(Utility::Point position, Utility::PointF drawn);
    bool Teleport(Utility::Point position);
    // The first free spot of the rings 0 to 10 around the centre, each tried as
    // SetPosition tries it in that mode.
    bool PlaceNear(Utility::Point centre, int32_t mode = 0);
    // Starts, replaces or (speed 0) stops a walk.
    void MoveTo(Utility::Point destination, int32_t destinationHeight, float speed, uint32_t layer,
                StepPredicate predicate);
    // A walk that nothing blocks, the orientation kept: how objects are shoved aside.
    void PushTo(Utility::Point destination, float speed);
    void ClearBlocking();
    void SetBlocking();
    void FacePoint(Utility::PointF point, bool turnAway);
    // z when the height is set, else minus the terrain height under the drawn position.
    float GetZ() const;
    struct WorldPoint {
        Utility::PointF drawn;
        Utility::Point position;
        int32_t height;
        float z;
    };
    WorldPoint LocalToWorld(float x, float y, float z) const;

    // A listener stays alive while it can be told, or removes itself first.
    void AddListener(PositionListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(PositionListener* listener);

    // Tile map filing.
    int32_t TileX() const override { return position_.x; }
    int32_t TileY() const override { return position_.y; }
    Terrain::BucketKind TileBucket() const override;
    int32_t OccupantSize() const override { return sizeLessOne_; }
    uint8_t OccupantTeam() const override;

    PositionedType& Type() const { return *type_; }
    GameObject& Object() const;
    Utility::Point Position() const { return position_; }
    Utility::PointF Drawn() const { return drawn_; }
    float Rotation() const { return rotation_; }
    void SetRotation(float rotation) { rotation_ = rotation; }
    float Z() const { return z_; }
    int32_t Height() const { return height_; }
    // An explicit height and its z; NoHeight with NoZ gives the object no height.
    void SetHeight(int32_t height, float z)
    {
        height_ = height;
        z_ = z;
    }
    float Scale() const { return scale_; }
    void SetScale(float scale) { scale_ = scale; }
    int32_t SizeLessOne() const { return sizeLessOne_; }
    void SetSize(int32_t size) { sizeLessOne_ = static_cast<int32_t>(static_cast<uint32_t>(size) - 1u); }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    bool Walking() const { return walk_.StepInterval() != 0.0f; }
    const LineWalk& Walk() const { return walk_; }
    uint32_t WalkLayer() const { return walkLayer_; }
    float InterpolationRate() const { return rate_; }
    // The drawn movement of the running interpolation (z NoZ while flat).
    Utility::PointF MovementDelta() const { return delta_; }
    float MovementDeltaZ() const { return deltaZ_; }

private:
    // Re-files a static object whose animated object changed, so its hull follows.
    class StaticHull : public AnimatedListener {
    public:
        explicit StaticHull(Positioned& owner) : owner_(owner) {}
        void OnAnimatedObjectAttached(Animated& animated) override;

    private:
        Positioned& owner_;
    };

    Terrain::TileMap* Map() const;
    bool InArea(Utility::Point position) const;
    bool IsPlacementBlocked(Utility::Point position, int32_t size, int32_t mode) const;
    bool IsStepBlocked(Utility::Point position, int32_t height) const;
    // Stores the place and files it under the manager's iteration guard.
    void File(Utility::Point position, Utility::PointF drawn);
    void StopWalk();
    void StopWalkAndTell();
    void MarkMoved();
    template <class Call> void Tell(Call&& call);

    StaticHull staticHull_{*this};
    // The map the object is filed in: the destructor runs after the game object's
    // own part is gone and cannot ask the world.
    Terrain::TileMap* filedIn_ = nullptr;
    float scale_ = 1.0f;
    PositionedType* type_;
    Utility::PointF drawn_;
    Utility::Point position_{Unplaced, Unplaced};
    float rotation_ = 0.0f;
    float z_ = NoZ;
    int32_t height_ = NoHeight;
    // Drawn-position interpolation.
    Utility::PointF from_;
    float fromZ_ = NoZ;
    Utility::PointF to_;
    float toZ_ = NoZ;
    Utility::PointF delta_;
    float deltaZ_ = NoZ;
    float rate_ = 0.0f;
    float progress_ = 0.0f;
    LineWalk walk_;
    float accumulated_ = 0.0f;
    StepPredicate predicate_;
    uint32_t walkLayer_ = 0;
    int32_t sizeLessOne_;
    std::vector<PositionListener*> listeners_;
    // How deep the component is in telling its listeners.
    uint32_t telling_ = 0;
    uint32_t flags_;
};

// The step predicates: no object blocks; and the usual one (ObjectBlocksMover), bound
// to the mover.
bool NeverBlocks(const Positioned& other);
StepPredicate BlocksUnlessTeamPasses(const Positioned& mover);

// The object's Positioned component (its component at index 0).
Positioned& PlaceOf(const GameObject& object);

}  // namespace Game
