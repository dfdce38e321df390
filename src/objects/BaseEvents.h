// Settings every kind of world object may carry; the world object type reads its
// serialisation and side flags after loading.
//
// Only the three flags so far: the event scripts and the quest-flag serialisation
// window come with the script compiler, and their keys are refused until then.
#pragma once

#include "objects/ObjectType.h"

namespace Game {

class BaseEventsType : public ComponentType {
public:
    static constexpr char ComponentName[] = "BaseEvents";

    explicit BaseEventsType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // The key's presence sets its flag; the value written with it is not consulted.
    bool SetBool(const std::string& key, bool value) override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    // The context the event scripts of this type are compiled with.
    ObjectType& Owner() const { return *owner_; }
    bool NoSerialise() const { return noSerialise_; }
    bool ClientOnly() const { return clientOnly_; }
    bool ServerOnly() const { return serverOnly_; }

private:
    ObjectType* owner_;
    bool noSerialise_ = false;
    bool clientOnly_ = false;
    bool serverOnly_ = false;
};

// A networked component without network state.
class BaseEvents : public NetworkedComponent {
public:
    BaseEvents(ObjectInstance& owner, BaseEventsType& type) : NetworkedComponent(owner), type_(&type) {}
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}
    BaseEventsType& Type() const { return *type_; }

private:
    BaseEventsType* type_;
};

}  // namespace Game
