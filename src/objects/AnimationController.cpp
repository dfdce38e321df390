// The animation controller and its component type.
#include "objects/AnimationController.h"

#include "app/Random.h"
#include "app/Strings.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace Game {

// Plays one animation clip per controller, against a type that its controllers share. The type
// keeps, for each animation, a list of pointers to event records in time order, and a controller
// keeps the clip index, the clock and the next due event in state_. Play and SetTime set that
// state; Advance then moves the clock, fires the events it passes and loops or completes the clip,
// telling listeners through Tell. Metadata must be set before events are appended or a default
// animation is named. Listeners may start or stop clips from a callback, so Advance checks the
// state again after each one.
std::unique_ptr<Component> AnimationControllerType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<AnimationController>(owner, *this);
}

void AnimationControllerType::SetMetadata(AnimationMetadataHandle metadata)
{
    metadata_ = std::move(metadata);
    // The lists share the indices of Animations(). With a null handle no list remains, and Events
    // and AppendEvent then throw std::out_of_range from at().
    eventLists_.resize(metadata_ ? metadata_->Animations().size() : 0);
}

bool AnimationControllerType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "metadata") {
        SetMetadata(GetAnimationMetadata(value));
        return true;
    }
    if (key == "default_animation") {
        const std::string name = Utility::NarrowString(value);
        const int32_t index = FindAnimation(name);
        // FindAnimation gives -1 for an unknown name and also while no metadata is set, so both
        // end here.
        if (index < 0) throw std::runtime_error("Default animation set to invalid value" + name);
        defaultAnimation_ = index;
        return true;
    }
    return false;
}

bool AnimationControllerType::SetBool(const std::string& key, bool value)
{
    if (key != "randomise_start_position") return false;
    randomiseStart_ = value;
    return true;
}

int32_t AnimationControllerType::FindAnimation(std::string_view name) const
{
    return metadata_ ? metadata_->FindAnimation(name) : -1;
}

void AnimationControllerType::AppendEvent(uint32_t animation, const AnimationEventBase* event)
{
    // Kept in time order as it grows, so an event added after the type was finalised
    // still fires in its place.
    auto& list = eventLists_.at(animation);
    // upper_bound puts the newcomer behind events of equal time: a new event at 1.0 in a list of
    // 0.5, 1.0, 1.0, 2.0 goes in at index 3.
    const auto at = std::upper_bound(list.begin(), list.end(), event->time,
                                     [](float time, const AnimationEventBase* e) { return time < e->time; });
    list.insert(at, event);
}

void AnimationControllerType::OnLoaded(const std::wstring& path)
{
    if (!metadata_) {
        Resource::Exception error(path);
        error << L"Metadata file not specified";
        throw error;
    }
    const auto& animations = metadata_->Animations();
    for (size_t a = 0; a < animations.size(); ++a) {
        auto& list = eventLists_[a];
        // The list points into the metadata's own vectors, so those must neither move nor die
        // while the list is used. Events appended earlier stay in front, and the stable sort keeps
        // them ahead of file events with the same time.
        for (const auto& event : animations[a].events) list.push_back(&event);
        std::stable_sort(list.begin(), list.end(),
                         [](const AnimationEventBase* x, const AnimationEventBase* y) { return x->time < y->time; });
    }
}

void AnimationControllerType::WriteSettings(std::wostream& out, std::string_view name) const
{
    out << Utility::WidenString(name) << L"\r\n{\r\n";
    out << L"\tmetadata = \"" << (metadata_ ? metadata_->Name() : std::wstring()) << L"\"\r\n";
    if (defaultAnimation_ >= 0) {
        const std::string& animation = metadata_->Animations()[static_cast<size_t>(defaultAnimation_)].name;
        out << L"\tdefault_animation = \"" << Utility::WidenString(animation) << L"\"\r\n";
        // Written only beside a default animation, because PlayDefault returns before it reads the
        // flag when there is none.
        if (randomiseStart_) out << L"\trandomise_start_position = true\r\n";
    }
    out << L"}\r\n";
}

template <class Call> void AnimationController::Tell(Call&& call)
{
    // By index: a listener may add listeners while it is told.
    for (size_t i = 0; i < listeners_.size(); ++i) call(*listeners_[i]);
}

// Treats the end of the clip as one more event behind the real ones. With events at 0.2 and 0.7 in
// a clip of 1000 ms, index 1 gives 0.7 and index 2 gives 1.0. A clip must be current, as an index
// of -1 makes Events throw.
float AnimationController::EventTime(int32_t event) const
{
    const auto& list = type_->Events(static_cast<uint32_t>(state_.index));
    if (static_cast<size_t>(event) < list.size()) return list[static_cast<size_t>(event)]->time;
    return type_->Metadata()->Animations()[static_cast<size_t>(state_.index)].LengthSeconds();
}

void AnimationController::Play(float speed, bool blend, int32_t index)
{
    // Must be read before state_.index is overwritten. After Stop or ForgetCurrent the index is -1
    // and the caller's choice stands; with a clip still current the flag is true whatever was
    // asked.
    const bool blendFlag = blend || state_.index != -1;
    const size_t count = type_->Metadata() ? type_->Metadata()->Animations().size() : 0;
    // Checked before the state is touched, so a refused Play leaves the current clip as it was.
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw std::runtime_error("Trying to play an animation that doesn't exist or otherwise has an invalid index");
    state_.index = index;
    state_.time = 0.0f;
    state_.speed = speed;
    state_.nextEvent = 0;
    state_.nextEventTime = EventTime(0);
    ++plays_;
    // Told last, when the state is complete: listeners get a reference to the live state, not a
    // copy. The rate and the stored speed carry over from the clip before.
    Tell([&](AnimationControllerListener& l) { l.OnAnimationStarted(state_, blendFlag); });
}

