// The shared script function table: each function's creator checks and converts the
// statement's arguments when the object type loads and binds the call that acts on the
// target each time the script runs.
#include "objects/vork/ScriptFunctionTables.h"

#include "Resource/ResourceManager.h"
#include "actions/ActionTable.h"
#include "actions/NameIds.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "data/MonsterVarieties.h"
#include "objects/Actor.h"
#include "objects/ActorAnimationFile.h"
#include "objects/Animated.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/GameObject.h"
#include "objects/Monster.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/components/ObjectSpawner.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/components/Transitionable.h"
#include "objects/components/TriggerableBlockage.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/Vork.h"
#include "objects/vork/ScriptArguments.h"
#include "objects/vork/ScriptFunctionSupport.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Game {

namespace {

using Arguments = ScriptArguments;

// Defines the functions that object scripts call by name. Control passes through two stages: a
// creator checks a statement's text arguments at load and returns a closure over the converted
// values, and that closure later runs on a target. Closures fetch the target's components on each
// run and skip the steps that need a missing one. Where a closure keeps a component index taken
// from the owner type, the table has no second creator, except for DoAction, whose second one
// searches the target instead. SharedScriptFunctions gathers the creators into one list.
constexpr float Pi = 3.1415925f;

// Used in both stages: by creators that resolve a type at load and by closures that resolve a path
// on each run.
Resource::ResourceManager& Resources() { return Resource::GetDefaultResourceManager(); }

// The animated object a world object shows, or null.
AnimatedObject* ShownObject(const GameObject& object)
{
    // Searches the object's own components by name, so unlike an OwnerComponent lookup it does not
    // depend on the object being of the owner type.
    const auto* animated = FindComponentAs<Animated>(object, AnimatedType::ComponentName);
    return animated == nullptr ? nullptr : animated->GetAnimatedObject();
}

// Attachments belong to the animated object, not to the world object, so a caller must obtain the
// shown object first and test it for null.
AttachedAnimatedObject* Attachments(const AnimatedObject& object)
{
    return FindComponentAs<AttachedAnimatedObject>(object, AttachedAnimatedObjectType::ComponentName);
}

// The attached children, copied: acting on one may change the map.
std::vector<std::shared_ptr<AnimatedObject>> Children(const AttachedAnimatedObject& attached)
{
    // The shared pointers also keep each child alive until the caller's loop ends, even if a step
    // in that loop drops it from the map.
    std::vector<std::shared_ptr<AnimatedObject>> children;
    for (const auto& [key, attachment] : attached.Attachments()) children.push_back(attachment.child);
    return children;
}

void EndAnimation(AnimationController* controller)
{
    // The index test comes before GetLength, so the length is asked for only while an animation is
    // current; with a negative index nothing changes.
    if (controller != nullptr && controller->CurrentIndex() >= 0) controller->SetTime(controller->GetLength());
}

void PauseController(AnimationController* controller)
{
    if (controller != nullptr) controller->Pause();
}

template <class T> T* Find(const GameObject& object) { return FindComponentAs<T>(object, T::ComponentName); }
// The component class and the class that holds its name are separate parameters: FindBy<Actor,
// ActorType> searches under ActorType::ComponentName and gives an Actor.
template <class T, class Type> T* FindBy(const GameObject& object) { return FindComponentAs<T>(object, Type::ComponentName); }

// ---- Animation -------------------------------------------------------------------

VorkCall PlayAnimation(ObjectType* owner, const Arguments& arguments)
{
    // All name searches happen here at load: the component indices and the animation numbers are
    // captured, so a run only indexes and casts.
    const OwnerComponent animated = OwnerComponent::Find(owner, AnimatedType::ComponentName);
    const auto* animatedType =
        owner == nullptr ? nullptr : FindComponentTypeAs<AnimatedType>(*owner, AnimatedType::ComponentName);
    const AnimatedObjectTypeHandle shown = animatedType ? animatedType->GetAnimatedObjectType() : AnimatedObjectTypeHandle();
    // A null owner, an owner without the component and a component with no animated object set all
    // end here with the same message.
    if (!shown) throw VORKParseError("No animated object was set.");
    // This index counts within the shown object's type, whereas the one in animated counts within
    // the owner type; the two must not be swapped.
    const int32_t controllerIndex = shown->Type().FindComponentByText(AnimationControllerType::ComponentName);
    const AnimationControllerType* controllerType = GetAnimationControllerType(shown->Type());
    std::vector<int32_t> indices;
    for (const auto& argument : arguments) {
        const std::string name = Utility::NarrowString(argument);
        const int32_t index = controllerType == nullptr ? -1 : controllerType->FindAnimation(name);
        // Without a controller type every name gives -1, so the first one is reported as not
        // found. A statement without arguments passes and binds a call that does nothing.
        if (index < 0) throw std::runtime_error("Animation not found: " + name);
        indices.push_back(index);
    }
    return [animated, controllerIndex, indices](GameObject& target) {
        auto* component = animated.As<Animated>(target);
        AnimatedObject* object = component ? component->GetAnimatedObject() : nullptr;
        // The index was taken from the type shown at load. If it is out of range for the present
        // object, or leads to another kind of component, the result is null and nothing plays.
        auto* controller = object ? dynamic_cast<AnimationController*>(ComponentAtIndex(*object, controllerIndex)) : nullptr;
        if (controller == nullptr || indices.empty()) return;
        // One of the named animations is drawn on each run: three names give k as 0, 1 or 2. The
        // empty list has already returned, so the bound is at least 1.
        const uint32_t k = Utility::RandomBelow(static_cast<uint32_t>(indices.size()));
        controller->Play(1.0f, false, indices[k]);
    };
}

// An index argument: the count, then the number.
uint32_t AnimationIndex(const Arguments& arguments, const std::string& name)
{
    // The count is checked before arguments[0] is read, so a statement without arguments raises
    // the message instead of reading past the end.
    RequireArgumentCount(arguments, {1}, name + " takes 1 argument.");
    const auto index = ParseScriptUnsigned(arguments[0]);
    if (!index) throw VORKParseError(name + " expects an integer argument.");
    return *index;
}

// Plays the index on the object the target shows and, for a tree, on its directly
// attached objects.
template <bool Tree> VorkCall PlayAnimationByIndex(ObjectType*, const Arguments& arguments)
{
    // The cast keeps a leading minus: "-1" is read as 4294967295 and becomes -1 again.
    const auto index = static_cast<int32_t>(
        AnimationIndex(arguments, Tree ? "PlayAnimationTreeByIndex" : "PlayAnimationByIndex"));
    return [index](GameObject& target) {
        const AnimatedObject* object = ShownObject(target);
        if (object == nullptr) return;
        // An object without a controller does not end the call, since in the tree form its
        // children may have controllers of their own.
        if (AnimationController* controller = GetAnimationControllerComponent(*object)) controller->Play(1.0f, false, index);
        // In the plain form attached stays null, so the one return below serves both that form and
        // an object without attachments.
        const AttachedAnimatedObject* attached = Tree ? Attachments(*object) : nullptr;
        if (attached == nullptr) return;
        for (const auto& child : Children(*attached))
            if (AnimationController* controller = GetAnimationControllerComponent(*child))
                controller->Play(1.0f, false, index);
    };
}

VorkCall PlayAnimationType(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2, 3}, "PlayAnimationType() expects [1-3] arguments (type[, speed, seed])");
    // The kind is looked up at load, so an unknown name stops the script from loading rather than
    // failing at each run.
    const auto kind = FindAnimationKind(arguments[0]);
    if (!kind)
        throw VORKParseError(Utility::NarrowString(arguments[0]) + ": animation type not found in PlayAnimationType().");
    // These defaults stand for omitted arguments. The arguments are positional, so a seed can be
    // given only together with a speed: "type, 1, 7" plays at speed 1 with seed 7.
    float speed = 1.0f;
    uint32_t seed = 0;
    if (arguments.size() > 1) {
        const auto read = ParseScriptFloat(arguments[1]);
        if (!read) throw VORKParseError("PlayAnimationType(): animation speed must be a floating-point value.");
        speed = *read;
    }
    if (arguments.size() > 2) {
        const auto read = ParseScriptUnsigned(arguments[2]);
        if (!read) throw VORKParseError("PlayAnimationType(): animation seed must be an integer value.");
        seed = *read;
    }
    return [kind = *kind, speed, seed](GameObject& target) {
        // The actor is searched on the target itself, so the same closure serves targets of any
        // type; one without an actor is passed over.
        if (auto* actor = FindBy<Actor, ActorType>(target)) actor->PlayAnimationKind(kind, speed, seed);
    };
}

