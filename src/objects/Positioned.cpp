// Placement, walking and the wire forms of the Positioned component.
#include "objects/Positioned.h"

#include "network/SocketStream.h"
#include "objects/GameObject.h"
#include "objects/VorkScript.h"
#include "objects/World.h"
#include "objects/components/Hull.h"

#include <cmath>
#include <cstdlib>

namespace Game {

// Keeps an object's cell, drawn position, height and facing, files it in the tile map, and moves
// it there. Placement ends in File, which takes the object out of the map it was filed in and adds
// it to the current one. MoveTo sets up two movements side by side, a stepped walk over cells that
// can be blocked and a smooth blend of the drawn position, and Tick advances both. Changes gather
// as flag bits that WriteDelta reads and ClearDirty resets; ReadDelta replays them through
// Teleport and MoveTo.
float ReduceRotation(float rotation)
{
    // A NaN or infinite angle from the wire would never drop below 2 pi.
    if (!std::isfinite(rotation)) return 0.0f;
    // Far above 2 pi, single subtractions stop changing the value; the remainder is
    // taken directly there instead of looping for ever.
    if (rotation >= 1024.0f * TwoPi) rotation = std::fmod(rotation, TwoPi);
    while (rotation >= TwoPi) rotation -= TwoPi;
    // Only the upper end is brought into range: a negative finite angle comes back unchanged.
    return rotation;
}

// The half moves the point from the cell's corner to its middle: cell (10, 4) is drawn at 10.5 and
// 4.5 times the unit factor.
Utility::PointF CentredDrawnPosition(Utility::Point position)
{
    return {(static_cast<float>(position.x) + 0.5f) * SpaceUnitsPerWorldUnit,
            (static_cast<float>(position.y) + 0.5f) * SpaceUnitsPerWorldUnit};
}

// The x difference goes first into atan2, so the angle is measured from the y axis. Going from (0,
// 0) to (5, 0) gives dx = -5 and dy = 0, hence -pi/2 and a result of 2.5 pi, which ReduceRotation
// turns into pi/2. Results lie between pi and 3 pi, so callers reduce them.
float FacingAngle(Utility::Point from, Utility::Point to)
{
    const double dx = static_cast<double>(from.x) - to.x;
    const double dy = static_cast<double>(from.y) - to.y;
    return TwoPi - static_cast<float>(std::atan2(dx, dy));
}

std::unique_ptr<Component> PositionedType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Positioned>(owner, *this);
}

// The scale arrives in percent, so 150 becomes 1.5. The size is stored less one, so 3 becomes 2.
// False means the key is not one of this component's whole-number settings.
bool PositionedType::SetInt(const std::string& key, int32_t value)
{
    if (key == "scale") {
        scale_ = static_cast<float>(value) * 0.01f;
        return true;
    }
    if (key == "object_size") {
        // Wraps as the 32-bit arithmetic it stands for instead of overflowing.
        sizeLessOne_ = static_cast<int32_t>(static_cast<uint32_t>(value) - 1u);
        return true;
    }
    return false;
}

bool PositionedType::SetBool(const std::string& key, bool value)
{
    if (key == "blocking") blocking_ = value;
    else if (key == "static") static_ = value;
    else if (key == "force_placement") forcePlacement_ = value;
    else return false;
    return true;
}

// Size and blocking are copied from the type, so one object can change its blocking without
// touching others of its type. AttachedToParent is set from the start: a full state written before
// the first ClearDirty tells the reader to take its place from the parent.
Positioned::Positioned(ObjectInstance& owner, PositionedType& type)
    : NetworkedComponent(owner), type_(&type), sizeLessOne_(type.SizeLessOne()),
      flags_(AttachedToParent | FacesWalk | (type.Blocking() ? BlockingFlag : 0u))
{
}

Positioned::~Positioned()
{
    // The map holds a reference to this object while it is filed, so it must be taken out before
    // the memory goes.
    Unfile();
}

// Uses the remembered map instead of the world's current one, which may have been exchanged since
// the object was filed.
void Positioned::Unfile()
{
    if (Link().Filed() && filedIn_ != nullptr) filedIn_->RemoveObject(*this);
    filedIn_ = nullptr;
}

