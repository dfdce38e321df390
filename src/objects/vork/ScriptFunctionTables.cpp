// The shared and client script function tables.
//
// The functions whose effects belong to components or visuals not built yet (animation
// playing by name, spawning, attachments, mesh segments, audio, NPC markers) check
// nothing and bind a call that does nothing yet.
#include "objects/vork/ScriptFunctionTables.h"

#include "Resource/ResourceManager.h"
#include "app/Strings.h"
#include "data/MonsterVarieties.h"
#include "objects/Actor.h"
#include "objects/ActorAnimationFile.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Monster.h"
#include "objects/types/Vork.h"
#include "objects/World.h"
#include "objects/components/ObjectSpawner.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/components/Transitionable.h"
#include "objects/components/TriggerableBlockage.h"

#include <string>

namespace Game {

namespace {

using Arguments = std::vector<std::wstring>;

VorkCall Nothing(ObjectType*, const Arguments&)
{
    return [](GameObject&) {};
}

// The indirect form of "DoAction" is its own operation.
VorkCall NothingThroughTarget(ObjectType*, const Arguments&)
{
    return [](GameObject&) {};
}

// Refuses arguments; binds a call that acts on the target.
VorkMaker NoArguments(const char* name, void (*act)(GameObject&))
{
    return [name, act](ObjectType*, const Arguments& arguments) -> VorkCall {
        if (!arguments.empty()) throw VORKParseError(std::string(name) + " takes no arguments");
        return act;
    };
}

void StartBlocking(GameObject& object)
{
    if (auto* blockage = FindComponentAs<TriggerableBlockage>(object, TriggerableBlockageType::ComponentName))
        blockage->Block();
}

void StopBlocking(GameObject& object)
{
    if (auto* blockage = FindComponentAs<TriggerableBlockage>(object, TriggerableBlockageType::ComponentName))
        blockage->Unblock();
}

VorkCall PlayAnimationType(ObjectType*, const Arguments& arguments)
{
    const auto kind = FindAnimationKind(arguments.empty() ? std::wstring_view() : std::wstring_view(arguments[0]));
    return [kind](GameObject& object) {
        if (!kind) return;
        if (auto* actor = FindComponentAs<Actor>(object, ActorType::ComponentName)) actor->PlayAnimationKind(*kind, 1.0f, 0);
    };
}

VorkCall DisableProximityTrigger(ObjectType*, const Arguments&)
{
    return [](GameObject& object) {
        if (auto* trigger = FindComponentAs<ProximityTrigger>(object, ProximityTriggerType::ComponentName))
            trigger->currentRadius = 0;
    };
}

VorkCall SetProximityTriggerRadius(ObjectType*, const Arguments& arguments)
{
    const int32_t radius = static_cast<int32_t>(ParseUnsignedArgument(arguments.empty() ? std::wstring() : arguments[0]));
    return [radius](GameObject& object) {
        if (auto* trigger = FindComponentAs<ProximityTrigger>(object, ProximityTriggerType::ComponentName))
            trigger->currentRadius = radius;
    };
}

VorkCall StartSpawner(ObjectType*, const Arguments&)
{
    return [](GameObject& object) {
        if (auto* spawner = FindComponentAs<ObjectSpawner>(object, ObjectSpawnerType::ComponentName)) spawner->Start();
    };
}

VorkCall TransitionAllOfMonsterVariety(ObjectType*, const Arguments& arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        throw VORKParseError("TransitionAllOfMonsterVariety takes 1 or 2 arguments");
    const auto table = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager());
    const auto variety = table->FindById(arguments[0]);
    if (!variety)
        throw VORKParseError("Monster Variety " + Utility::NarrowString(arguments[0]) + " does not exist!");
    return [variety](GameObject& target) {
        target.GetWorld().GetObjectManager().ForEachAwake([&](GameObject& object) {
            const auto* monster = FindComponentAs<Monster>(object, MonsterComponentType::ComponentName);
            if (monster == nullptr || monster->Type().variety.Get() != variety.Get()) return;
            if (auto* transitionable = FindComponentAs<Transitionable>(object, TransitionableType::ComponentName))
                transitionable->Transition();
        });
    };
}

}  // namespace

