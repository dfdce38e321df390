// The ObjectMagicProperties component.
#include "objects/components/ObjectMagicProperties.h"

#include "Resource/ResourceManager.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"

namespace Game {

// Builds the component and loads the stat description file that its type names. A new instance
// hands that file to its mod set in its constructor, so the setting has to be read before objects
// are created.
std::unique_ptr<Component> ObjectMagicPropertiesType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ObjectMagicProperties>(owner, *this);
}

bool ObjectMagicPropertiesType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "stat_description_list") return false;
    statDescriptions_ = Stats::LoadStatDescriptions(value, Resource::GetDefaultResourceManager());
    return true;
}

ObjectMagicProperties* GetObjectMagicPropertiesComponent(const GameObject& object)
{
    return FindComponentAs<ObjectMagicProperties>(object, ObjectMagicPropertiesType::ComponentName);
}

}  // namespace Game
