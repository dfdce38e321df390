// Client component types kept as text until their components are built.
#include "animation/ClientComponentTypes.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "objects/AnimationController.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace Animation {

namespace {

// A key read as a time the way the format's readers do: the leading number of the key.
bool ReadTime(const std::string& key, float& time)
{
    // A key such as "0.5s" gives 0.5, since text after the number is ignored. A key that begins
    // with a word converts nothing and an empty one yields EOF, so only a result of exactly 1
    // counts as a time.
    return std::sscanf(key.c_str(), "%f", &time) == 1;
}

}  // namespace

std::unique_ptr<Game::Component> ClientComponentType::CreateInstance(Game::ObjectInstance& owner)
{
    // The instance gets none of the settings; they stay with the type, which keeps them as text
    // and writes them back.
    return std::make_unique<Game::AnimatedComponent>(owner);
}

bool ClientComponentType::SetString(const std::string& key, const std::wstring& value)
{
    // The shape's own keys are tried first, and a repeated key adds another line instead of
    // replacing the earlier one, so order and duplicates survive writing.
    if (std::find(shape_->keys.begin(), shape_->keys.end(), key) != shape_->keys.end()) {
        settings_.emplace_back(key, value);
        return true;
    }
    if (shape_->eventNoun == nullptr) return false;
    if (key == "animation") {
        const Game::AnimationControllerType* controller = Game::GetAnimationControllerType(*owner_);
        // The name is checked before it is stored, so after a failure the previous animation is
        // still the current one.
        if (controller == nullptr || controller->FindAnimation(Utility::NarrowString(value)) < 0)
            throw Resource::Exception(L"") << value << L" animation not found when setting " << shape_->eventNoun
                                           << L".";
        currentAnimation_ = value;
        haveAnimation_ = true;
        return true;
    }
    float time = 0;
    // A key that is not a number is declined before the animation is checked, so an unknown key
    // returns false and only a real time key can raise the exception.
    if (!ReadTime(key, time)) return false;
    if (!haveAnimation_) throw Resource::Exception(L"") << L"No current animation set";
    events_.push_back({currentAnimation_, time, value});
    return true;
}

void ClientComponentType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.insert(names.end(), shape_->required.begin(), shape_->required.end());
}

void ClientComponentType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (settings_.empty() && events_.empty()) return;
    std::vector<std::pair<std::string, std::wstring>> lines = settings_;
    const std::wstring* previous = nullptr;
    for (const Event& event : events_) {
        // The animation line is written only when the name changes from the event before. Events
        // walk 0.5, walk 1, run 0.2 become animation walk, 0.5, 1, animation run, 0.2; a later
        // return to walk names it again.
        if (previous == nullptr || *previous != event.animation) lines.emplace_back("animation", event.animation);
        previous = &event.animation;
        // Event lines sit one tab deeper than the animation they belong to.
        std::ostringstream time;
        // Default stream formatting keeps six significant digits, so 1.2345678 is written as
        // 1.23457.
        time << event.time;
        lines.emplace_back("\t" + time.str(), event.value);
    }
    Game::WriteSettingsBlock(out, name, lines);
}

ClientComponentFactory::ClientComponentFactory(Game::ComponentRegistry& registry, const ClientComponentShape& shape)
    : ComponentFactory(registry), shape_(&shape)
{
    Register();
}

std::unique_ptr<Game::ComponentType> ClientComponentFactory::Create(Game::ObjectType& owner) const
{
    return std::make_unique<ClientComponentType>(owner, *shape_);
}

// The table is built on the first call and lives until the program ends, which lets factories keep
// plain pointers to its elements.
const std::vector<ClientComponentShape>& ClientComponentShapes()
{
    namespace N = ComponentNames;
    static const std::vector<ClientComponentShape> shapes = {
        {N::SoundEvents, {}, L"sound event", {}},
        {N::DecalEvents, {}, L"decal", {}},
        {N::EffectPack, {"effect_pack"}, nullptr, {N::AnimatedRender, N::ParticleEffects, N::BoneGroups}},
        {N::ScreenShake, {}, L"screen shake", {N::AnimatedRender, Game::AnimationControllerType::ComponentName}},
    };
    return shapes;
}

const ClientComponentShape& FindClientComponentShape(std::string_view name)
{
    for (const ClientComponentShape& shape : ClientComponentShapes())
        if (name == shape.name) return shape;
    // The names come from code and not from settings, so an unknown one is a programming error and
    // not a Resource::Exception.
    throw std::logic_error("no client component shape " + std::string(name));
}

}  // namespace Animation
