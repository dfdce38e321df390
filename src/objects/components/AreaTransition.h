// AreaTransition: an object that leads to another area; the server sends the area's id,
// which the object's label shows.
#pragma once

#include "objects/types/ObjectType.h"
#include "objects/components/StatelessComponents.h"

#include <string>

namespace Game {

class AreaTransitionType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::AreaTransition;

    explicit AreaTransitionType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;

    // Not read by the client.
    bool deleteOnDisable = true;
    bool autoGrantNextWaypoint = false;
};

class AreaTransition : public NetworkedComponent {
public:
    AreaTransition(ObjectInstance& owner, const AreaTransitionType& type)
        : NetworkedComponent(owner), autoGrantNextWaypoint_(type.autoGrantNextWaypoint)
    {
    }

    // The target area as a wide string.
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}

    const std::wstring& TargetArea() const { return targetArea_; }
    bool AutoGrantNextWaypoint() const { return autoGrantNextWaypoint_; }

private:
    bool autoGrantNextWaypoint_;
    std::wstring targetArea_;
};

}  // namespace Game
