// The AreaTransition component.
#include "objects/components/AreaTransition.h"

#include "network/SocketStream.h"

namespace Game {

// Reads the type's two boolean settings and carries an instance's target area over the network as
// one wide string, in the full state alone because the deltas are empty.
std::unique_ptr<Component> AreaTransitionType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<AreaTransition>(owner, *this);
}

bool AreaTransitionType::SetBool(const std::string& key, bool value)
{
    if (key == "delete_on_disable") deleteOnDisable = value;
    else if (key == "auto_grant_next_waypoint") autoGrantNextWaypoint = value;
    else return false;
    return true;
}

void AreaTransition::WriteFull(Network::SocketStream& stream) const { Network::WriteWideString(targetArea_, stream); }

void AreaTransition::ReadFull(Network::SocketStream& stream)
{
    // Read into a local, so a message cut short leaves the earlier area unchanged.
    std::wstring area;
    Network::ReadWideString(stream, area);
    if (!stream.Underflow()) targetArea_ = std::move(area);
}

}  // namespace Game