// Acts on the controller of the object the target shows and, for a tree, on those of
// its directly attached objects. The owner type's "Animated" index is taken (no error
// when it has none).
template <bool Tree> VorkMaker OnShownControllers(std::string message, void (*act)(AnimationController*))
{
    // Three stages are nested here: the outer call fixes the message and the action for a table
    // entry, the maker checks one statement and resolves the index, and the inner closure acts on
    // a target.
    return [message = std::move(message), act](ObjectType* owner, const Arguments& arguments) -> VorkCall {
        RequireArgumentCount(arguments, {0}, message);
        const OwnerComponent animated = OwnerComponent::Find(owner, AnimatedType::ComponentName);
        return [animated, act](GameObject& target) {
            auto* component = animated.As<Animated>(target);
            AnimatedObject* object = component ? component->GetAnimatedObject() : nullptr;
            if (object == nullptr) return;
            // The controller is passed on even when it is null, so a function given as act must
            // test for that, as EndAnimation and PauseController do.
            act(GetAnimationControllerComponent(*object));
            if (!Tree) return;
            if (const AttachedAnimatedObject* attached = Attachments(*object))
                for (const auto& child : Children(*attached)) act(GetAnimationControllerComponent(*child));
        };
    };
}

VorkCall PlayAnimationAttachedByIndex(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {2}, "PlayAnimationAttachedByIndex takes 2 arguments.");
    // The type name is turned into a key at load, so a run compares numbers and not text.
    const uint32_t typeKey = ObjectTypeKey(arguments[0]);
    const auto index = ParseScriptUnsigned(arguments[1]);
    if (!index) throw VORKParseError("PlayAnimationAttachedByIndex expects an integer second argument.");
    return [typeKey, index = static_cast<int32_t>(*index)](GameObject& target) {
        const AnimatedObject* object = ShownObject(target);
        const AttachedAnimatedObject* attached = object ? Attachments(*object) : nullptr;
        if (attached == nullptr) return;
        for (const auto& child : Children(*attached)) {
            // The key picks the first matching child only. The return after it ends the search
            // even when that child has no controller, so a second child of the same type is not
            // tried.
            if (child->Type().Key() != typeKey) continue;
            if (AnimationController* controller = GetAnimationControllerComponent(*child))
                controller->Play(1.0f, false, index);
            return;
        }
    };
}