GameObject& Positioned::Object() const
{
    return static_cast<GameObject&>(Owner());
}

Terrain::TileMap* Positioned::Map() const
{
    return Object().GetWorld().GetTileMap();
}

bool Positioned::InArea(Utility::Point position) const
{
    const Terrain::TileMap* map = Map();
    return map != nullptr && map->Contains(position.x, position.y);
}

Terrain::BucketKind Positioned::TileBucket() const
{
    // Static wins over the blocking flag, so switching that flag on a static object does not
    // change its bucket.
    if (type_->Static()) return Terrain::BucketKind::Static;
    return (flags_ & BlockingFlag) ? Terrain::BucketKind::Blocking : Terrain::BucketKind::NotBlocking;
}

uint8_t Positioned::OccupantTeam() const
{
    return Object().Team();
}

void Positioned::RemoveListener(PositionListener* listener)
{
    // Nulled rather than erased while the list is being told.
    for (auto& entry : listeners_)
        if (entry == listener) entry = nullptr;
    if (telling_ == 0) std::erase(listeners_, nullptr);
}

template <class Call> void Positioned::Tell(Call&& call)
{
    // By index: a listener may add listeners while it is told.
    ++telling_;
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i] != nullptr) call(*listeners_[i]);
    // Rounds can nest when a listener causes another notice. Only the outermost one removes the
    // nulled entries, since erasing in an inner round would shift the list under the outer round's
    // index.
    if (--telling_ == 0) std::erase(listeners_, nullptr);
}

// A static object's hull may only become known once its animated object is attached, so it listens
// for that moment and is then filed again to stamp the hull.
void Positioned::OnCreated()
{
    if (!type_->Static()) return;
    if (auto* animated = dynamic_cast<Animated*>(Owner().GetComponent(AnimatedType::ComponentName)))
        animated->AddListener(&staticHull_);
}

void Positioned::StaticHull::OnAnimatedObjectAttached(Animated&)
{
    // An object not filed yet needs nothing here: its first File will do the stamping.
    if (!owner_.Link().Filed()) return;
    owner_.File(owner_.position_, owner_.drawn_);
}

// Without a map every spot counts as blocked. Mode 2 differs from the other modes only in the flag
// passed to the spot test.
bool Positioned::IsPlacementBlocked(Utility::Point p, int32_t size, int32_t mode) const
{
    const Terrain::TileMap* map = Map();
    return map == nullptr || IsSpotBlocked(*map, size, mode == 2, p);
}

// Uses the map without a null test, so InArea must have accepted the point first, as Tick makes
// sure. With no predicate set, other occupants do not block.
bool Positioned::IsStepBlocked(Utility::Point p, int32_t height) const
{
    const Terrain::TileMap* map = Map();
    const bool blocked = IsCellBlocked(*map, ClearanceOf(sizeLessOne_), walkLayer_, false, p, [&](const PathOccupant& other) {
        return predicate_ && predicate_(static_cast<const Positioned&>(other));
    });
    if (blocked) return true;
    // An explicit height below the ground's height at that cell blocks the step: 5 fails where the
    // ground is at 8. A walk without a height skips this test.
    return height != NoHeight && height < map->GetGridHeight(p.x, p.y);
}

// Does not check the position, so callers test it with InArea first. Without a map the position is
// still stored, but the object stays unfiled.
void Positioned::File(Utility::Point position, Utility::PointF drawn)
{
    WorldObjectManager::Iteration guard(Object().GetWorld().GetObjectManager());
    Terrain::TileMap* map = Map();
    if (Link().Filed() && filedIn_ != nullptr) filedIn_->RemoveObject(*this);
    position_ = position;
    drawn_ = drawn;
    // Comes after position_ is set, because the map gets only the object and has to read the new
    // place from it.
    if (map != nullptr) map->AddObject(*this);
    filedIn_ = map;
    // A static object burns its hull into the layers where it is filed; nothing takes
    // the stamp away again.
    if (map != nullptr && type_->Static())
        if (const auto stamp = ShownHullStamp(Object())) map->StampObjectHull(*stamp);
}

