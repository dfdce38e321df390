// The Animated component and its type.
#include "objects/Animated.h"

#include "app/Strings.h"
#include "data/ObjectRules.h"
#include "data/Tables.h"
#include "network/SocketStream.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <stdexcept>

namespace Game {

namespace {

// A text shorter than the prefix gives false, since compare clamps to the text's end. An empty
// prefix matches every text, so the bare key "on_any_" reaches all animations.
bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Raises with the animation's name as the exception's subject, so an error in an object file
// points at the misspelt name. It never returns, so callers may use the index after it unchecked.
[[noreturn]] void AnimationNotFound(const std::string& name, const wchar_t* text)
{
    Resource::Exception error(Utility::WidenString(name));
    error << text;
    throw error;
}

}  // namespace

std::unique_ptr<Component> AnimatedType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Animated>(owner, *this);
}

// Script keys are resolved to animation indices while settings are read, so "animated_object" has
// to be set before any "on_end_", "on_any_" or "on_" key with an animation name. Otherwise this
// raises.
AnimationControllerType& AnimatedType::Controller() const
{
    if (!animatedObjectType_) throw std::runtime_error("Animated object type is null");
    AnimationControllerType* controller = GetAnimationControllerType(animatedObjectType_->Type());
    if (controller == nullptr) throw std::runtime_error("Animation controller is null");
    return *controller;
}

// Keeps one entry per animation, so several settings for the same animation compile into the same
// script. The returned reference points into the vector and holds only until the next entry is
// added; callers compile into it at once.
VorkScript& AnimatedType::ScriptFor(std::vector<IndexedScript>& list, int32_t animation)
{
    for (auto& entry : list)
        if (entry.animation == animation) return entry.script;
    list.push_back({animation, {}});
    return list.back().script;
}

void AnimatedType::Compile(const std::wstring& text, VorkScript& script)
{
    ParseVorkScript(text, owner_, script);
}

bool AnimatedType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "animated_object") {
        animatedObjectType_ = GetAnimatedObjectTypeResource(value, Resource::GetDefaultResourceManager());
        return true;
    }
    // The more specific keys must be tested before the general "on_" branch, because they begin
    // with "on_" too. Reached first, that branch would take "on_animation_complete" for an
    // animation named "animation_complete".
    if (key == "on_animation_complete") {
        Compile(value, onComplete_);
        return true;
    }
    // The handles are only collected, which keeps these types loaded for as long as this type
    // lives.
    if (key == "preload_animated_object") {
        preloaded_.push_back(GetAnimatedObjectTypeResource(value, Resource::GetDefaultResourceManager()));
        return true;
    }
    // For "on_end_attack" the seven characters of the prefix are cut and "attack" is looked up in
    // the controller.
    if (StartsWith(key, "on_end_")) {
        const std::string name = key.substr(7);
        const int32_t index = Controller().FindAnimation(name);
        if (index < 0) AnimationNotFound(name, L"Animation not found for on_end event.");
        Compile(value, ScriptFor(endScripts_, index));
        return true;
    }
    // The text is compiled once for each matching animation: "on_any_walk" covers both "walk" and
    // "walk_left". Unlike the two exact forms, a prefix that matches nothing is accepted silently.
    if (StartsWith(key, "on_any_")) {
        const std::string prefix = key.substr(7);
        const AnimationControllerType& controller = Controller();
        const auto& animations = controller.Metadata()->Animations();
        for (size_t a = 0; a < animations.size(); ++a)
            if (StartsWith(animations[a].name, prefix)) Compile(value, ScriptFor(startScripts_, static_cast<int32_t>(a)));
        return true;
    }
    if (StartsWith(key, "on_")) {
        const std::string name = key.substr(3);
        const int32_t index = Controller().FindAnimation(name);
        if (index < 0) AnimationNotFound(name, L"Animation not found for on_animation event.");
        Compile(value, ScriptFor(startScripts_, index));
        return true;
    }
    return false;
}

// The pointer leads into the type's own list, so it is valid while the type lives and gets no
// further settings. Null means that the animation has no start script.
const VorkScript* AnimatedType::StartScript(int32_t animation) const
{
    for (const auto& entry : startScripts_)
        if (entry.animation == animation) return &entry.script;
    return nullptr;
}