// ---- Spawning and deletion -------------------------------------------------------

VorkCall Delete(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {0}, "Delete expects no arguments");
    return [](GameObject& target) {
        // Only flagged, also outside a walk: the rest of the running script may still
        // use the object, which goes at the manager's next sweep.
        WorldObjectManager::Iteration deferred(target.GetWorld().GetObjectManager());
        // The request must come after the Iteration object is constructed and before it goes out
        // of scope, as it is that object which keeps the removal waiting.
        target.RequestRemoval();
    };
}

VorkCall DeleteAllOfType(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1}, "DeleteAllOfType takes 1 argument");
    // The type is resolved once at load from the argument as written, without the expansion
    // against the target that TransitionAllOfType applies.
    const GameObjectTypeHandle type = GetGameObjectType(arguments[0], Resources());
    return [type](GameObject& target) {
        World& world = target.GetWorld();
        // Removals wait for the end of each walk (and of any walk around this script).
        const auto flag = [&](GameObject& object) {
            if (IsOfType(object, type)) object.RequestRemoval();
        };
        // Both walks are needed, as neither visits the other's objects. The target is not
        // excepted: if it is of the type, it is flagged too.
        ForEachAwakeObject(world, flag);
        ForEachAsleepObject(world, flag);
    };
}

void CopyRotation(const Positioned& from, Positioned& to, float add)
{
    // The angle is in radians: an add of 0 copies the direction and Pi turns it to face the
    // opposite way. The sum goes through ReduceRotation, as does every rotation set in these
    // functions.
    to.SetRotation(ReduceRotation(from.Rotation() + add));
}

