// The SoundEvents component and the plays at an object.
#include "animation/SoundEvents.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"
#include "app/MathHelpers.h"
#include "app/Random.h"

#include <algorithm>
#include <sstream>

namespace Animation {

// Turns settings lines into timed sound events and plays those events at a moving object.
// SoundEventsType parses and owns the events; a SoundEvents component receives them from the
// animation controller and keeps plain pointers to the looping ones in its slots. Advance moves
// one position record with the object, and every play here hands that same record to the device,
// so the destructor can stop all of them through it. A one-shot event needs no bookkeeping, while
// a looping one holds a slot until its source ends or another animation starts.
float RandomRange(float low, float high)
{
    // From 0.8 to 1.2, n is 410 (409.6 + 0.5, truncated), so the steps are 0.4 / 410 wide. Equal
    // bounds give 0, which returns low exactly.
    const int32_t n = Utility::CheckedFloatToInt<int32_t>((high - low) * 1024.0f + 0.5f);
    if (n <= 0) return low;
    return low + (high - low) * float(Utility::RandomBelow(uint32_t(n))) / float(n);
}

SoundEventValue ParseSoundEventValue(const std::wstring& value)
{
    SoundEventValue parsed;
    const size_t at = value.find(L'@');
    parsed.file = value.substr(0, at);
    if (parsed.file.empty()) throw Resource::Exception(L"") << L" unable to read sound filename.";
    constexpr std::wstring_view loop = L".loop.ogg";
    parsed.looping = parsed.file.size() >= loop.size() && parsed.file.ends_with(loop);
    if (at == std::wstring::npos) return parsed;

    // Each number is taken only when it reads; a failed read fails every later one.
    std::wistringstream in(value.substr(at + 1));
    float volume = 0, variance = 0, decrease = 0, increase = 0;
    uint32_t priority = 0;
    if (in >> volume) parsed.volume = volume;
    if (in && in >> priority) parsed.priority = priority;
    if (in && in >> variance) parsed.volumeVariance = variance;
    // Both pitch numbers go through temporaries so that one alone changes nothing: "@0.8 3 0.1
    // 0.05" sets volume, priority and variance but leaves both pitch numbers at 0.
    if (in && in >> decrease >> increase) {
        parsed.pitchDecrease = decrease;
        parsed.pitchIncrease = increase;
    }
    return parsed;
}

SoundEventsType::SoundEventsType(Game::ObjectType& owner) : owner_(&owner), settings_(owner, L"sound event") {}

std::unique_ptr<Game::Component> SoundEventsType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<SoundEvents>(owner, *this);
}

bool SoundEventsType::SetString(const std::string& key, const std::wstring& value)
{
    // A key taken here sets the animation that later time keys pick up through CurrentAnimation,
    // so the order of the settings matters.
    if (settings_.SetAnimation(key, value)) return true;
    float time = 0;
    if (!settings_.ReadTime(key, time)) return false;
    // Parsing and the group lookup can both throw; they come before Append and push_back, so a
    // failed line adds no event.
    const SoundEventValue parsed = ParseSoundEventValue(value);
    auto event = std::make_unique<SoundEvent>();
    event->kind = SoundEvent::Kind;
    event->time = time;
    event->animation = settings_.CurrentAnimation();
    event->group = Audio::GetSoundGroup(parsed.file + L"SG", Resource::GetDefaultResourceManager());
    event->priority = static_cast<uint8_t>(parsed.priority);
    event->looping = parsed.looping;
    event->volume = parsed.volume;
    event->volumeVariance = parsed.volumeVariance;
    event->pitchDecrease = parsed.pitchDecrease;
    event->pitchIncrease = parsed.pitchIncrease;
    // The event is a heap object of its own, so its address stays the same when it moves into
    // events_ and when that vector grows; loop slots compare events by address.
    settings_.Append(*event);
    events_.push_back(std::move(event));
    return true;
}

void SoundEventsType::Finalise()
{
    renderIndex_ = owner_->FindComponentByText(AnimatedRenderType::ComponentName);
}

void SoundEventsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<AnimationEventSettings::Line> lines;
    for (const auto& event : events_) {
        const std::wstring& group = event->group->Name();
        std::wostringstream value;
        // Cuts off the "SG" that SetString added, so "step.oggSG" is written as "step.ogg". The
        // numbers follow in the order ParseSoundEventValue reads them.
        value << group.substr(0, group.size() - 2) << L'@' << event->volume << L' ' << unsigned(event->priority)
              << L' ' << event->volumeVariance << L' ' << event->pitchDecrease << L' ' << event->pitchIncrease;
        lines.push_back({event->animation, event->time, value.str()});
    }
    settings_.Write(out, name, lines);
}

