// The animation and time keys of event components.
#include "animation/AnimationEventSettings.h"

#include "Resource/Exception.h"
#include "app/Strings.h"

#include <cstdio>
#include <sstream>

namespace Animation {

bool AnimationEventSettings::SetAnimation(const std::string& key, const std::wstring& value)
{
    // False tells the caller that the key is another one; an unknown animation throws instead and
    // leaves the current animation as it was.
    if (key != "animation") return false;
    const Game::AnimationControllerType* controller = Game::GetAnimationControllerType(*owner_);
    const int32_t index = controller == nullptr ? -1 : controller->FindAnimation(Utility::NarrowString(value));
    if (index < 0) throw Resource::Exception(L"") << value << L" animation not found when setting " << noun_ << L".";
    current_ = index;
    return true;
}

bool AnimationEventSettings::ReadTime(const std::string& key, float& time) const
{
    // "%f" skips leading blanks and stops at the first character that is no number, so "\t0.5"
    // gives 0.5. The time is already stored when the check for a current animation throws.
    if (std::sscanf(key.c_str(), "%f", &time) != 1) return false;
    if (current_ < 0) throw Resource::Exception(L"") << L"No current animation set";
    return true;
}

void AnimationEventSettings::Append(const Game::AnimationEventBase& event) const
{
    // Call it only after SetAnimation has succeeded: neither the controller type nor the index is
    // checked here.
    Game::GetAnimationControllerType(*owner_)->AppendEvent(static_cast<uint32_t>(current_), &event);
}

void AnimationEventSettings::Write(std::wostream& out, std::string_view name, const std::vector<Line>& lines) const
{
    if (lines.empty()) return;
    const Game::AnimationControllerType* controller = Game::GetAnimationControllerType(*owner_);
    std::vector<std::pair<std::string, std::wstring>> settings;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the previous line is compared, so events of one animation should be adjacent:
        // indices 2, 2, 5, 2 write three "animation" lines.
        if (i == 0 || lines[i].animation != lines[i - 1].animation) {
            std::wstring animation;
            // Without metadata the name stays empty; with it, at() throws for an index beyond the
            // list.
            if (controller != nullptr && controller->Metadata())
                animation = Utility::WidenString(
                    controller->Metadata()->Animations().at(static_cast<size_t>(lines[i].animation)).name);
            settings.emplace_back("animation", animation);
        }
        // Event lines sit one tab deeper than the animation they belong to.
        std::ostringstream time;
        time << lines[i].time;
        settings.emplace_back("\t" + time.str(), lines[i].value);
    }
    Game::WriteSettingsBlock(out, name, settings);
}

AnimationEventListener::AnimationEventListener(const Game::ObjectInstance& object)
    : controller_(Game::GetAnimationControllerComponent(object))
{
    if (controller_ != nullptr) controller_->AddListener(this);
}

AnimationEventListener::~AnimationEventListener()
{
    // The pointer taken at construction is used again here, so the controller must still exist
    // when the listener goes.
    if (controller_ != nullptr) controller_->RemoveListener(this);
}

}  // namespace Animation
