// ObjectMagicProperties: a monster's rarity and mods with the stats they grant, in the
// same mod set as item mods, described with the type's stat description file.
#pragma once

#include "items/ModSet.h"
#include "objects/types/ObjectType.h"
#include "objects/components/StatelessComponents.h"

namespace Game {

class GameObject;

class ObjectMagicPropertiesType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::ObjectMagicProperties;

    explicit ObjectMagicPropertiesType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "stat_description_list": the file of that path from the default manager, in place
    // of the one held.
    bool SetString(const std::string& key, const std::wstring& value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override { names.emplace_back("Stats"); }

    const Stats::StatDescriptionFileHandle& StatDescriptions() const { return statDescriptions_; }

private:
    Stats::StatDescriptionFileHandle statDescriptions_;
};

class ObjectMagicProperties : public NetworkedComponent {
public:
    ObjectMagicProperties(ObjectInstance& owner, const ObjectMagicPropertiesType& type)
        : NetworkedComponent(owner), mods_(type.StatDescriptions(), true)
    {
    }

    void WriteFull(Network::SocketStream&) const override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream& stream) override { ReadDelta(stream); }
    void ReadDelta(Network::SocketStream& stream) override { mods_.Read(stream); }
    void ClearDirty() override {}

    const Items::ModSet& Mods() const { return mods_; }
    int32_t Rarity() const { return mods_.rarity; }

private:
    Items::ModSet mods_;
};

ObjectMagicProperties* GetObjectMagicPropertiesComponent(const GameObject& object);

}  // namespace Game