const VorkScript* AnimatedType::EndScript(int32_t animation) const
{
    for (const auto& entry : endScripts_)
        if (entry.animation == animation) return &entry.script;
    return nullptr;
}

// Without an animated object type the component starts empty and object_ stays null, so the other
// methods must cope with a missing object until one is set.
Animated::Animated(ObjectInstance& owner, AnimatedType& type) : NetworkedComponent(owner), type_(&type)
{
    const AnimatedObjectTypeHandle animatedType = type.GetAnimatedObjectType();
    if (!animatedType) return;
    object_ = std::make_unique<AnimatedObject>(AsObjectType(animatedType));
    ListenTo(*object_);
}

// Members are destroyed in reverse order of declaration, so object_ with its controller goes
// before runner_, whose address the controller may hold as a listener. Keep that order in the
// class.
Animated::~Animated() = default;

// The cast is unchecked: this component may only be created on an owner that is a GameObject.
GameObject& Animated::Object() const
{
    return static_cast<GameObject&>(Owner());
}

// Has to be called for every new animated object, because the runner is registered with that
// object's controller and not with the component. Types without scripts skip it, as the runner
// would have nothing to run.
void Animated::ListenTo(AnimatedObject& object)
{
    if (!type_->HasScripts()) return;
    if (AnimationController* controller = GetAnimationControllerComponent(object)) controller->AddListener(&runner_);
}

void Animated::RemoveListener(AnimatedListener* listener)
{
    const auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (at != listeners_.end()) listeners_.erase(at);
}

// Walks by index and reads the size anew at each step, because a callback may add listeners and
// make the vector reallocate. A listener added that way is still called in the same pass.
template <class Call> void Animated::Tell(Call&& call)
{
    for (size_t i = 0; i < listeners_.size(); ++i) call(*listeners_[i]);
}

void Animated::Tick(float elapsed)
{
    // Counts nested ticks and applies a postponed swap when the outermost one ends, on every way
    // out. The destructor is noexcept(false) because the swap can raise, which would otherwise end
    // the program.
    struct Depth {
        Animated& self;
        explicit Depth(Animated& s) : self(s) { ++self.depth_; }
        ~Depth() noexcept(false)
        {
            // The count drops before the swap, so a request that a listener makes during it is
            // applied at once instead of being left pending.
            if (--self.depth_ != 0 || !self.pending_) return;
            // Applied also when an exception leaves the update; a second failure while
            // one is already unwinding cannot be raised.
            if (std::uncaught_exceptions() > 0) {
                try {
                    self.ReplaceAnimatedObject(std::move(self.pending_), self.pendingSendPath_);
                } catch (...) {
                }
                return;
            }
            self.ReplaceAnimatedObject(std::move(self.pending_), self.pendingSendPath_);
        }
    } depth(*this);
    Tell([&](AnimatedListener& l) { l.OnAnimatedTick(elapsed); });
    // Read only after the listeners have run, since one of them may have taken or replaced the
    // object directly.
    AnimatedObject* object = object_.get();
    if (object == nullptr) return;
    for (uint32_t index = 0; index < object->ComponentCount() && object_.get() == object; ++index)
        if (auto* component = dynamic_cast<AnimatedComponent*>(&object->GetComponent(index)))
            component->Advance(elapsed);
}

void Animated::SetAnimatedObject(const AnimatedObjectTypeHandle& type, bool sendPath)
{
    // Built even when the swap has to wait, so a failure to create the object reaches the caller
    // and not the end of the tick.
    auto object = std::make_unique<AnimatedObject>(AsObjectType(type));
    if (depth_ > 0) {
        pending_ = std::move(object);
        pendingSendPath_ = sendPath;
        return;
    }
    ReplaceAnimatedObject(std::move(object), sendPath);
}

