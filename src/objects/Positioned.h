// Placement of world objects: every world object type has a Positioned component at
// index 0.
//
// Only its place in the object model so far: the type takes no settings and the
// component has no state on the wire; placement, walking and the tile map come with
// the placement work.
#pragma once

#include "objects/ObjectType.h"

namespace Game {

class PositionedType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Positioned";

    explicit PositionedType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    ObjectType& Owner() const { return *owner_; }

private:
    ObjectType* owner_;
};

class Positioned : public NetworkedComponent {
public:
    Positioned(ObjectInstance& owner, PositionedType& type) : NetworkedComponent(owner), type_(&type) {}
    void WriteFull(Network::WriteStream&) const override {}
    void ReadFull(Network::ReadStream&) override {}
    void WriteDelta(Network::WriteStream&) const override {}
    void ReadDelta(Network::ReadStream&) override {}
    void ClearDirty() override {}
    PositionedType& Type() const { return *type_; }

private:
    PositionedType* type_;
};

}  // namespace Game