const std::vector<ScriptFunction>& SharedScriptFunctions()
{
    static const std::vector<ScriptFunction> table{
        {L"PlayAnimation", Nothing, nullptr},
        {L"Delete", Nothing, Nothing},
        {L"SpawnObject", Nothing, Nothing},
        {L"SpawnPermanentEffect", Nothing, Nothing},
        {L"SpawnEffect", Nothing, Nothing},
        {L"GoToAnimationEnd", Nothing, nullptr},
        {L"GoToAnimationTreeEnd", Nothing, nullptr},
        {L"PlayAnimationByIndex", Nothing, Nothing},
        {L"TransitionAllOfType", Nothing, nullptr},
        {L"UntransitionAllOfType", Nothing, nullptr},
        {L"DoAction", Nothing, NothingThroughTarget},
        {L"DetachAll", Nothing, Nothing},
        {L"DetachAllOfType", Nothing, Nothing},
        {L"PauseAnimation", Nothing, nullptr},
        {L"PauseAnimationTree", Nothing, nullptr},
        {L"FaceNearestPlayer", Nothing, nullptr},
        {L"Transition", Nothing, nullptr},
        {L"DeleteAllOfType", Nothing, nullptr},
        {L"PlayAnimationTreeByIndex", Nothing, Nothing},
        {L"PlayAnimationType", PlayAnimationType, PlayAnimationType},
        {L"DetachAllContainingText", Nothing, Nothing},
        {L"HideNPCMarker", Nothing, Nothing},
        {L"ShowNPCMarker", Nothing, Nothing},
        {L"StartSpawner", StartSpawner, StartSpawner},
        {L"StartBlocking", NoArguments("StartBlocking", StartBlocking), NoArguments("StartBlocking", StartBlocking)},
        {L"StopBlocking", NoArguments("StopBlocking", StopBlocking), NoArguments("StopBlocking", StopBlocking)},
        {L"DisableProximityTrigger", DisableProximityTrigger, DisableProximityTrigger},
        {L"SetProximityTriggerRadius", SetProximityTriggerRadius, SetProximityTriggerRadius},
        {L"TransitionAllOfMonsterVariety", TransitionAllOfMonsterVariety, TransitionAllOfMonsterVariety},
        {L"PlayAnimationAttachedByIndex", Nothing, Nothing},
        {L"AddAttached", Nothing, Nothing},
    };
    return table;
}

const std::vector<ScriptFunction>& ClientScriptFunctions()
{
    static const std::vector<ScriptFunction> table{
        {L"HideMeshSegment", Nothing, Nothing},
        {L"HideMeshSegments", Nothing, Nothing},
        {L"HideAllMeshSegments", Nothing, Nothing},
        {L"ShowMeshSegment", Nothing, Nothing},
        {L"ShowAllMeshSegments", Nothing, Nothing},
        {L"Rotate180", Nothing, Nothing},
        {L"EnableTargetable", Nothing, nullptr},
        {L"DisableTargetable", Nothing, nullptr},
        {L"EnableHighlighting", Nothing, nullptr},
        {L"DisableHighlighting", Nothing, nullptr},
        {L"RemoveEffects", Nothing, Nothing},
        {L"ShowTutorialText", Nothing, Nothing},
        {L"ShowChatMessage", Nothing, Nothing},
        {L"PlayAudio", Nothing, Nothing},
        {L"PlayTextAudio", Nothing, Nothing},
        {L"PlayGlobalAudio", Nothing, Nothing},
        {L"PlayAudioOnAllOfMonsterVariety", Nothing, Nothing},
        {L"CorruptEnvironment", Nothing, Nothing},
    };
    return table;
}

}  // namespace Game