// Ends both movements silently. A rate of 0 keeps Tick from blending further, so the drawn
// position stays where it was.
void Positioned::StopWalk()
{
    walk_.Stop();
    rate_ = 0.0f;
    accumulated_ = 0.0f;
}

void Positioned::StopWalkAndTell()
{
    if (!Walking()) return;
    // Stopped before the listeners hear of it, so one that starts a new walk in its call does not
    // have it cancelled here.
    StopWalk();
    Tell([&](PositionListener& l) { l.OnWalkStopped(Object()); });
}

void Positioned::MarkMoved()
{
    flags_ |= PositionChanged;
    SetChanged(true);
}

bool Positioned::SetPosition(Utility::Point p, int32_t mode, Utility::PointF drawn)
{
    if (!InArea(p)) return false;
    // A non-blocking object placed with mode 0 may stand anywhere in the area; a blocking object
    // or a mode above 0 needs a free spot. A refusal leaves the position and any running walk as
    // they were.
    if (((flags_ & BlockingFlag) || mode > 0) && IsPlacementBlocked(p, ClearanceOf(sizeLessOne_), mode)) return false;
    const Utility::Point old = position_;
    MarkMoved();
    File(p, drawn);
    StopWalkAndTell();
    Tell([&](PositionListener& l) { l.OnPositionChanged(Object(), old.x, old.y); });
    return true;
}

bool Positioned::SetPositionCentred(Utility::Point p, int32_t mode)
{
    return SetPosition(p, mode, CentredDrawnPosition(p));
}

// Skips the spot test, so it can put an object on an occupied or blocked cell; only a point
// outside the area is refused.
bool Positioned::PlaceAt(Utility::Point p, Utility::PointF drawn)
{
    if (!InArea(p)) return false;
    File(p, drawn);
    StopWalkAndTell();
    Tell([&](PositionListener& l) { l.OnPositionChanged(Object(), position_.x, position_.y); });
    MarkMoved();
    return true;
}

bool Positioned::Teleport(Utility::Point p)
{
    return PlaceAt(p, CentredDrawnPosition(p));
}

// Searches square rings outwards up to distance 10 and takes the first spot that SetPosition
// accepts, so a nearer ring always wins. At most 21 by 21 cells are tried.
bool Positioned::PlaceNear(Utility::Point m, int32_t mode)
{
    for (int32_t r = 0; r <= 10; ++r)
        for (int32_t y = m.y - r; y <= m.y + r; ++y) {
            const bool border = y == m.y - r || y == m.y + r;
            // Top and bottom rows try every cell, rows between them only the two ends, as their
            // inner cells belonged to smaller rings. For r = 2 that is two rows of 5 and three
            // rows of 2, 16 cells.
            for (int32_t x = m.x - r; x <= m.x + r; x += (border || r == 0) ? 1 : 2 * r)
                if (SetPositionCentred({x, y}, mode)) return true;
        }
    return false;
}