VorkCall SpawnObject(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2}, "SpawnObject takes 1 or 2 arguments.");
    // 0 keeps the spawner's rotation, 1 turns it by half a circle and 2 draws a random one.
    // Without a second argument it stays 0.
    uint8_t mode = 0;
    if (arguments.size() == 2) {
        // Only the first letter is read, and its case matters: "R" and "Random" mean the same,
        // "random" is refused. An empty argument gives a zero character, which matches no letter
        // and ends in the error.
        const wchar_t first = arguments[1].empty() ? L'\0' : arguments[1][0];
        if (first == L'P')
            mode = 0;
        else if (first == L'I')
            mode = 1;
        else if (first == L'R')
            mode = 2;
        else
            throw std::runtime_error("Unrecognised SpawnObject rotation type");
    }
    return [mode, path = arguments[0]](GameObject& spawner) {
        // The path is resolved on each run because its expansion takes the spawner. Loading
        // therefore checks only the count and the rotation letter, not whether the type can be
        // found.
        const GameObjectTypeHandle type = GetGameObjectType(ExpandObjectPath(path, spawner), Resources());
        GameObject& made = GameObject::CreateLocal(spawner.GetWorld(), type);
        // Set before the return below, so the new object is associated with its spawner even when
        // one of the two has no Positioned.
        made.SetAssociation(ParentKey(), spawner);
        auto* from = dynamic_cast<Positioned*>(&spawner.GetPositioned());
        auto* to = dynamic_cast<Positioned*>(&made.GetPositioned());
        if (from == nullptr || to == nullptr) return;
        // The factor is 1/128, so the 256 draws are even steps round the circle: 64 gives 0.5 *
        // Pi, a quarter turn, and 255 stops one step short of the full 2 * Pi.
        if (mode == 2)
            to->SetRotation(ReduceRotation(static_cast<float>(Utility::RandomBelow(256)) * 0.0078125f * Pi));
        else
            CopyRotation(*from, *to, mode == 1 ? Pi : 0.0f);
        to->PlaceAt(from->Position(), from->Drawn());
    };
}

template <bool Permanent> VorkCall SpawnEffect(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {2},
                         Permanent ? "SpawnPermanentEffect takes 2 arguments." : "SpawnEffect takes 2 arguments.");
    // The two forms differ only in the object type they create and in their count message; all
    // that follows is shared.
    const GameObjectTypeHandle effect = Permanent
                                            ? GetGameObjectType(L"Metadata/Effects/PermanentEffect", Resources())
                                            : GetEffectObjectType(Resources());
    // Stays valid for each run, since the closure creates its object from this same effect type.
    const int32_t animatedIndex = effect->Type().FindComponentByText(AnimatedType::ComponentName);
    const AnimatedObjectTypeHandle shown = GetAnimatedObjectTypeResource(arguments[0], Resources());
    const int32_t controllerIndex = shown->Type().FindComponentByText(AnimationControllerType::ComponentName);
    const AnimationControllerType* controllerType = GetAnimationControllerType(shown->Type());
    const int32_t animation =
        controllerType == nullptr ? -1 : controllerType->FindAnimation(Utility::NarrowString(arguments[1]));
    // -1 means either no controller type or no animation of that name. The test is made at load,
    // so the closure can rely on an index that exists in the shown type.
    if (animation < 0)
        throw std::runtime_error(Utility::NarrowString(arguments[0] + L" doesn't have an animation " + arguments[1]));
    return [effect, animatedIndex, shown, controllerIndex, animation](GameObject& target) {
        GameObject& made = GameObject::CreateLocal(target.GetWorld(), effect);
        auto* animated = dynamic_cast<Animated*>(ComponentAtIndex(made, animatedIndex));
        if (animated == nullptr) return;
        // Must come before the controller is looked up below: controllerIndex and animation were
        // both taken from the type in shown, so that object has to be in place first.
        animated->SetAnimatedObject(shown, false);
        auto* from = dynamic_cast<Positioned*>(&target.GetPositioned());
        auto* to = dynamic_cast<Positioned*>(&made.GetPositioned());
        // Placing is optional: if either side has no Positioned, the animation still plays, only
        // without the target's position and rotation. Unlike SpawnObject, no association with the
        // target is set.
        if (from != nullptr && to != nullptr) {
            CopyRotation(*from, *to, 0.0f);
            to->SetPosition(from->Position(), 0, from->Drawn());
        }
        AnimatedObject* object = animated->GetAnimatedObject();
        auto* controller = object ? dynamic_cast<AnimationController*>(ComponentAtIndex(*object, controllerIndex)) : nullptr;
        if (controller != nullptr) controller->Play(1.0f, false, animation);
    };
}

