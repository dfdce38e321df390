// Settings every kind of world object may carry: the scripts run when the object has
// been built and when a child is created, the quest flags that open and close the
// window in which the object is sent to players, and whether it exists on one side
// only. The world object type reads its serialisation and side flags after loading.
#pragma once

#include "data/QuestFlags.h"
#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

namespace Game {

class GameObject;
class Player;

class BaseEventsType : public ComponentType {
public:
    static constexpr char ComponentName[] = "BaseEvents";

    explicit BaseEventsType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // The key's presence sets its flag; the value written with it is not consulted.
    bool SetBool(const std::string& key, bool value) override;
    // The two scripts and the two serialisation flags.
    bool SetString(const std::string& key, const std::wstring& value) override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    // The context the event scripts of this type are compiled with.
    ObjectType& Owner() const { return *owner_; }
    bool NoSerialise() const { return noSerialise_; }
    bool ClientOnly() const { return clientOnly_; }
    bool ServerOnly() const { return serverOnly_; }
    // Whether the stop key was given before the start key (1 until a key says otherwise).
    bool StopKeyFirst() const { return stopKeyFirst_; }
    uint32_t SerialisationStartFlag() const { return startFlag_; }
    uint32_t SerialisationStopFlag() const { return stopFlag_; }
    const VorkScript& OnConstructionComplete() const { return onConstructionComplete_; }
    const VorkScript& OnChildCreated() const { return onChildCreated_; }

private:
    ObjectType* owner_;
    VorkScript onConstructionComplete_;
    VorkScript onChildCreated_;
    bool noSerialise_ = false;
    bool stopKeyFirst_ = true;
    bool clientOnly_ = false;
    bool serverOnly_ = false;
    uint32_t startFlag_ = Data::NoQuestFlag;
    uint32_t stopFlag_ = Data::NoQuestFlag;
    std::vector<std::pair<std::string, std::wstring>> texts_;
};

// A networked component without network state; once the object is complete it
// installs the object's serialisation test and runs the construction script.
class BaseEvents : public NetworkedComponent {
public:
    BaseEvents(ObjectInstance& owner, BaseEventsType& type) : NetworkedComponent(owner), type_(&type) {}
    void OnCreated() override;
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override {}
    BaseEventsType& Type() const { return *type_; }

private:
    BaseEventsType* type_;
};

// The object's BaseEvents component, or null when its type has none.
BaseEvents* GetBaseEventsComponent(const GameObject& object);

// Whether the type's serialisation flags let the object be sent to that player: the
// test BaseEvents installs, reading the flags from the object's type on every call.
// True when the type names neither flag.
bool BaseEventsSerialisationTest(const GameObject& object, const Player& player);

}  // namespace Game
