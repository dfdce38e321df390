// The client script function table: mesh segments, facing, targeting switches, particle
// effects, and the requests for text, chat lines, sounds and the corruption look that
// go out as events of the target's world.
#include "objects/vork/ScriptFunctionTables.h"

#include "Resource/ResourceManager.h"
#include "app/Strings.h"
#include "data/MonsterVarieties.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/Monster.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/Vork.h"
#include "objects/vork/AnimatedVisualHooks.h"
#include "objects/vork/AreaDifficulty.h"
#include "objects/vork/ScriptArguments.h"
#include "objects/vork/ScriptFunctionSupport.h"
#include "objects/vork/TargetableSwitches.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace Game {

// Builds the table that pairs script function names with builders of calls. A builder runs while
// the script loads: it checks and converts the arguments, then returns a closure that later runs
// against a target object. Some closures change the target through operations that another library
// installs, and do nothing while these are null; Rotate180 turns the target itself; the rest raise
// events on the target's world. The mesh functions come in two forms, one resolving the skin from
// the owner type at load, the other searching the target at each run.
AnimatedVisualHooks& InstalledAnimatedVisualHooks()
{
    static AnimatedVisualHooks hooks;
    return hooks;
}

// Hands out a reference to one program-wide pointer, so assigning through it installs the setter.
// The static is set up on first use, which lets another library install during its own start-up
// whatever the initialisation order.
TargetableSwitchSetter& InstalledTargetableSwitchSetter()
{
    static TargetableSwitchSetter setter = nullptr;
    return setter;
}

namespace {

using Arguments = ScriptArguments;

constexpr char SkinMeshName[] = "SkinMesh";


// ---- Mesh segments ---------------------------------------------------------------

// The "SkinMesh" component of the animated object the object shows; the function's
// runtime error when there is none.
Component& SkinMeshOf(const GameObject& target, const std::string& function)
{
    // A missing Animated component or animated object is carried on as null and index -1 instead
    // of failing at once, so the single test of skin below reports every case with the same
    // message.
    const auto* animated = FindComponentAs<Animated>(target, AnimatedType::ComponentName);
    const AnimatedObject* object = animated ? animated->GetAnimatedObject() : nullptr;
    const int32_t index = object ? object->Type().FindComponentByText(SkinMeshName) : -1;
    Component* skin = object ? ComponentAtIndex(*object, index) : nullptr;
    if (skin == nullptr) throw std::runtime_error(function + ": Animated object has no skinned mesh.");
    return *skin;
}

// Resolved in the owner type when the script loads: "Animated" there and "SkinMesh" in
// the animated object type it shows; the function's error when there is no skin.
struct OwnerSkinMesh {
    OwnerComponent animated;
    // An index into the component list of the shown animated object's type, not of the owner type;
    // -1 means not found.
    int32_t skinMesh = -1;