SoundEvents::SoundEvents(Game::ObjectInstance& owner, SoundEventsType& type)
    : AnimatedComponent(owner), AnimationEventListener(owner), type_(&type), device_(&Audio::GetAudioDevice())
{
}

SoundEvents::~SoundEvents()
{
    // Must happen while followed_ and loops_ still exist, because playing sounds refer to the
    // record and the device writes into the slots.
    device_->StopSoundsAt(followed_);
}

void SoundEvents::Advance(float elapsed)
{
    const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex());
    if (render == nullptr) return;
    const Platform::D3DXMATRIX& world = render->GetWorldTransform();
    const float position[3] = {0.01f * world.m[3][0], 0.01f * world.m[3][1], -0.01f * world.m[3][2]};
    // A frame without time has no velocity (the division would hand the device NaN).
    for (int i = 0; i < 3; ++i) {
        // The velocity needs the old position, so it is worked out before the next line overwrites
        // it: a step of 0.1 in 0.02 seconds gives 5.
        followed_.velocity[i] = elapsed > 0.0f ? (position[i] - followed_.position[i]) / elapsed : 0.0f;
        followed_.position[i] = position[i];
    }
}

void SoundEvents::OnAnimationStarted(const Game::AnimationPlayState&, bool)
{
    for (LoopSlot& slot : loops_) {
        slot.event = nullptr;
        // Sources are stopped before the slots are cleared, since the device holds the addresses
        // of their source fields.
        if (slot.source != -1) device_->StopSource(uint32_t(slot.source));
        slot.source = -1;
    }
    loops_.clear();
}

void SoundEvents::OnAnimationEvent(const Game::AnimationEventBase& base)
{
    if (base.kind != SoundEvent::Kind) return;
    const auto& event = static_cast<const SoundEvent&>(base);
    // The stored byte is read as signed, so 255 is passed on as -1.
    const int32_t priority = static_cast<int8_t>(event.priority);
    if (!event.looping) {
        const float volume = RandomRange(event.volume - event.volumeVariance, event.volume + event.volumeVariance);
        const float pitch = RandomRange(1.0f - event.pitchDecrease, 1.0f + event.pitchIncrease);
        Audio::PlaySoundPositioned(*event.group, classification_.data(), *device_, followed_, priority, volume, pitch);
        return;
    }
    // An event that fires again while its loop is still playing is ignored, so repeats do not
    // stack.
    for (const LoopSlot& slot : loops_)
        if (slot.event == &event && slot.source != -1) return;
    auto free = std::find_if(loops_.begin(), loops_.end(), [](const LoopSlot& slot) { return slot.source == -1; });
    // An empty list gets its first three slots here. When every slot is busy, the running loops
    // are stopped first: a fourth loop takes slot 0 of six and plays alone.
    if (free == loops_.end()) {
        for (LoopSlot& slot : loops_) {
            if (slot.source != -1) device_->StopSource(uint32_t(slot.source));
            slot.source = -1;
        }
        loops_.resize(loops_.size() + 3);
        // Resizing a deque invalidates its iterators, though not references to its elements, so
        // the search result is replaced.
        free = loops_.begin();
    }
    const float volume = RandomRange(event.volume - event.volumeVariance, event.volume + event.volumeVariance);
    Audio::PlayLoopingSoundPositioned(*event.group, classification_.data(), *device_, followed_, &free->source,
                                      priority, volume);
    // A slot counts as taken by its source, not by this pointer: if the play leaves source at -1,
    // the slot stays free.
    free->event = &event;
}

SoundEvents* GetSoundEventsComponent(const Game::ObjectInstance& object)
{
    return dynamic_cast<SoundEvents*>(object.GetComponent(SoundEventsType::ComponentName));
}

void PlayClassifiedSound(SoundEvents& sounds, const Resource::Handle<Audio::SoundGroup>& group, int32_t priority)
{
    Audio::PlaySoundPositioned(*group, sounds.Classification().data(), sounds.Device(), sounds.Followed(), priority,
                               1.0f, 1.0f);
}

void PlaySoundAtObject(SoundEvents& sounds, const Audio::SoundHandle& sound)
{
    sounds.Device().PlayPositioned(sound, sounds.Followed(), 2, 1.0f, 1.0f);
}

}  // namespace Animation