// ---- Transitions -----------------------------------------------------------------

template <bool Back> void Step(Transitionable& transitionable)
{
    // The direction is a template parameter, so each table entry binds one of the two calls and
    // the choice costs nothing per object.
    if (Back)
        transitionable.Untransition();
    else
        transitionable.Transition();
}

template <bool Back> VorkCall TransitionAllOfType(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2},
                         Back ? "UntransitionAllOfType takes 1 or 2 arguments" : "TransitionAllOfType takes 1 or 2 arguments");
    // No value means the whole world, which is not the same as a radius of 0: that still reaches
    // objects whose SizeLessOne covers their distance. A bad number raises the standard library's
    // errors from ParseScriptDecimal, not VORKParseError.
    const std::optional<uint32_t> radius =
        arguments.size() == 2 ? std::optional<uint32_t>(ParseScriptDecimal(arguments[1])) : std::nullopt;
    return [path = arguments[0], radius](GameObject& target) {
        // Resolved on each run, because the expansion of the path takes the target.
        const GameObjectTypeHandle type = GetGameObjectType(ExpandObjectPath(path, target), Resources());
        const int32_t index = type->Type().FindComponentByText(TransitionableType::ComponentName);
        const auto act = [&](GameObject& object) {
            // This test must stay ahead of the component access: index was taken from this type
            // and has no meaning in another. If the type has no such component, index is -1 and
            // the lookup gives null.
            if (!IsOfType(object, type)) return;
            if (auto* transitionable = dynamic_cast<Transitionable*>(ComponentAtIndex(object, index)))
                Step<Back>(*transitionable);
        };
        if (radius) {
            ForEachObjectInRadius(target, *radius, act);
            return;
        }
        // Without a radius both groups are stepped, the asleep objects before the awake ones, the
        // reverse of the order in DeleteAllOfType.
        ForEachAsleepObject(target.GetWorld(), act);
        ForEachAwakeObject(target.GetWorld(), act);
    };
}

VorkCall Transition(ObjectType* owner, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {0}, "Transition takes no arguments");
    const OwnerComponent transitionable = OwnerComponent::Find(owner, TransitionableType::ComponentName);
    // A null owner also gives -1 and is refused here. The closure still tests for null, because a
    // target that is not of the owner type gets no component from As.
    if (transitionable.index < 0) throw VORKParseError("Transition: Type is not transitionable.");
    return [transitionable](GameObject& target) {
        if (auto* component = transitionable.As<Transitionable>(target)) component->Transition();
    };
}