void Positioned::MoveTo(Utility::Point q, int32_t h, float speed, uint32_t layer, StepPredicate predicate)
{
    if (Walking()) Tell([&](PositionListener& l) { l.OnWalkStopped(Object()); });
    // A speed that is not above 0 (a NaN included) cannot reach anything: a stop.
    if (!(speed > 0.0f)) {
        StopWalk();
        return;
    }
    // Already there: listeners get an arrival without a start, so code waiting for the end of the
    // walk still goes on.
    if (q == position_) {
        StopWalk();
        Tell([&](PositionListener& l) { l.OnWalkArrived(Object()); });
        return;
    }
    predicate_ = std::move(predicate);
    walkLayer_ = layer;
    if (flags_ & FacesWalk) rotation_ = ReduceRotation(FacingAngle(position_, q));
    // A walk towards "no height" is walked flat: the explicit height ends with the
    // first step instead of the walk climbing towards the largest height.
    const int32_t fromHeight = h == NoHeight ? NoHeight : height_;
    walk_.Start(position_.x, position_.y, fromHeight, q.x, q.y, h, speed);
    accumulated_ = 0.0f;
    const double dx = static_cast<double>(q.x) - position_.x;
    const double dy = static_cast<double>(q.y) - position_.y;
    // The blend lasts as long as the straight distance takes: 3 by 4 cells at speed 10 is 5 / 10 =
    // 0.5, so the rate below becomes 2 and progress runs from 0 to 1 in that time.
    const float duration = static_cast<float>(std::sqrt(dx * dx + dy * dy) / speed);
    // Starts from what is drawn now instead of the middle of the cell, so a change of course
    // halfway does not make the object jump.
    from_ = drawn_;
    fromZ_ = z_;
    to_ = CentredDrawnPosition(q);
    // Drawn z runs opposite to height, so a greater height gives a smaller z.
    toZ_ = h == NoHeight ? NoZ : -(static_cast<float>(h) * SpaceUnitsPerHeightUnit);
    delta_ = {to_.x - from_.x, to_.y - from_.y};
    deltaZ_ = (fromZ_ != NoZ || toZ_ != NoZ) ? toZ_ - fromZ_ : NoZ;
    rate_ = 1.0f / duration;
    progress_ = 0.0f;
    // Told last, when the whole walk state is set, so a listener can query it or replace the walk.
    Tell([&](PositionListener& l) { l.OnWalkStarted(Object(), q); });
}

void Positioned::ClearBlocking()
{
    if (!(flags_ & BlockingFlag)) return;
    flags_ &= ~static_cast<uint32_t>(BlockingFlag);
    // An object not filed needs no update, because its bucket is chosen from the flag when it is
    // filed.
    if (Link().Filed())
        if (Terrain::TileMap* map = Map()) map->UpdateObjectBucket(*this);
}

void Positioned::SetBlocking()
{
    flags_ |= BlockingFlag;
    if (Link().Filed())
        if (Terrain::TileMap* map = Map()) map->UpdateObjectBucket(*this);
}

void Positioned::FacePoint(Utility::PointF point, bool turnAway)
{
    float rotation = TwoPi - static_cast<float>(std::atan2(drawn_.x - point.x, drawn_.y - point.y));
    // The angle before this is at least pi, so half a turn can be taken off without going
    // noticeably below 0, which ReduceRotation would not correct.
    if (turnAway) rotation -= 3.14159265f;
    rotation_ = ReduceRotation(rotation);
}

// An explicit height uses the stored z; otherwise the object stands on the ground below its drawn
// position, negated because z runs opposite to height. Without a map the ground is at 0.
float Positioned::GetZ() const
{
    if (height_ != NoHeight) return z_;
    const Terrain::TileMap* map = Map();
    return map != nullptr ? -map->GetHeightAt(drawn_.x, drawn_.y) : 0.0f;
}

namespace {

// Truncation of a computed float into the 32-bit range; NaN gives 0.
int32_t TruncateToInt(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return 0x7fffffff;
    if (value <= -2147483648.0f) return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(value);
}

}  // namespace

// Turns the local offset by the facing and adds the drawn position; the scale is not applied. At a
// quarter turn, the offset (1, 0) ends up one unit further along y.
Positioned::WorldPoint Positioned::LocalToWorld(float x, float y, float z) const
{
    const float c = std::cos(rotation_);
    const float s = std::sin(rotation_);
    WorldPoint result;
    result.drawn = {drawn_.x + x * c - y * s, drawn_.y + x * s + y * c};
    result.z = z + GetZ();
    result.position = {TruncateToInt(result.drawn.x * WorldUnitsPerSpaceUnit),
                       TruncateToInt(result.drawn.y * WorldUnitsPerSpaceUnit)};
    result.height = TruncateToInt(result.z * -HeightUnitsPerSpaceUnit);
    return result;
}