    static OwnerSkinMesh Find(const ObjectType* owner, const std::string& function)
    {
        OwnerSkinMesh found{OwnerComponent::Find(owner, AnimatedType::ComponentName), -1};
        // A null owner or a type without Animated leaves the handle empty and the index at -1,
        // which ends in the same error as a missing skin.
        const auto* animatedType =
            owner == nullptr ? nullptr : FindComponentTypeAs<AnimatedType>(*owner, AnimatedType::ComponentName);
        const AnimatedObjectTypeHandle shown = animatedType ? animatedType->GetAnimatedObjectType() : AnimatedObjectTypeHandle();
        if (shown) found.skinMesh = shown->Type().FindComponentByText(SkinMeshName);
        const auto holdsSkin = InstalledAnimatedVisualHooks().holdsSkin;
        // The index test has to come first: at -1 the handle may be empty, and the cast would turn
        // -1 into 4294967295. While no holdsSkin hook is installed, having a SkinMesh component is
        // enough.
        if (found.skinMesh < 0 || (holdsSkin != nullptr &&
                                   !holdsSkin(shown->Type().GetComponentType(static_cast<uint32_t>(found.skinMesh)))))
            throw std::runtime_error(function + ": Animated object has no skinned mesh.");
        return found;
    }
    // Uses the skin index stored by Find instead of searching by name. A target that shows no
    // animated object at the moment gives null rather than an error, and the callers then skip it,
    // unlike SkinMeshOf, which throws.
    Component* On(const GameObject& target) const
    {
        const auto* component = animated.As<Animated>(target);
        const AnimatedObject* object = component ? component->GetAnimatedObject() : nullptr;
        return object ? ComponentAtIndex(*object, skinMesh) : nullptr;
    }
};

// The failure pointer decides how a missing segment is treated: with a function name the call
// throws an error that starts with that name, with null it is ignored. Without an installed hook
// the function returns before that check, so no segment is reported missing.
void SetSegment(Component& skin, std::wstring_view name, bool visible, const std::string* failure)
{
    const auto setSegment = InstalledAnimatedVisualHooks().setSegment;
    if (setSegment == nullptr) return;
    if (!setSegment(skin, name, visible) && failure != nullptr)
        throw std::runtime_error(*failure + ": Animated object has no segment named " + Utility::NarrowString(name));
}

void SetAllSegments(Component& skin, bool visible)
{
    if (const auto setAll = InstalledAnimatedVisualHooks().setAllSegments) setAll(skin, visible);
}

// Resolving the skin here makes an owner type without one fail when the script loads, not in the
// middle of play. When the call runs, a target without the component is skipped, but an unknown
// segment name throws.
template <bool Visible> VorkCall MeshSegment(ObjectType* owner, const Arguments& arguments)
{
    const std::string function = Visible ? "ShowMeshSegment" : "HideMeshSegment";
    RequireArgumentCount(arguments, {1}, function + " takes 1 argument.");
    const OwnerSkinMesh skin = OwnerSkinMesh::Find(owner, function);
    // The captures are copies because the call outlives this function and its argument list. The
    // address of function passed below is that of the closure's own copy, so it stays valid during
    // the call.
    return [skin, function, name = arguments[0]](GameObject& target) {
        if (Component* component = skin.On(target)) SetSegment(*component, name, Visible, &function);
    };
}

// Ignores the owner type and searches the target at each run. The errors are the reverse of
// MeshSegment: a target without a skin throws, while an unknown segment name passes silently
// because failure is null.
template <bool Visible> VorkCall MeshSegmentIndirect(ObjectType*, const Arguments& arguments)
{
    const std::string function = Visible ? "ShowMeshSegment" : "HideMeshSegment";
    RequireArgumentCount(arguments, {1}, function + " takes 1 argument.");
    return [function, name = arguments[0]](GameObject& target) {
        SetSegment(SkinMeshOf(target, function), name, Visible, nullptr);
    };
}

// Serves as both builders in the table, so the skin is looked up at run time in either form. An
// unknown name is passed over and the names after it are still hidden.
VorkCall HideMeshSegments(ObjectType*, const Arguments& arguments)
{
    if (arguments.empty()) throw VORKParseError("HideMeshSegments takes at least 1 argument.");
    return [names = arguments](GameObject& target) {
        // Looked up once before the loop, so a target without a skin throws before any segment
        // changes.
        Component& skin = SkinMeshOf(target, "HideMeshSegments");
        for (const auto& name : names) SetSegment(skin, name, false, nullptr);
    };
}

// An owner type without a skin is refused at load, as in MeshSegment; a target that shows no
// animated object at run time is skipped.
template <bool Visible> VorkCall AllMeshSegments(ObjectType* owner, const Arguments& arguments)
{
    const std::string function = Visible ? "ShowAllMeshSegments" : "HideAllMeshSegments";
    RequireArgumentCount(arguments, {0}, function + " takes no arguments.");
    const OwnerSkinMesh skin = OwnerSkinMesh::Find(owner, function);
    return [skin](GameObject& target) {
        if (Component* component = skin.On(target)) SetAllSegments(*component, Visible);
    };
}

// Throws at run time when the target has no skin, where the closure of AllMeshSegments would skip
// it.
template <bool Visible> VorkCall AllMeshSegmentsIndirect(ObjectType*, const Arguments& arguments)
{
    const std::string function = Visible ? "ShowAllMeshSegments" : "HideAllMeshSegments";
    RequireArgumentCount(arguments, {0}, function + " takes no arguments.");
    return [function](GameObject& target) { SetAllSegments(SkinMeshOf(target, function), Visible); };
}

void RemoveEffects(GameObject& target)
{
    const auto* animated = FindComponentAs<Animated>(target, AnimatedType::ComponentName);
    AnimatedObject* object = animated ? animated->GetAnimatedObject() : nullptr;
    // Without an animated object there is nothing to clear, so this is a normal case and not an
    // error as in SkinMeshOf.
    if (object == nullptr) return;
    if (const auto remove = InstalledAnimatedVisualHooks().removeEffects) remove(*object);
}

// ---- Facing and switches ---------------------------------------------------------

void Rotate180(GameObject& target)
{
    // The pointer form of the cast gives null for another kind of positioned component, and such a
    // target is left unturned.
    auto* positioned = dynamic_cast<Positioned*>(&target.GetPositioned());
    if (positioned == nullptr) return;
    // Half a turn in radians, one float step below the float nearest to pi. ReduceRotation is
    // applied before storing because repeated turns would otherwise let the angle keep growing.
    positioned->SetRotation(ReduceRotation(positioned->Rotation() + 3.1415925f));
    // The same place again: the position listeners hear of the turn.
    positioned->PlaceAt(positioned->Position(), positioned->Drawn());
}

// Which switch and which state are template parameters, so each table row gets a plain function
// taking just the target, the same shape as Rotate180. The component is searched by name in the
// target's own type at each run, and a target without it is left alone.
template <TargetableSwitch Which, bool On> void SetTargetableSwitch(GameObject& target)
{
    const int32_t index = target.Type().FindComponentByText("Targetable");
    Component* targetable = ComponentAtIndex(target, index);
    if (const TargetableSwitchSetter set = InstalledTargetableSwitchSetter(); set != nullptr && targetable != nullptr)
        set(*targetable, Which, On);
}

// ---- Text --------------------------------------------------------------------------

VorkCall ShowTutorialText(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1}, "ShowTutorialText takes one argument");
    return [text = arguments[0]](GameObject& target) {
        World& world = target.GetWorld();
        // Index 1 is the first difficulty row; 0, for a world without an area row or difficulty,
        // also drops the text. The test is made when the call runs, so it follows the world the
        // target is in at that time.
        if (GetAreaDifficultyIndex(world) == 1) world.tutorialTextShown.Invoke(text);
    };
}