VorkCall TransitionAllOfMonsterVariety(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1, 2}, "TransitionAllOfMonsterVariety takes 1 or 2 arguments");
    const auto table = Data::GetMonsterVarietiesTable(Resources());
    const auto variety = table->FindById(arguments[0]);
    // An unknown variety is refused at load, so the closure always compares against an existing
    // entry.
    if (!variety) throw VORKParseError("Monster Variety " + Utility::NarrowString(arguments[0]) + " does not exist!");
    const std::optional<uint32_t> radius =
        arguments.size() == 2 ? std::optional<uint32_t>(ParseScriptDecimal(arguments[1])) : std::nullopt;
    return [variety, radius](GameObject& target) {
        const auto act = [&](GameObject& object) {
            const auto* monster = FindBy<Monster, MonsterComponentType>(object);
            // Varieties are compared by address, not by name. Monsters of different object types
            // can share one, which is why the components are searched on each object and no index
            // is kept.
            if (monster == nullptr || monster->Type().variety.Get() != variety.Get()) return;
            if (auto* transitionable = FindBy<Transitionable, TransitionableType>(object)) transitionable->Transition();
        };
        // Without a radius only awake monsters are stepped, whereas TransitionAllOfType also steps
        // the asleep ones.
        if (radius)
            ForEachObjectInRadius(target, *radius, act);
        else
            ForEachAwakeObject(target.GetWorld(), act);
    };
}

// ---- Attachments, actor and components -------------------------------------------

void DetachWhere(GameObject& target, const std::function<bool(const AnimatedObject&)>& matches)
{
    const AnimatedObject* object = ShownObject(target);
    AttachedAnimatedObject* attached = object ? Attachments(*object) : nullptr;
    if (attached == nullptr) return;
    // The loop runs over a copy, so a child may have been detached since the copy was made;
    // IsAttached keeps Detach from being called for it again.
    for (const auto& child : Children(*attached))
        if (matches(*child) && attached->IsAttached(child)) attached->Detach(child);
}

void DetachAll(GameObject& target)
{
    // The predicate accepts each child, so everything attached directly to the shown object goes.
    DetachWhere(target, [](const AnimatedObject&) { return true; });
}

VorkCall DetachAllOfType(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1}, "DetachAllOfType takes 1 argument");
    const AnimatedObjectTypeHandle type = GetAnimatedObjectTypeResource(arguments[0], Resources());
    return [type](GameObject& target) {
        DetachWhere(target, [&](const AnimatedObject& child) {
            // The child must hold the very same type resource; a similar name is not enough, in
            // contrast to DetachAllContainingText.
            return child.TypeHandle().Get() == static_cast<const ObjectTypeResource*>(type.Get());
        });
    };
}

VorkCall DetachAllContainingText(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1}, "DetachAllContainingText takes one argument");
    return [text = arguments[0]](GameObject& target) {
        DetachWhere(target, [&](const AnimatedObject& child) {
            // The handle is tested before the name is read through it. The text may stand anywhere
            // in the name and its case counts: "fire" is found in "campfire" but not in "Fire".
            return child.TypeHandle() && child.TypeHandle()->Name().find(text) != std::wstring::npos;
        });
    };
}

VorkCall AddAttached(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {2}, "AddAttached takes 2 arguments.");
    const auto number = ParseScriptUnsigned(arguments[1]);
    if (!number) throw VORKParseError("AddAttached expects an integer second argument.");
    // The number has been checked by now, but the path is handed on as written and first used when
    // the script runs, and only if the shown object can hold attachments.
    return [path = arguments[0], number = static_cast<int32_t>(*number)](GameObject& target) {
        const AnimatedObject* object = ShownObject(target);
        AttachedAnimatedObject* attached = object ? Attachments(*object) : nullptr;
        if (attached != nullptr) attached->AttachFromFile(path, number, false, 0);
    };
}

// The actor performs its skill of the action at itself.
void DoActionOn(GameObject& target, Actor* actor, uint16_t action)
{
    if (actor == nullptr) return;
    // The skill is looked up in the actor's own table on each run, so one action name can lead to
    // different skills on different actors.
    const uint16_t skill = actor->GetActionTable().FindSkillByActionType(action);
    actor->CreateTargetedAction(actor->AllocateStartSequence(), skill, target.Id(), false);
}

uint16_t ActionId(const Arguments& arguments)
{
    // Both DoAction creators come through here, so both report errors under that name. The
    // action's name is reduced to a 16-bit id at load and the text is not kept.
    RequireArgumentCount(arguments, {1}, "DoAction takes 1 argument");
    return Actions::NameId16(Utility::NarrowString(arguments[0]));
}

