// Blocking and freeing a passage.
#include "objects/components/TriggerableBlockage.h"

#include "app/MathHelpers.h"
#include "network/SocketStream.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/components/Hull.h"

#include <algorithm>
#include <climits>

namespace Game {

std::unique_ptr<Component> TriggerableBlockageType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<TriggerableBlockage>(owner, *this);
}

bool TriggerableBlockageType::SetBool(const std::string& key, bool value)
{
    if (key != "start_blocked") return false;
    startBlocked_ = value;
    return true;
}

Utility::IntRect HullBounds(const Terrain::HullStamp& hull)
{
    const Terrain::HullTransform m = Terrain::HullTransform::Of(hull.angle, hull.scale, hull.mirrored);
    Utility::IntRect r{0, 0, 0, 0};
    auto add = [&](float x, float y) {
        const Utility::PointF p = m.Apply(x, y);
        const int32_t X = Utility::CheckedFloatToInt<int32_t>(p.x);
        const int32_t Y = Utility::CheckedFloatToInt<int32_t>(p.y);
        r.left = std::min(r.left, X);
        r.top = std::min(r.top, Y);
        // Saturated: a point at the largest integer cannot push the edge past it.
        r.right = std::max(r.right, X == INT32_MAX ? X : X + 1);
        r.bottom = std::max(r.bottom, Y == INT32_MAX ? Y : Y + 1);
    };
    for (const auto* list : {hull.walk, hull.projectile})
        for (const Terrain::HullTriangle& t : *list) {
            add(t.x1, t.y1);
            add(t.x2, t.y2);
            add(t.x3, t.y3);
        }
    return r;
}

TriggerableBlockage::TriggerableBlockage(ObjectInstance& owner, TriggerableBlockageType& type)
    : NetworkedComponent(owner), type_(&type)
{
    // Only an Animated component made before this one can be listened to; the
    // components go last first, so it outlives this one.
    const int32_t index = owner.Type().FindComponentByText(AnimatedType::ComponentName);
    if (index >= 0 && static_cast<uint32_t>(index) < owner.ComponentCount())
        animated_ = dynamic_cast<Animated*>(&owner.GetComponent(static_cast<uint32_t>(index)));
    if (animated_ != nullptr) animated_->AddListener(this);
}

GameObject& TriggerableBlockage::Object() const
{
    return static_cast<GameObject&>(Owner());
}

void TriggerableBlockage::OnCreated()
{
    Object().destroyedEvent.Add(this, &TriggerableBlockage::OnObjectDestroyed);
}

// The object's destroyed notice has restored the passage already; the object's event
// list is gone by now.
TriggerableBlockage::~TriggerableBlockage() = default;

void TriggerableBlockage::OnObjectDestroyed(GameObject*)
{
    Restore();
}

void TriggerableBlockage::Block()
{
    if (blocked_ || animated_ == nullptr) return;
    const std::optional<Terrain::HullStamp> stamp = ShownHullStamp(Object());
    Terrain::TileMap* map = Object().GetWorld().GetTileMap();
    if (!stamp || map == nullptr) return;
    const Utility::Point p = stamp->position;
    const Utility::IntRect bounds = HullBounds(*stamp);
    // A margin of 5 units around the hull, in 64 bits: content may place a hull far out.
    auto at = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    blockedRect_ = map->ClipToMap({at(int64_t(bounds.left) - 5 + p.x), at(int64_t(bounds.top) - 5 + p.y),
                                   at(int64_t(bounds.right) + 5 + p.x), at(int64_t(bounds.bottom) + 5 + p.y)});
    savedPassability_ = map->CopyPassabilityRect(blockedRect_);
    map->StampObjectHull(*stamp);
    stampedMap_ = map;
    blocked_ = true;
    dirty_ = 1;
}

void TriggerableBlockage::Restore()
{
    if (!blocked_) return;
    // A map that the world has since replaced is not written to (nor one of another
    // size that took the old one's place).
    if (stampedMap_ != nullptr && stampedMap_ == Object().GetWorld().GetTileMap())
        stampedMap_->BlitPassabilityRect(blockedRect_, savedPassability_);
    stampedMap_ = nullptr;
    savedPassability_.clear();
    blocked_ = false;
}

void TriggerableBlockage::Unblock()
{
    if (!blocked_) return;
    Restore();
    dirty_ = 1;
}

void TriggerableBlockage::OnAnimatedObjectAttached(Animated&)
{
    if (!attachedOnce_) {
        if (type_->StartBlocked()) Block();
        attachedOnce_ = true;
        return;
    }
    if (!blocked_) return;
    Restore();
    Block();
}

void TriggerableBlockage::WriteFull(Network::SocketStream& stream) const
{
    stream.WriteU8(blocked_ ? 1 : 0);
}

void TriggerableBlockage::ReadFull(Network::SocketStream& stream)
{
    const uint8_t b = stream.U8();
    if (stream.Underflow()) return;
    if (b != 0) Block();
    else Unblock();
}

}  // namespace Game