// Swaps at once, whatever depth_ says. Listeners hear of the detachment while the old object is
// still in place and of the attachment once the new one is ready. A null object leaves the
// component empty.
void Animated::ReplaceAnimatedObject(std::unique_ptr<AnimatedObject> object, bool sendPath)
{
    if (object_) Tell([&](AnimatedListener& l) { l.OnAnimatedObjectDetached(*this); });
    int32_t index = -1;
    float time = 0.0f;
    float speed = 0.0f;
    AnimationController* oldController = object_ ? GetAnimationControllerComponent(*object_) : nullptr;
    AnimationController* newController = object ? GetAnimationControllerComponent(*object) : nullptr;
    // When both controllers use metadata of the same name, an animation index means the same in
    // both, so playback can carry on: index 3 at time 1.5 resumes there in the new object. The
    // values are copied now because the move below destroys the old controller.
    if (oldController != nullptr && newController != nullptr && oldController->Type().Metadata() &&
        newController->Type().Metadata() &&
        oldController->Type().Metadata()->Name() == newController->Type().Metadata()->Name()) {
        index = oldController->CurrentIndex();
        time = oldController->Time();
        speed = oldController->Speed();
    }
    sendPath_ = sendPath;
    object_ = std::move(object);
    SetChanged(true);
    // An index other than -1 also proves that newController is not null.
    if (index != -1) {
        newController->Play(speed, false, index);
        newController->SetTime(time);
    }
    // Listening starts only after the resumed animation was set, so the runner does not run its
    // start script a second time.
    if (object_) ListenTo(*object_);
    Tell([&](AnimatedListener& l) { l.OnAnimatedObjectAttached(*this); });
}

std::unique_ptr<AnimatedObject> Animated::TakeAnimatedObject()
{
    // Told before the move, so listeners can still reach the object through the component.
    Tell([&](AnimatedListener& l) { l.OnAnimatedObjectDetached(*this); });
    std::unique_ptr<AnimatedObject> object = std::move(object_);
    Object().RequestRemoval();
    return object;
}

// Writes a flag byte, followed by the type's path only when the flag is 1. ReadFull must consume
// exactly this layout, and deltas use it as well.
void Animated::WriteFull(Network::SocketStream& stream) const
{
    const bool hasPath = sendPath_ && object_;
    stream.WriteU8(hasPath ? 1 : 0);
    if (hasPath) stream.WriteWideString(object_->TypeHandle()->Name());
}

void Animated::ReadFull(Network::SocketStream& stream)
{
    const uint8_t hasPath = stream.U8();
    // A zero flag leaves the current object as it is; it does not clear it.
    if (stream.Underflow() || hasPath == 0) return;
    const std::wstring path = stream.WideString();
    if (stream.Underflow()) return;
    // The same path can arrive repeatedly, and rebuilding the object for it would be needless.
    if (object_ && object_->TypeHandle()->Name() == path) return;
    AnimatedObjectTypeHandle type;
    try {
        type = GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager());
    } catch (const std::exception&) {
        // Already reported through the error callback by the getter; the object keeps
        // what it shows rather than the whole message failing.
        return;
    }
    ReplaceAnimatedObject(std::make_unique<AnimatedObject>(AsObjectType(type)), false);
}

void Animated::ScriptRunner::OnAnimationStarted(const AnimationPlayState& state, bool)
{
    if (const VorkScript* script = owner_.type_->StartScript(state.index)) RunVorkScript(*script, owner_.Object());
}

// The common completion script runs for every animation, before the end script of the one that
// completed. Both act on the world object, not on the animated object.
void Animated::ScriptRunner::OnAnimationComplete(AnimationController&, int32_t index)
{
    RunVorkScript(owner_.type_->CompletionScript(), owner_.Object());
    if (const VorkScript* script = owner_.type_->EndScript(index)) RunVorkScript(*script, owner_.Object());
}

Animated* GetAnimatedComponent(const ObjectInstance& object)
{
    return dynamic_cast<Animated*>(object.GetComponent(AnimatedType::ComponentName));
}

// Gives null at whichever step is missing: the component, its animated object or that object's
// controller.
AnimationController* GetShownAnimationController(const ObjectInstance& object)
{
    Animated* animated = GetAnimatedComponent(object);
    AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    return shown != nullptr ? GetAnimationControllerComponent(*shown) : nullptr;
}

AnimatedObjectTypeHandle GetMiscAnimatedObjectType(uint32_t number)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const auto table = Data::GetMiscAnimatedTable(manager);
    const auto row = Data::RowByNumber(*table, number);
    // A number without a row raises with the table's path, so callers never get a null handle for
    // it.
    if (!row) {
        Resource::Exception error(L"Data/MiscAnimated.dat");
        error << L"There is no row number " << number;
        throw error;
    }
    return GetAnimatedObjectTypeResource(std::wstring(row->AnimatedObjectFile), manager);
}

}  // namespace Game