VorkCall ShowChatMessage(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2, 3}, "ShowChatMessage takes [1-3] arguments");
    std::wstring speaker;
    int32_t delay = 3;
    // The text is always the last argument, so the meaning of the second one depends on the count.
    // One argument is the text alone, with an empty speaker and delay 3; two are speaker and text;
    // three are speaker, delay and text, so "A", "5", "Hello" gives speaker A, delay 5 and text
    // Hello.
    if (arguments.size() >= 2) speaker = arguments[0];
    if (arguments.size() == 3) delay = ParseIntArgument(arguments[1]);
    return [speaker, text = arguments.back(), delay](GameObject& target) {
        target.GetWorld().speechLineEvent.Invoke(speaker, text, static_cast<uint32_t>(delay));
    };
}

VorkCall CorruptEnvironment(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {0, 1}, "CorruptEnvironment takes 0 or 1 arguments");
    bool corrupted = true;
    if (!arguments.empty()) {
        const auto value = ParseScriptUnsigned(arguments[0]);
        if (!value) throw VORKParseError("CorruptEnvironment: expected 0 or 1 as argument (or nothing)");
        // Zero sends false and other numbers send true; leaving the argument out also sends true.
        corrupted = *value != 0;
    }
    return [corrupted](GameObject& target) { target.GetWorld().corruptionChanged.Invoke(corrupted); };
}

// ---- Sounds ------------------------------------------------------------------------

