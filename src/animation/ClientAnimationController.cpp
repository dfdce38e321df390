// The client animation controller component and its type.
#include "animation/ClientAnimationController.h"

#include "Resource/Exception.h"
#include "animation/GraphicsResources.h"
#include "objects/types/ComponentLookup.h"

namespace Animation {

// The new instance's constructor dereferences the type's skeleton handle, so this may be called
// only once a skeleton is set; OnLoaded enforces that by refusing a type without one.
std::unique_ptr<Game::Component> ClientAnimationControllerType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<ClientAnimationController>(owner, *this);
}

bool ClientAnimationControllerType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "skeleton") return false;
    // The handle is assigned after the load has returned, so a loading error leaves the previous
    // skeleton in place.
    skeleton_ = GetAnimatedSkeleton(value);
    return true;
}

void ClientAnimationControllerType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(Game::AnimationControllerType::ComponentName);
}

void ClientAnimationControllerType::OnLoaded(const std::wstring& path)
{
    // Checked before the base class goes on, because each instance builds its pose from this
    // skeleton without testing it again.
    if (!skeleton_) throw Resource::Exception(path) << L"Skeleton file not specified";
    ComponentType::OnLoaded(path);
}

void ClientAnimationControllerType::Finalise()
{
    // Instances use this index to find the controller they listen to; with a negative one they
    // skip the lookup and get no animation callbacks.
    controllerIndex_ = owner_->FindComponent(Game::AnimationControllerType::ComponentName);
}

void ClientAnimationControllerType::WriteSettings(std::wostream& out, std::string_view name) const
{
    Game::WriteSettingsBlock(out, name, {{"skeleton", skeleton_ ? skeleton_->Name() : std::wstring()}});
}

ClientAnimationControllerFactory::ClientAnimationControllerFactory(Game::ComponentRegistry& registry)
    : ComponentFactory(registry), table_(Game::GetNamedTable(L"ast_table"))
{
    Register();
}

std::unique_ptr<Game::ComponentType> ClientAnimationControllerFactory::Create(Game::ObjectType& owner) const
{
    return std::make_unique<ClientAnimationControllerType>(owner);
}

void ClientAnimationControllerFactory::Configure(Game::ComponentType& type, const std::wstring& path) const
{
    // The table's entry takes the same route as a written "skeleton" key; without an entry the
    // skeleton stays as it is.
    if (const auto skeleton = Game::FindNamedEntry(path, *table_)) type.SetString("skeleton", *skeleton);
}

ClientAnimationController::ClientAnimationController(Game::ObjectInstance& owner, ClientAnimationControllerType& type)
    : AnimatedComponent(owner), SkeletonPose(*type.Skeleton())
{
    // Last, so that a failure above leaves no listener behind.
    if (type.ControllerIndex() >= 0)
        source_ = dynamic_cast<Game::AnimationController*>(
            &owner.GetComponent(static_cast<uint32_t>(type.ControllerIndex())));
    if (source_ != nullptr) source_->AddListener(this);
}

// The controller was given a plain pointer to this object, so it has to be withdrawn before the
// object goes away.
ClientAnimationController::~ClientAnimationController()
{
    if (source_ != nullptr) source_->RemoveListener(this);
}

// The controller's animation indices are the skeleton's animation order; the speed that
// reaches the track is the state's speed times the controller's rate.
void ClientAnimationController::OnAnimationStarted(const Game::AnimationPlayState& state, bool blend)
{
    // A state speed of 2 at a rate of 0.5 starts the track at speed 1.
    Start(state.index, state.speed * state.rate, blend);
}

void ClientAnimationController::OnSpeedRestored(const Game::AnimationPlayState& state)
{
    // The same product as at the start, so a restored speed matches the one the animation began
    // with; the animation is not started again.
    SetSpeed(state.speed * state.rate);
}

void ClientAnimationController::OnTimeSet(const Game::AnimationPlayState& state)
{
    SetPosition(state.time);
}

ClientAnimationController* GetClientAnimationControllerComponent(const Game::ObjectInstance* object)
{
    if (object == nullptr) return nullptr;
    return Game::FindComponentAs<ClientAnimationController>(*object, ClientAnimationControllerType::ComponentName);
}

}  // namespace Animation