void Positioned::Tick(float elapsed)
{
    if (type_->Static()) return;
    if (Walking()) {
        accumulated_ += elapsed;
        // A long tick may take several steps. The loop itself does not lower accumulated_, so it
        // relies on Step to use up the time or end the walk.
        while (walk_.StepInterval() != 0.0f && accumulated_ >= walk_.StepInterval()) {
            const LineWalk::StepResult step = walk_.Step(accumulated_);
            const Utility::Point next{step.x, step.y};
            if (!InArea(next)) {
                StopWalk();
                Tell([&](PositionListener& l) { l.OnWalkBlocked(Object()); });
                return;
            }
            const bool blocked = IsStepBlocked(next, step.height);
            // MayPassBlocked lets an object that starts on blocked ground walk out of it. The
            // first free step drops the flag, and from then on a blocked step ends the walk.
            if (blocked && !(flags_ & MayPassBlocked)) {
                StopWalk();
                Tell([&](PositionListener& l) { l.OnWalkBlocked(Object()); });
                break;
            }
            if (!blocked) flags_ &= ~static_cast<uint32_t>(MayPassBlocked);
            position_ = next;
            height_ = step.height;
            // The map is told only when the step crosses into another tile, and after position_
            // has changed.
            if (next.x / Terrain::TileUnits != Link().cellX || next.y / Terrain::TileUnits != Link().cellY)
                Map()->MoveObject(*this);
            // A listener may start the next walk here; MoveTo sets accumulated_ to 0, so the new
            // walk does not inherit leftover time.
            if (step.arrived) Tell([&](PositionListener& l) { l.OnWalkArrived(Object()); });
        }
        if (walk_.StepInterval() == 0.0f) accumulated_ = 0.0f;
    }
    if (rate_ != 0.0f) {
        progress_ += rate_ * elapsed;
        // Clamped so that a long last tick ends the drawing exactly at the target. With a rate of
        // 2 and ticks of 0.1, progress grows by 0.2 each time.
        if (progress_ > 1.0f) {
            progress_ = 1.0f;
            rate_ = 0.0f;
        }
        drawn_ = {from_.x + progress_ * delta_.x, from_.y + progress_ * delta_.y};
        z_ = (fromZ_ == NoZ && toZ_ == NoZ) ? NoZ : fromZ_ + deltaZ_ * progress_;
    }
}

// The bits are 1 for flipped, 2 for attached to the parent and 4 for an explicit height. A flipped
// object with a height sends 5 and adds height and z at the end; ReadFull depends on this order.
void Positioned::WriteFull(Network::SocketStream& stream) const
{
    stream.WriteI32(position_.x);
    stream.WriteI32(position_.y);
    stream.WriteF32(rotation_);
    uint32_t bits = 0;
    if (flags_ & Flipped) bits |= 1;
    if (flags_ & AttachedToParent) bits |= 2;
    if (height_ != NoHeight) bits |= 4;
    stream.WriteU32LittleEndian(bits);
    stream.WriteF32(scale_);
    if (bits & 4) {
        stream.WriteI32(height_);
        stream.WriteF32(z_);
    }
}

void Positioned::ReadFull(Network::SocketStream& stream)
{
    const int32_t x = stream.I32();
    const int32_t y = stream.I32();
    const float rotation = stream.F32();
    const uint32_t bits = stream.U32LittleEndian();
    const float scale = stream.F32();
    int32_t height = height_;
    float z = z_;
    if (bits & 4) {
        height = stream.I32();
        z = stream.F32();
    }
    // Nothing has been changed so far, so a stream that ends early leaves the object as it was.
    if (stream.Underflow()) return;
    scale_ = scale;
    height_ = height;
    z_ = z;
    rotation_ = ReduceRotation(rotation);
    if (bits & 1) flags_ |= Flipped;
    else flags_ &= ~static_cast<uint32_t>(Flipped);
    // A position outside the area is not taken: the object stays unplaced rather than
    // being filed where the tile map has no cell.
    if (InArea({x, y})) File({x, y}, CentredDrawnPosition({x, y}));
    if (bits & 2) {
        GameObject* parent = Object().FindAssociated(ParentKey());
        // Without a parent the object keeps the place and facing sent with it; with one, the
        // parent's position, rotation and scale replace them.
        if (parent == nullptr) return;
        auto& other = static_cast<Positioned&>(parent->GetPositioned());
        rotation_ = ReduceRotation(other.rotation_);
        scale_ = other.scale_;
        PlaceAt(other.position_, other.drawn_);
    }
}

