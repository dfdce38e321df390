// The client's Portal: it replaces the shared Portal factory and knows the area the
// portal leads to, for the interface to show and use. No network state.
#pragma once

#include "data/WorldAreas.h"
#include "objects/types/ObjectType.h"
#include "objects/components/StatelessComponents.h"

#include <string>

namespace Game {

class PortalType : public ComponentType {
public:
    // The shared factory's very string, so the client factory replaces it.
    static constexpr const char* ComponentName = ComponentNames::Portal;
    // Seven eighths of a full turn: the angle at which objects face the camera.
    static constexpr float FaceCameraRotation = 5.497787f;

    explicit PortalType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "portal_to_town" and "face_camera"; every other key is refused.
    bool SetBool(const std::string& key, bool value) override;

    ObjectType& Owner() const { return *owner_; }
    bool portalToTown = false;
    bool faceCamera = false;

private:
    ObjectType* owner_;
};

class Portal : public StatelessComponent {
public:
    Portal(ObjectInstance& owner, PortalType& type) : StatelessComponent(owner), type_(&type) {}

    // Turns the object to the camera when asked; takes the town of the area, or the
    // destination the world was told for this object.
    void OnCreated() override;

    // The world opens and closes portals: the row of that index in Data/WorldAreas.dat
    // (the owner's name is for the client's label), and none.
    virtual void SetDestination(uint32_t areaIndex, const std::wstring& ownerName);
    virtual void ClearDestination() { destination_ = {}; }
    const Data::RowRef<Data::WorldAreas_Row>& Destination() const { return destination_; }
    // Open: the portal leads somewhere (the map shows only open portals).
    bool IsActive() const { return static_cast<bool>(destination_); }
    PortalType& Type() const { return *type_; }

private:
    PortalType* type_;
    Data::RowRef<Data::WorldAreas_Row> destination_;
};

}  // namespace Game