bool AnimationController::PlayByName(std::string_view name, float speed)
{
    const int32_t index = FindAnimation(name);
    if (index < 0) return false;
    Play(speed, false, index);
    return true;
}

void AnimationController::PlayDefault()
{
    const int32_t index = type_->DefaultAnimation();
    if (index < 0) return;
    Play(1.0f, false, index);
    // Picks one of 256 even steps: a draw of 128 in a clip of 2 seconds starts at 1.0. SetTime is
    // used so that the events before that point are skipped and listeners hear of the jump.
    if (type_->RandomiseStart())
        SetTime(static_cast<float>(Utility::RandomBelow(256)) / 256.0f * GetLength());
}

// Scans from the start, so it works for jumps back as well as forward. An event exactly at the
// present time still counts as ahead: with events at 0.2, 0.5 and 0.9 and the clock at 0.5, the
// next is index 1. Skipped events do not fire.
void AnimationController::SeekNextEvent()
{
    if (state_.index < 0) return;
    const auto& list = type_->Events(static_cast<uint32_t>(state_.index));
    int32_t next = 0;
    while (static_cast<size_t>(next) < list.size() && list[static_cast<size_t>(next)]->time < state_.time) ++next;
    state_.nextEvent = next;
    state_.nextEventTime = EventTime(next);
}

// The time is not clamped. A value past the end leaves the end as the next event, so the clip
// loops or completes in a later Advance.
void AnimationController::SetTime(float time)
{
    if (state_.index < 0) return;
    state_.time = time;
    SeekNextEvent();
    Tell([&](AnimationControllerListener& l) { l.OnTimeSet(state_); });
}

void AnimationController::RestoreSpeed()
{
    // The stored speed starts at 0, so without an earlier Pause or SetStoredSpeed this stops the
    // clock.
    state_.speed = state_.storedSpeed;
    NotifySpeedRestored();
}

void AnimationController::NotifySpeedRestored()
{
    Tell([&](AnimationControllerListener& l) { l.OnSpeedRestored(state_); });
}

void AnimationController::Pause()
{
    state_.storedSpeed = state_.speed;
    state_.speed = 0.0f;
    NotifySpeedRestored();
}

void AnimationController::HoldAtFirstFrame()
{
    // Pause comes first so that listeners are told while the index still names the clip;
    // afterwards they would see -1.
    Pause();
    state_.index = -1;
    state_.speed = 0.0f;
}

float AnimationController::GetLength() const
{
    if (state_.index < 0) return 0.0f;
    return type_->Metadata()->Animations()[static_cast<size_t>(state_.index)].LengthSeconds();
}

void AnimationController::Advance(float elapsed)
{
    if (state_.index < 0) return;
    // Speed and rate multiply: speed 2, rate 0.5 and 0.1 seconds elapsed move the clock by 0.1.
    state_.time += state_.speed * state_.rate * elapsed;
    // One long step may pass several events and even several loops, so this repeats until the next
    // event lies ahead.
    while (state_.index >= 0 && state_.time > state_.nextEventTime) {
        const auto& list = type_->Events(static_cast<uint32_t>(state_.index));
        if (static_cast<size_t>(state_.nextEvent) >= list.size()) {
            const AnimationInfo& info = type_->Metadata()->Animations()[static_cast<size_t>(state_.index)];
            const float length = info.LengthSeconds();
            // A loop of no length, or a clock that is no longer finite, could never
            // come back below the end: such an animation completes instead.
            if (info.looping && length > 0.0f && std::isfinite(state_.time)) {
                // Subtracting keeps the overshoot. With a length of 1.0 and the clock at 2.3, it
                // becomes 1.3, the events fire again, and the next pass leaves 0.3.
                state_.time -= length;
                state_.nextEvent = 0;
                state_.nextEventTime = EventTime(0);
                continue;
            }
            const int32_t finished = state_.index;
            const uint32_t plays = plays_;
            // Cleared before the listeners are told, so a Play from the callback finds no current
            // clip and blends only if asked to. The finished index is passed separately for that
            // reason.
            state_.index = -1;
            state_.speed = 0.0f;
            Tell([&](AnimationControllerListener& l) { l.OnAnimationComplete(*this, finished); });
            // Goes on only if a listener played the same clip again; another clip waits for the
            // next Advance.
            if (state_.index != finished || plays_ == plays) return;
            continue;
        }
        const AnimationEventBase& event = *list[static_cast<size_t>(state_.nextEvent)];
        const int32_t index = state_.index;
        const uint32_t plays = plays_;
        Tell([&](AnimationControllerListener& l) { l.OnAnimationEvent(event); });
        // A Play from the callback has already set the next event, and stepping past it below
        // would skip the new clip's first event.
        if (state_.index != index || plays_ != plays) return;
        ++state_.nextEvent;
        state_.nextEventTime = EventTime(state_.nextEvent);
    }
}

AnimationControllerType* GetAnimationControllerType(const ObjectType& type)
{
    const int32_t index = type.FindComponent(AnimationControllerType::ComponentName);
    if (index < 0) return nullptr;
    // A component found under this name but of another class also gives null.
    return dynamic_cast<AnimationControllerType*>(&type.GetComponentType(static_cast<uint32_t>(index)));
}

AnimationController* GetAnimationControllerComponent(const ObjectInstance& object)
{
    return dynamic_cast<AnimationController*>(object.GetComponent(AnimationControllerType::ComponentName));
}

}  // namespace Game
