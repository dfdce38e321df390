// The ScreenShake component.
#include "animation/ScreenShake.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"

#include <sstream>

namespace Animation {

namespace {

// A switch is the number 0 or 1 and nothing else.
bool ReadSwitch(std::wistream& in, bool& value)
{
    int number = 0;
    // On failure the target is left untouched, and a number such as 2 has been consumed from the
    // stream by then.
    if (!(in >> number) || (number != 0 && number != 1)) return false;
    value = number == 1;
    return true;
}

}  // namespace

void ParseShakeValue(const std::wstring& value, ShakeEvent& event)
{
    std::wistringstream in(value);
    // Fields are extracted in file order and the chain stops at the first failure. By then the
    // event may be partly filled, so a caller must discard it when this throws; SetString does, as
    // its unique_ptr dies during unwinding.
    if (!(in >> event.frequency >> event.amplitude >> event.duration) || !ReadSwitch(in, event.localDirection) ||
        !ReadSwitch(in, event.decays))
        throw Resource::Exception(L"") << L"Unable to parse screen shake event";
    // ReadSwitch does not write on failure, so the default has to be set here for a caller that
    // reuses an event.
    if (!ReadSwitch(in, event.global)) event.global = false;
}

std::unique_ptr<Game::Component> ScreenShakeType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<ScreenShake>(owner, *this);
}

bool ScreenShakeType::SetString(const std::string& key, const std::wstring& value)
{
    // Order matters: a line naming an animation is taken first, and a later line whose key is a
    // time is attached to that current animation.
    if (settings_.SetAnimation(key, value)) return true;
    float time = 0;
    if (!settings_.ReadTime(key, time)) return false;
    auto event = std::make_unique<ShakeEvent>();
    event->kind = ShakeEvent::Kind;
    event->time = time;
    event->animation = settings_.CurrentAnimation();
    ParseShakeValue(value, *event);
    settings_.Append(*event);
    events_.push_back(std::move(event));
    return true;
}

void ScreenShakeType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.insert(names.end(), {AnimatedRenderType::ComponentName, Game::AnimationControllerType::ComponentName});
}

void ScreenShakeType::Finalise()
{
    // Looked up once for the type; instances use the index to find their render component when an
    // event fires.
    renderIndex_ = owner_->FindComponentByText(AnimatedRenderType::ComponentName);
}

void ScreenShakeType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<AnimationEventSettings::Line> lines;
    for (const auto& event : events_) {
        std::wostringstream value;
        // The switches must come out as 0 and 1, the form ReadSwitch accepts; words such as true
        // would not load again.
        value << std::noboolalpha << event->frequency << L' ' << event->amplitude << L' ' << event->duration << L' '
              << event->localDirection << L' ' << event->decays << L' ' << event->global;
        lines.push_back({event->animation, event->time, value.str()});
    }
    settings_.Write(out, name, lines);
}

ScreenShake::ScreenShake(Game::ObjectInstance& owner, ScreenShakeType& type)
    : AnimatedComponent(owner), AnimationEventListener(owner), type_(&type)
{
}

void ScreenShake::OnAnimationEvent(const Game::AnimationEventBase& base)
{
    // The static_cast below is unchecked, so other kinds must be turned away first.
    if (base.kind != ShakeEvent::Kind) return;
    const auto& event = static_cast<const ShakeEvent&>(base);
    const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex());
    if (render == nullptr || !render->InScene() || render->GetScene()->GetCamera() == nullptr) return;
    const Platform::D3DXMATRIX& world = render->GetWorldTransform();
    Platform::D3DXVECTOR3 direction{0.0f, 0.0f, 1.0f};
    if (event.localDirection) {
        const Platform::D3DXVECTOR3 down{0.0f, -1.0f, 0.0f};
        // This yields the negated second row of the world matrix without normalising: an object
        // scaled by 2 gives a direction of length 2.
        Platform::D3DXVec3TransformNormal(&direction, &down, &world);
    }
    render->GetScene()->GetCamera()->AddScreenShake(event.frequency, event.amplitude, event.duration, direction,
                                                    world.m[3][0], world.m[3][1], event.decays, event.global);
}

}  // namespace Animation
