// The BaseEvents component type and component.
#include "objects/BaseEvents.h"

#include "Resource/Exception.h"
#include "objects/GameObject.h"
#include "objects/Player.h"

namespace Game {

// Settings reach the type one key at a time, and the type then serves all its instances. Each
// component keeps a pointer to the type, so the type has to outlive its objects. When an object is
// complete, its component installs the serialisation test if a quest flag is named, then runs the
// construction script. The test finds its way back from the object to the type through the
// component.
std::unique_ptr<Component> BaseEventsType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<BaseEvents>(owner, *this);
}

bool BaseEventsType::SetBool(const std::string& key, bool)
{
    if (key == "no_serialise") {
        noSerialise_ = true;
        return true;
    }
    if (key == "client_only") {
        // The flag stays set when the error is raised.
        clientOnly_ = true;
        if (serverOnly_) throw Resource::Exception() << L"Can't set client_only because object was already server_only";
        return true;
    }
    // Mirrors client_only: whichever of the two keys comes second raises the error, so the check
    // works in either order.
    if (key == "server_only") {
        serverOnly_ = true;
        if (clientOnly_) throw Resource::Exception() << L"Can't set server_only because object was already client_only";
        return true;
    }
    return false;
}

bool BaseEventsType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "on_construction_complete") {
        ParseVorkScript(value, owner_, onConstructionComplete_);
    } else if (key == "on_child_created") {
        ParseVorkScript(value, owner_, onChildCreated_);
    } else if (key == "serialisation_start_flag" || key == "serialisation_stop_flag") {
        // The name is resolved before anything is stored, so an unknown flag raises without
        // changing the type or its recorded texts.
        const uint32_t flag = Data::QuestFlagIdFromName(value);
        if (flag == Data::NoQuestFlag) throw Resource::Exception() << value << L" is not a valid quest flag";
        if (key == "serialisation_start_flag") {
            startFlag_ = flag;
            // Start arriving after stop gives true, start arriving first gives false; the stop
            // branch below reaches the same answer from its own side.
            stopKeyFirst_ = stopFlag_ != Data::NoQuestFlag;
        } else {
            stopFlag_ = flag;
            stopKeyFirst_ = startFlag_ == Data::NoQuestFlag;
        }
    } else {
        return false;
    }
    // Only accepted keys are recorded, in arrival order, because the flags' meaning depends on
    // which came first.
    texts_.emplace_back(key, value);
    return true;
}

void BaseEventsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<std::pair<std::string, std::wstring>> settings;
    if (noSerialise_) settings.emplace_back("no_serialise", L"true");
    if (clientOnly_) settings.emplace_back("client_only", L"true");
    if (serverOnly_) settings.emplace_back("server_only", L"true");
    // Texts keep their arrival order, so reading the block back gives the same StopKeyFirst().
    settings.insert(settings.end(), texts_.begin(), texts_.end());
    WriteSettingsBlock(out, name, settings);
}

bool BaseEventsSerialisationTest(const GameObject& object, const Player& player)
{
    const BaseEvents* events = GetBaseEventsComponent(object);
    // An object without the component is under no restriction.
    if (events == nullptr) return true;
    const BaseEventsType& type = events->Type();
    const uint32_t start = type.SerialisationStartFlag();
    const uint32_t stop = type.SerialisationStopFlag();
    const auto has = [&](uint32_t flag) { return player.HasQuestFlag(player.CurrentFlagSet(), flag); };
    const bool startSet = start != Data::NoQuestFlag;
    const bool stopSet = stop != Data::NoQuestFlag;
    if (startSet && !stopSet) return has(start);
    if (!startSet && stopSet) return !has(stop);
    // The single-flag cases have returned by now, so no start flag here means no stop flag either.
    if (!startSet) return true;
    // Both: the stop flag is looked at first.
    if (type.StopKeyFirst()) return !has(stop) || has(start);
    // Start was given first: a player holding both flags is refused here, but accepted by the
    // stop-first rule above.
    return !has(stop) && has(start);
}

void BaseEvents::OnCreated()
{
    auto& object = static_cast<GameObject&>(Owner());
    if (type_->SerialisationStartFlag() != Data::NoQuestFlag || type_->SerialisationStopFlag() != Data::NoQuestFlag)
        object.SetSerialisationTest(&BaseEventsSerialisationTest);
    // Runs last, so the script already finds the serialisation test in place.
    RunVorkScript(type_->OnConstructionComplete(), object);
}

BaseEvents* GetBaseEventsComponent(const GameObject& object)
{
    return dynamic_cast<BaseEvents*>(object.GetComponent(BaseEventsType::ComponentName));
}

}  // namespace Game