// Delay and gain that lead a sound statement, and the offset and velocity in the
// object's own frame that the longer forms add.
struct SoundSettings {
    int32_t delay = 0;
    float gain = 1.0f;
    float offset[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
};

// Reads the leading values of a statement of `count` values before its names: 0, 1
// (delay), 2 (delay, gain), 5 (+ offset) or 8 (+ velocity).
SoundSettings ReadSoundSettings(const Arguments& arguments, size_t count)
{
    // The count covers just the values before the names, and the caller must have checked it
    // against the argument list. Settings that the statement leaves out keep their defaults: no
    // delay, gain 1, no offset and no velocity.
    SoundSettings settings;
    if (count >= 1) settings.delay = ParseIntArgument(arguments[0]);
    // Whole factors only: the gain is read as an integer.
    if (count >= 2) settings.gain = static_cast<float>(ParseIntArgument(arguments[1]));
    // The offset is read as a whole or not at all. PlayAudio with 6 arguments has a count of 5:
    // delay from 0, gain from 1, offset from 2 to 4, and the path is argument 5.
    for (size_t i = 0; i < 3 && count >= 5; ++i) settings.offset[i] = ParseFloatArgument(arguments[2 + i]);
    for (size_t i = 0; i < 3 && count >= 8; ++i) settings.velocity[i] = ParseFloatArgument(arguments[5 + i]);
    return settings;
}

// Where the sound plays: the object's place with the offset and velocity turned by its
// rotation about the vertical axis (their z is not turned). World units.
AudioPoints SoundPoints(const GameObject& target, const SoundSettings& settings)
{
    AudioPoints points;
    const auto* positioned = dynamic_cast<const Positioned*>(&target.GetPositioned());
    // Without a Positioned component there is no place to work from, so the points go out as
    // AudioPoints sets them up by default.
    if (positioned == nullptr) return points;
    const float x = static_cast<float>(positioned->Position().x);
    const float y = static_cast<float>(positioned->Position().y);
    const float h = positioned->GetZ();
    const float c = std::cos(positioned->Rotation());
    const float s = std::sin(positioned->Rotation());
    const float* o = settings.offset;
    const float* v = settings.velocity;
    // A plane rotation followed by a shift to the object's place. With a quarter turn c is 0 and s
    // is 1, so offset (10, 0) on an object at (100, 200) lands at (100, 210).
    points.position[0] = o[0] * c - o[1] * s + x;
    points.position[1] = o[1] * c + o[0] * s + y;
    points.position[2] = o[2] + h;
    // Turned like the offset but not shifted, since a velocity is a direction and speed, not a
    // place.
    points.velocity[0] = v[0] * c - v[1] * s;
    points.velocity[1] = v[1] * c + v[0] * s;
    points.velocity[2] = v[2];
    return points;
}

// The value counts of PlayAudio (1, 2, 3, 6, 9) less the names that end them.
size_t LeadingValues(size_t count, size_t names) { return count - names; }

VorkCall PlayAudio(ObjectType*, const Arguments& arguments)
{
    // This check must precede LeadingValues: with no arguments its unsigned 0 - 1 would wrap to a
    // huge count, and the settings would be read past the end of the list.
    RequireArgumentCount(arguments, {1, 2, 3, 6, 9}, "PlayAudio takes 1, 2, 3, 6, or 9 arguments");
    const SoundSettings settings = ReadSoundSettings(arguments, LeadingValues(arguments.size(), 1));
    return [settings, path = arguments.back()](GameObject& target) {
        // The points are worked out when the call runs, so the sound starts where the target
        // stands then, not where it was at load.
        target.GetWorld().audioRequested.Invoke(path, SoundPoints(target, settings), static_cast<uint32_t>(settings.delay),
                                                settings.gain);
    };
}

VorkCall PlayTextAudio(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {2, 3, 4, 7, 10}, "PlayTextAudio takes 2, 3, 4, 7, or 10 arguments");
    // Two names end the statement. With 7 arguments values is 5, so the speaker is argument 5 and
    // the id argument 6.
    const size_t values = LeadingValues(arguments.size(), 2);
    const SoundSettings settings = ReadSoundSettings(arguments, values);
    return [settings, speaker = arguments[values], id = arguments[values + 1]](GameObject& target) {
        target.GetWorld().textAudioRequested.Invoke(speaker, id, SoundPoints(target, settings),
                                                    static_cast<uint32_t>(settings.delay), settings.gain);
    };
}

VorkCall PlayGlobalAudio(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2, 3}, "PlayGlobalAudio takes 1, 2, or 3 arguments");
    const SoundSettings settings = ReadSoundSettings(arguments, LeadingValues(arguments.size(), 1));
    return [settings, path = arguments.back()](GameObject& target) {
        // The same event as PlayAudio, with an empty optional in place of the points to say that
        // the sound has no place in the world. At most two leading values are accepted here, so an
        // offset is never read.
        target.GetWorld().audioRequested.Invoke(path, std::nullopt, static_cast<uint32_t>(settings.delay),
                                                settings.gain);
    };
}