VorkCall DoAction(ObjectType* owner, const Arguments& arguments)
{
    const uint16_t action = ActionId(arguments);
    // An owner without an actor raises no error: the index is then -1, As gives null and
    // DoActionOn returns at once.
    const OwnerComponent actor = OwnerComponent::Find(owner, ActorType::ComponentName);
    return [action, actor](GameObject& target) { DoActionOn(target, actor.As<Actor>(target), action); };
}

VorkCall DoActionIndirect(ObjectType*, const Arguments& arguments)
{
    const uint16_t action = ActionId(arguments);
    // Searches the target by component name, so it also works on targets that are not of the owner
    // type, where the closure of DoAction would do nothing.
    return [action](GameObject& target) { DoActionOn(target, FindBy<Actor, ActorType>(target), action); };
}

void FaceNearestPlayer(GameObject& target)
{
    auto* own = dynamic_cast<Positioned*>(&target.GetPositioned());
    if (own == nullptr) return;
    const Utility::Point at = own->Position();
    // Starts at the largest value so that nearly any distance beats it. The comparison below is
    // strict, so of two players equally far away the first one walked is kept.
    uint32_t best = 0xffffffffu;
    std::optional<Utility::Point> nearest;
    ForEachAwakeObject(target.GetWorld(), [&](GameObject& object) {
        // The target is left out, so a player running this turns to another player and not to
        // itself.
        if (&object == &target || FindBy<Player, PlayerComponentType>(object) == nullptr) return;
        const auto* other = dynamic_cast<const Positioned*>(&object.GetPositioned());
        if (other == nullptr) return;
        // Squares in wrapping 32-bit arithmetic, compared unsigned.
        const uint32_t dx = static_cast<uint32_t>(other->Position().x) - static_cast<uint32_t>(at.x);
        const uint32_t dy = static_cast<uint32_t>(other->Position().y) - static_cast<uint32_t>(at.y);
        // Wrapping makes the sign of a difference irrelevant: a dx of -3 is held as 4294967293,
        // its square wraps to 9, and with a dy of 4 the sum is 25.
        const uint32_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = other->Position();
        }
    });
    // The rotation is set after the walk, once the nearest is known; with no other awake player it
    // stays as it was.
    if (nearest) own->SetRotation(ReduceRotation(FacingAngle(at, *nearest)));
}

template <bool Show> VorkCall NpcMarker(ObjectType* owner, const Arguments& arguments)
{
    const std::string name = Show ? "ShowNPCMarker" : "HideNPCMarker";
    RequireArgumentCount(arguments, {0}, name + " takes no arguments");
    // The index serves only as a check at load and is not kept. The closure searches the target by
    // name, which lets the same creator fill both slots of its table entry.
    if (OwnerComponent::Find(owner, NpcComponentType::ComponentName).index < 0)
        throw VORKParseError(name + " is reserved for NPCs");
    return [](GameObject& target) {
        if (auto* npc = FindBy<NPC, NpcComponentType>(target)) npc->SetMarkerEnabled(Show);
    };
}

void StartSpawner(GameObject& target)
{
    if (auto* spawner = FindBy<ObjectSpawner, ObjectSpawnerType>(target)) spawner->Start();
}

void StartBlocking(GameObject& target)
{
    if (auto* blockage = FindBy<TriggerableBlockage, TriggerableBlockageType>(target)) blockage->Block();
}

void StopBlocking(GameObject& target)
{
    if (auto* blockage = FindBy<TriggerableBlockage, TriggerableBlockageType>(target)) blockage->Unblock();
}

void DisableProximityTrigger(GameObject& target)
{
    // Writes the same field as SetProximityTriggerRadius, so a later call of that function
    // replaces the zero.
    if (auto* trigger = FindBy<ProximityTrigger, ProximityTriggerType>(target)) trigger->currentRadius = 0;
}

VorkCall SetProximityTriggerRadius(ObjectType*, const Arguments& arguments)
{
    RequireArgumentCount(arguments, {1}, "SetProximityTriggerRadius takes one arguments");
    // A minus survives the cast: "-5" is read as 4294967291 and becomes -5 again. Bad text raises
    // the standard library's errors here, not VORKParseError.
    const auto radius = static_cast<int32_t>(ParseScriptDecimal(arguments[0]));
    return [radius](GameObject& target) {
        if (auto* trigger = FindBy<ProximityTrigger, ProximityTriggerType>(target)) trigger->currentRadius = radius;
    };
}

}  // namespace