void Positioned::WriteDelta(Network::SocketStream& stream) const
{
    uint32_t mask = 0;
    if (flags_ & PositionChanged) mask |= DeltaPosition;
    if (flags_ & RotationChanged) mask |= DeltaRotation;
    // A walk that has ended since it was marked is left out; its end shows only in a position, if
    // one is marked.
    if ((flags_ & WalkChanged) && Walking()) mask |= DeltaWalk;
    stream.WriteU32LittleEndian(mask);
    if (mask & DeltaPosition) {
        stream.WriteI32(position_.x);
        stream.WriteI32(position_.y);
        stream.WriteI32(height_);
        stream.WriteF32(z_);
    }
    if (mask & DeltaRotation) stream.WriteF32(rotation_);
    if (mask & DeltaWalk) {
        stream.WriteI32(walk_.EndX());
        stream.WriteI32(walk_.EndY());
        // Sends the walk's time instead of its speed; the reader works the speed out from its own
        // distance to the end.
        stream.WriteF32(static_cast<float>(walk_.TotalTime()));
        stream.WriteU8(static_cast<uint8_t>(walkLayer_));
    }
}

void Positioned::ReadDelta(Network::SocketStream& stream)
{
    const uint32_t mask = stream.U32LittleEndian();
    Utility::Point position{};
    int32_t height = 0;
    float z = 0.0f;
    float rotation = 0.0f;
    Utility::Point destination{};
    float duration = 0.0f;
    uint8_t layer = 0;
    if (mask & DeltaPosition) {
        position.x = stream.I32();
        position.y = stream.I32();
        height = stream.I32();
        z = stream.F32();
    }
    if (mask & DeltaRotation) rotation = stream.F32();
    if (mask & DeltaWalk) {
        destination.x = stream.I32();
        destination.y = stream.I32();
        duration = stream.F32();
        layer = stream.U8();
    }
    if (stream.Underflow()) return;
    // Set before the walk, so a walk in the same delta can turn the object towards its destination
    // afterwards.
    if (mask & DeltaRotation) rotation_ = rotation;
    // A position outside the area is refused; the rest of the delta still applies.
    if ((mask & DeltaPosition) && InArea(position)) {
        height_ = height;
        z_ = z;
        Teleport(position);
    }
    if ((mask & DeltaWalk) && destination != position_) {
        // No time to walk in: the object is simply placed at the destination.
        if (!(duration > 0.0f)) {
            Teleport(destination);
            return;
        }
        const double dx = static_cast<double>(destination.x) - position_.x;
        const double dy = static_cast<double>(destination.y) - position_.y;
        // Measured from where this side has the object: 5 cells away with a time of 0.5 gives a
        // speed of 10, so it arrives on time even if it lags behind.
        const float speed = static_cast<float>(std::sqrt(dx * dx + dy * dy) / duration);
        // Other objects do not stop the walk on the reading side, though the cells are still
        // tested at each step.
        MoveTo(destination, NoHeight, speed, layer, NeverBlocks);
    }
}

void Positioned::ClearDirty()
{
    // Also drops AttachedToParent, so later full states stand on the object's own position.
    flags_ &= ~static_cast<uint32_t>(AttachedToParent | RotationChanged | WalkChanged | PositionChanged);
    SetChanged(false);
}

void Positioned::PushTo(Utility::Point destination, float speed)
{
    // MoveTo may turn the object along its path; the old facing is put back so that a pushed
    // object slides without turning.
    const float facing = rotation_;
    MoveTo(destination, NoHeight, speed, 0, NeverBlocks);
    rotation_ = ReduceRotation(facing);
}

bool NeverBlocks(const Positioned&)
{
    return false;
}

// The predicate refers to the mover without owning it, so the mover must live as long as the
// predicate is in use.
StepPredicate BlocksUnlessTeamPasses(const Positioned& mover)
{
    return [&mover](const Positioned& other) { return ObjectBlocksMover(mover, other); };
}

Positioned& PlaceOf(const GameObject& object)
{
    return static_cast<Positioned&>(object.GetPositioned());
}

}  // namespace Game