VorkCall PlayAudioOnAllOfMonsterVariety(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {2, 3, 4}, "PlayAudioOnAllOfMonsterVariety takes 2, 3, or 4 arguments");
    const size_t values = LeadingValues(arguments.size(), 2);
    const SoundSettings settings = ReadSoundSettings(arguments, values);
    const std::wstring& id = arguments[values];
    // The id is resolved while the script loads, so a misspelled one is refused there and the
    // running call needs no table search.
    const auto table = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager());
    const auto variety = table->FindById(id);
    if (!variety) throw VORKParseError("Monster Variety " + Utility::NarrowString(id) + " does not exist!");
    return [settings, variety, path = arguments.back()](GameObject& target) {
        World& world = target.GetWorld();
        // The target serves just to reach the world; the sound is requested once for each matching
        // monster. Capturing by reference is fine because the lambda is used within this call and
        // not stored.
        const auto request = [&](GameObject& object) {
            const auto* monster = FindComponentAs<Monster>(object, MonsterComponentType::ComponentName);
            if (monster == nullptr || monster->Type().variety.Get() != variety.Get()) return;
            // Fresh settings give zero offset and velocity, so each sound comes from the monster's
            // own place; delay and gain still come from the statement.
            world.audioRequested.Invoke(path, SoundPoints(object, SoundSettings{}),
                                        static_cast<uint32_t>(settings.delay), settings.gain);
        };
        // Both groups are walked so that sleeping monsters of the variety are heard as well as
        // awake ones.
        ForEachAwakeObject(world, request);
        ForEachAsleepObject(world, request);
    };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. In a row the first builder may use the owner type and the second works from the
// target alone; functions that never look at the owner list the same builder twice. The four
// targeting switches have null as their second builder, so a user of the table must test it before
// calling.
const std::vector<ScriptFunction>& ClientScriptFunctions()
{
    static const std::vector<ScriptFunction> table{
        {L"HideMeshSegment", MeshSegment<false>, MeshSegmentIndirect<false>},
        {L"HideMeshSegments", HideMeshSegments, HideMeshSegments},
        {L"HideAllMeshSegments", AllMeshSegments<false>, AllMeshSegmentsIndirect<false>},
        {L"ShowMeshSegment", MeshSegment<true>, MeshSegmentIndirect<true>},
        {L"ShowAllMeshSegments", AllMeshSegments<true>, AllMeshSegmentsIndirect<true>},
        {L"Rotate180", NoArguments("Rotate180 takes no arguments", Rotate180),
         NoArguments("Rotate180 takes no arguments", Rotate180)},
        {L"EnableTargetable",
         NoArguments("EnableTargetable takes no arguments", SetTargetableSwitch<TargetableSwitch::Targetable, true>),
         nullptr},
        {L"DisableTargetable",
         NoArguments("DisableTargetable takes no arguments", SetTargetableSwitch<TargetableSwitch::Targetable, false>),
         nullptr},
        {L"EnableHighlighting",
         NoArguments("EnableHighlighting takes no arguments", SetTargetableSwitch<TargetableSwitch::Highlighting, true>),
         nullptr},
        {L"DisableHighlighting",
         NoArguments("DisableHighlighting takes no arguments", SetTargetableSwitch<TargetableSwitch::Highlighting, false>),
         nullptr},
        {L"RemoveEffects", NoArguments("RemoveEffects takes no arguments", RemoveEffects),
         NoArguments("RemoveEffects takes no arguments", RemoveEffects)},
        {L"ShowTutorialText", ShowTutorialText, ShowTutorialText},
        {L"ShowChatMessage", ShowChatMessage, ShowChatMessage},
        {L"PlayAudio", PlayAudio, PlayAudio},
        {L"PlayTextAudio", PlayTextAudio, PlayTextAudio},
        {L"PlayGlobalAudio", PlayGlobalAudio, PlayGlobalAudio},
        {L"PlayAudioOnAllOfMonsterVariety", PlayAudioOnAllOfMonsterVariety, PlayAudioOnAllOfMonsterVariety},
        {L"CorruptEnvironment", CorruptEnvironment, CorruptEnvironment},
    };
    return table;
}

}  // namespace Game