// The list is built on the first call and then shared, so the reference stays valid and later
// calls cost no rebuilding.
const std::vector<ScriptFunction>& SharedScriptFunctions()
{
    // Each entry holds the name and two creators, the second null where there is none. DoAction is
    // the only entry whose two creators are different functions. Entries made by NoArguments and
    // OnShownControllers carry their own message, which has to match the name beside it.
    static const std::vector<ScriptFunction> table{
        {L"PlayAnimation", PlayAnimation, nullptr},
        {L"Delete", Delete, Delete},
        {L"SpawnObject", SpawnObject, SpawnObject},
        {L"SpawnPermanentEffect", SpawnEffect<true>, SpawnEffect<true>},
        {L"SpawnEffect", SpawnEffect<false>, SpawnEffect<false>},
        {L"GoToAnimationEnd", OnShownControllers<false>("GoToAnimationEnd takes no arguments", EndAnimation), nullptr},
        {L"GoToAnimationTreeEnd", OnShownControllers<true>("GoToAnimationTreeEnd takes no arguments", EndAnimation),
         nullptr},
        {L"PlayAnimationByIndex", PlayAnimationByIndex<false>, PlayAnimationByIndex<false>},
        {L"TransitionAllOfType", TransitionAllOfType<false>, nullptr},
        {L"UntransitionAllOfType", TransitionAllOfType<true>, nullptr},
        {L"DoAction", DoAction, DoActionIndirect},
        {L"DetachAll", NoArguments("DetachAll takes no arguments", DetachAll),
         NoArguments("DetachAll takes no arguments", DetachAll)},
        {L"DetachAllOfType", DetachAllOfType, DetachAllOfType},
        {L"PauseAnimation", OnShownControllers<false>("PauseAnimation takes no arguments", PauseController), nullptr},
        {L"PauseAnimationTree", OnShownControllers<true>("PauseAnimationTree takes no arguments", PauseController),
         nullptr},
        {L"FaceNearestPlayer", NoArguments("FaceNearestPlayer takes no arguments", FaceNearestPlayer), nullptr},
        {L"Transition", Transition, nullptr},
        {L"DeleteAllOfType", DeleteAllOfType, nullptr},
        {L"PlayAnimationTreeByIndex", PlayAnimationByIndex<true>, PlayAnimationByIndex<true>},
        {L"PlayAnimationType", PlayAnimationType, PlayAnimationType},
        {L"DetachAllContainingText", DetachAllContainingText, DetachAllContainingText},
        {L"HideNPCMarker", NpcMarker<false>, NpcMarker<false>},
        {L"ShowNPCMarker", NpcMarker<true>, NpcMarker<true>},
        {L"StartSpawner", NoArguments("StartSpawner takes no arguments", StartSpawner),
         NoArguments("StartSpawner takes no arguments", StartSpawner)},
        {L"StartBlocking", NoArguments("StartBlocking takes no arguments", StartBlocking),
         NoArguments("StartBlocking takes no arguments", StartBlocking)},
        {L"StopBlocking", NoArguments("StopBlocking takes no arguments", StopBlocking),
         NoArguments("StopBlocking takes no arguments", StopBlocking)},
        {L"DisableProximityTrigger", NoArguments("DisableProximityTrigger takes no arguments", DisableProximityTrigger),
         NoArguments("DisableProximityTrigger takes no arguments", DisableProximityTrigger)},
        {L"SetProximityTriggerRadius", SetProximityTriggerRadius, SetProximityTriggerRadius},
        {L"TransitionAllOfMonsterVariety", TransitionAllOfMonsterVariety, TransitionAllOfMonsterVariety},
        {L"PlayAnimationAttachedByIndex", PlayAnimationAttachedByIndex, PlayAnimationAttachedByIndex},
        {L"AddAttached", AddAttached, AddAttached},
    };
    return table;
}

}  // namespace Game
