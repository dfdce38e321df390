/*
 * Builds the animated world behind the pre-game screens and keeps its ship, class models,
 * companions and lighting in step. The constructor loads everything and starts the idle
 * animations; after that, Update advances the ship and picks walks, while the listener callbacks
 * chain one finished animation to the next. Selecting a class only records the model, and the next
 * Update moves it. Lighting follows the ship's current animation and time, and reaches the
 * renderer only between Activate and Deactivate. LoginSceneBackdrop owns the scene together with a
 * camera that reads the ship's pose, so the camera must go before the ship does.
 */
#include "pregame/LoginScene.h"

#include "Mesh/AnimatedSkeleton.h"
#include "Resource/ResourceManager.h"
#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/ClientComponentTypes.h"
#include "animation/GraphicsResources.h"
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/types/ObjectInstance.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "renderer/Light.h"
#include "ui/Colour.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace States {

const wchar_t kLoginShipPath[] = L"Metadata/Terrain/CargoHold/cargohold.ao";
const wchar_t kLoginDeckEnvironment[] = L"Metadata/EnvironmentSettings/login_deck.env";

namespace {

constexpr char kEnvironmentPrefix[] = "env_";
constexpr char kIntroIdle[] = "intro_idle";
constexpr char kIntroIdleAlternate[] = "intro_idle_alternate";
constexpr char kIntroIdleForward[] = "intro_idle_forward";
constexpr char kIntroIdleForwardAlternate[] = "intro_idle_forward_alternate";
constexpr char kIntroWalkIn[] = "intro_walk_in";
constexpr char kIntroWalkBack[] = "intro_walk_back";
// SetUpShip collects environment events for these names only. Each row holds 8 chars, which
// "descend" fills exactly with its terminator, so a longer name needs a wider array.
constexpr char kShipAnimations[4][8] = {"ontop", "bottom", "descend", "ascend"};

// What each class model holds, and on which bone.
struct HeldItem {
    const char* bone;
    const wchar_t* path;
};
struct ClassProps {
    std::vector<HeldItem> items;
    // Null when the class has no companion object.
    const wchar_t* companion = nullptr;
};

// The index is not checked: the table has rows 0 to 6, with row 0 empty so that class numbers 1 to
// 6 index it directly.
const ClassProps& PropsOf(uint32_t classIndex)
{
    static const ClassProps props[7] = {
        {},
        {{{"L_Weapon", L"Art/Models/Items/Weapons/TwoHandWeapons/TwoHandMaces/TwoHandMace6.fmt"}}},
        {{{"L_Weapon", L"Metadata/Items/Weapons/TwoHandWeapons/Bows/Bow2Held.ao"},
          {"R_Weapon", L"Art/Models/Items/Weapons/TwoHandWeapons/Bows/arrow.fmt"},
          {"Back", L"Art/Models/Items/Quivers/quiver_01.fmt"}}},
        {{{"R_Weapon", L"Art/Models/Items/Weapons/OneHandWeapons/Wands/Wand4.fmt"}},
         L"Metadata/Effects/interface/cargohold_chars/rig.ao"},
        {{{"R_Weapon", L"Art/Models/Items/Weapons/OneHandWeapons/OneHandSwords/OneHandSword9.fmt"}}},
        {{{"L_Weapon", L"Art/Models/Items/Weapons/TwoHandWeapons/Staves/Staff6.fmt"}}},
        {{{"L_Weapon", L"Art/Models/Items/Weapons/OneHandWeapons/Daggers/Dagger4.fmt"}}},
    };
    return props[classIndex];
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

Game::AnimationController& ControllerOf(const Game::AnimatedObject& object)
{
    Game::AnimationController* controller = Game::GetAnimationControllerComponent(object);
    if (controller == nullptr) throw std::runtime_error("Login scene object has no animation controller");
    return *controller;
}

// A component of another type makes the cast give null, so it ends in the same error as a missing
// one.
Game::AttachedAnimatedObject& AttachmentsOf(const Game::AnimatedObject& object)
{
    auto* attached = dynamic_cast<Game::AttachedAnimatedObject*>(object.GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    if (attached == nullptr) throw std::runtime_error("Login scene object has no attached objects");
    return *attached;
}

// The bone's index in the object's skeleton, or the bone count when it has none of
// that name (or no skeleton at all).
uint32_t FindBone(const Game::AnimatedObject& object, const std::string& name, uint32_t& count)
{
    const Animation::ClientAnimationController* controller = Animation::GetClientAnimationControllerComponent(&object);
    if (controller == nullptr) {
        count = 0;
        return 0;
    }
    const Mesh::AnimatedSkeleton& skeleton = controller->Skeleton();
    count = static_cast<uint32_t>(skeleton.Bones().size());
    return skeleton.FindBone(name);
}

// The bone is written even when the result is false, so use it only after true. An object without
// a skeleton gives bone 0 of count 0, and 0 < 0 fails.
bool HasBone(const Game::AnimatedObject& object, const std::string& name, uint32_t& bone)
{
    uint32_t count = 0;
    bone = FindBone(object, name, count);
    return bone < count;
}

// An object without metadata gives a shared empty list, so the callers' range checks also cover
// that case. The result is a reference and is not copied.
const std::vector<Game::AnimationInfo>& AnimationsOf(const Game::AnimatedObject& object)
{
    static const std::vector<Game::AnimationInfo> none;
    const Game::AnimationMetadataHandle& metadata = ControllerOf(object).Type().Metadata();
    return metadata ? metadata->Animations() : none;
}

uint32_t Ticks() { return Platform::TickCount(); }

}  // namespace

std::vector<EnvironmentEvent> EnvironmentEventsOf(const Game::AnimationInfo& animation)
{
    std::vector<EnvironmentEvent> events;
    const std::string_view prefix(kEnvironmentPrefix);
    for (const Game::AnimationEvent& event : animation.events) {
        // The size test comes first so that names shorter than the prefix are skipped. An event
        // "env_cave" becomes "Metadata/EnvironmentSettings/cave.env".
        if (event.kind != 0 || event.name.size() < prefix.size() || event.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string name = event.name.substr(prefix.size());
        if (name.empty()) throw std::runtime_error("Environment name not specified in event name");
        events.push_back({event.time, L"Metadata/EnvironmentSettings/" + Platform::WideFromUtf8(name) + L".env"});
    }
    // EnvironmentAt relies on this order. Being stable, the sort keeps events with equal times as
    // listed, so the last listed of them wins there.
    std::stable_sort(events.begin(), events.end(),
                     [](const EnvironmentEvent& a, const EnvironmentEvent& b) { return a.time < b.time; });
    return events;
}

// The pointer goes into the given vector and lasts only as long as its elements stay put. With
// events at 1.0 and 3.0, time 0.5 falls back to the first, 2.0 also gives the first, and 3.0 gives
// the second. A single event applies even before its own time.
const EnvironmentEvent* EnvironmentAt(const std::vector<EnvironmentEvent>& events, float time)
{
    if (events.empty()) return nullptr;
    if (events.size() == 1) return &events.front();
    const EnvironmentEvent* chosen = &events.front();
    for (const EnvironmentEvent& event : events)
        if (event.time <= time) chosen = &event;
    return chosen;
}

// With both lengths 6 and time 2, the start is (1 - 2/6) x 6 x 1 = 4, so the new animation has 2
// seconds left, just as much as the old one had played. With a new length of 3, it is 2/3 x 3 x
// 0.5 = 1.
float MirroredStart(float time, float oldLength, float newLength)
{
    if (oldLength == 0.0f) return 0.0f;
    const float start = (1.0f - time / oldLength) * newLength * (newLength / oldLength);
    return std::isfinite(start) ? start : 0.0f;
}

Animation::AnimatedRender* GetAnimatedRenderComponent(const Game::ObjectInstance& object)
{
    return dynamic_cast<Animation::AnimatedRender*>(object.GetComponent(Animation::ComponentNames::AnimatedRender));
}

LoginScene::LoginScene() : LoginScene(Clock{Ticks, Platform::ClassicRand}) {}

LoginScene::LoginScene(Clock clock) : clock_(std::move(clock))
{
    const Game::AnimatedObjectTypeHandle type =
        Game::GetAnimatedObjectTypeResource(kLoginShipPath, Resource::GetDefaultResourceManager());
    ship_ = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(type));
    environmentPath_ = kLoginDeckEnvironment;
    auto deck = std::make_unique<Renderer::EnvironmentSettings>();
    Renderer::ReadEnvironmentSettings(environmentPath_, *deck, Animation::GetEnvironmentLoaders());
    // The map owns the settings and this is a plain pointer to them. Loading the deck environment
    // here means environment_ is set before any callback or ApplyEnvironment can use it.
    environment_ = deck.get();
    environments_[environmentPath_] = std::move(deck);
    try {
        SetUpShip();
        LoadClassModels();
        StartIdleAnimations();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the listener registrations
        // have to be undone here. Otherwise a controller that outlives this object would call into
        // freed memory.
        ControllerOf(*ship_).RemoveListener(this);
        for (Game::AnimatedObject* model : listenedModels_) ControllerOf(*model).RemoveListener(this);
        throw;
    }
    // The world transform lives in the render component, and ShipPose later hands that same
    // transform to the camera.
    if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*ship_)) {
        Platform::D3DXMATRIX identity;
        Platform::D3DXMatrixIdentity(&identity);
        render->SetWorldTransform(identity);
    }
}

LoginScene::~LoginScene()
{
    // Activate sets the three pointers together, so testing scene_ covers them all. This runs
    // first because Deactivate still needs the ship and the light.
    if (scene_ != nullptr) Deactivate(*geometry_, *lights_, *scene_);
    light_.reset();
    ControllerOf(*ship_).RemoveListener(this);
    // listenedModels_ holds plain pointers, so the listeners must come off while models_ still
    // keeps the objects alive.
    for (Game::AnimatedObject* model : listenedModels_) ControllerOf(*model).RemoveListener(this);
    environmentEvents_.clear();
    selected_.reset();
    highlighted_.reset();
    models_.clear();
    companions_.clear();
    ship_.reset();
}

void LoginScene::SetUpShip()
{
    Game::AttachedAnimatedObject& attached = AttachmentsOf(*ship_);
    const std::pair<const char*, const wchar_t*> shipAttachments[] = {
        {"matte_bone", L"Metadata/Effects/interface/cargohold/background.ao"},
        {"fx_joinhere", L"Metadata/Effects/interface/cargohold/cargoholdvfx.ao"},
    };
    for (const auto& [boneName, path] : shipAttachments) {
        uint32_t bone = 0;
        if (!HasBone(*ship_, boneName, bone)) throw std::runtime_error("No bone on ship called " + Quoted(boneName));
        attached.AttachFromFile(path, static_cast<int32_t>(bone), false, 0);
    }
    Game::AnimationController& controller = ControllerOf(*ship_);
    // From here on the ship's events and completions reach this object, which is why the
    // constructor and destructor both remove the listener.
    controller.AddListener(this);
    const std::vector<Game::AnimationInfo>& animations = AnimationsOf(*ship_);
    for (const char* name : kShipAnimations) {
        const int32_t index = controller.FindAnimation(name);
        // A ship without one of its animations simply never plays it.
        if (index < 0 || static_cast<size_t>(index) >= animations.size()) continue;
        // Keyed by animation index, so UpdateEnvironment can look the list up straight from the
        // controller's current index. An animation without "env_" events gets an empty list.
        environmentEvents_[index] = EnvironmentEventsOf(animations[static_cast<size_t>(index)]);
    }
}

void LoginScene::LoadClassModels()
{
    const auto table = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
    Game::AttachedAnimatedObject& attached = AttachmentsOf(*ship_);
    std::map<std::wstring, std::shared_ptr<Game::AnimatedObject>> byPath;
    for (uint32_t classIndex = 1; classIndex <= 6; ++classIndex) {
        const auto row = table->FindById(Items::CharacterClassPath(classIndex));
        // A class without its row has no model in the hold.
        if (!row || row->AnimatedObject.empty()) continue;
        const std::wstring path(row->AnimatedObject);
        // Classes that name the same object share one model. If classes 2 and 5 did, class 5 would
        // get the model already made for class 2, with the items of class 2, and no companion
        // entry of its own.
        if (const auto shared = byPath.find(path); shared != byPath.end()) {
            models_[classIndex] = shared->second;
            continue;
        }
        std::shared_ptr<Game::AnimatedObject> model = attached.AttachFromFile(path, -1, false, 0);
        Game::AttachedAnimatedObject& held = AttachmentsOf(*model);
        for (const HeldItem& item : PropsOf(classIndex).items) {
            uint32_t bone = 0;
            // A missing bone stops the whole load, unlike a missing table row, which only leaves
            // that class without a model.
            if (!HasBone(*model, item.bone, bone))
                throw std::runtime_error("Missing " + Quoted(item.bone) + " bone for " +
                                         Quoted(Platform::Utf8FromWide(path)));
            held.AttachFromFile(item.path, static_cast<int32_t>(bone), false, 0);
        }
        byPath[path] = model;
        ControllerOf(*model).AddListener(this);
        // The plain pointer must be taken before the move below empties the local one. Shared
        // models never get here a second time, so each is listened to once.
        listenedModels_.push_back(model.get());
        models_[classIndex] = std::move(model);
        if (const wchar_t* companion = PropsOf(classIndex).companion)
            companions_[classIndex] = attached.AttachFromFile(companion, -1, false, 0);
    }
}

void LoginScene::StartIdleAnimations()
{
    PlayAnimation(*ship_, "ontop");
    for (const auto& [classIndex, model] : models_) {
        // PlayAnimation ignores names it cannot find, so a missing idle has to be caught here.
        // Without it the model could never count as idle and would hold up the walks of the
        // others.
        if (ControllerOf(*model).FindAnimation(kIntroIdle) < 0)
            throw std::runtime_error("Missing " + Quoted(kIntroIdle) + " animation for " +
                                     Quoted(Platform::Utf8FromWide(std::wstring(Items::CharacterClassPath(classIndex)))));
        PlayAnimation(*model, kIntroIdle);
    }
}

// The result refers to the metadata's own name, or to a static empty string, so playing another
// animation does not change a reference already taken.
const std::string& LoginScene::CurrentAnimation(const Game::AnimatedObject& object)
{
    static const std::string none;
    const Game::AnimationController* controller = Game::GetAnimationControllerComponent(object);
    if (controller == nullptr) return none;
    const int32_t index = controller->CurrentIndex();
    const std::vector<Game::AnimationInfo>& animations = AnimationsOf(object);
    if (index < 0 || static_cast<size_t>(index) >= animations.size()) return none;
    return animations[static_cast<size_t>(index)].name;
}

// Switches an object to a named animation. An unknown name does nothing, and a name already
// playing is not restarted, so callers may ask for the same one repeatedly. The mirror, when
// given, is the animation whose interruption makes the new one start part-way.
void LoginScene::PlayAnimation(Game::AnimatedObject& object, const std::string& name, const std::string& mirror)
{
    Game::AnimationController& controller = ControllerOf(object);
    const int32_t index = controller.FindAnimation(name);
    const std::vector<Game::AnimationInfo>& animations = AnimationsOf(object);
    if (index < 0 || static_cast<size_t>(index) >= animations.size()) return;
    const int32_t current = controller.CurrentIndex();
    if (current == index) return;
    if (mirror.empty() || current < 0 || animations[static_cast<size_t>(current)].name != mirror) {
        controller.Play(1.0f, false, index);
        return;
    }
    // Old length and time must be read before Play, which replaces the animation they describe.
    const float oldLength = controller.GetLength();
    const float time = controller.Time();
    const float newLength = animations[static_cast<size_t>(index)].LengthSeconds();
    controller.Play(1.0f, false, index);
    controller.SetTime(MirroredStart(time, oldLength, newLength));
}

void LoginScene::Descend()
{
    // Only a running "ascend" gives a part-way start; from "ontop" the descent plays from its
    // beginning. The environment is then chosen at once for the new position, without waiting for
    // the next "env_" event.
    PlayAnimation(*ship_, "descend", "ascend");
    UpdateEnvironment();
}

void LoginScene::Ascend()
{
    PlayAnimation(*ship_, "ascend", "descend");
    UpdateEnvironment();
}

// The forward idles do not count: a model standing in front is not idle in this sense, which is
// what holds the next one back.
bool LoginScene::IsIdle(const Game::AnimatedObject& object) const
{
    const std::string& current = CurrentAnimation(object);
    return current == kIntroIdle || current == kIntroIdleAlternate;
}

// Models are compared by address, so a model shared by several classes is left out under all of
// them. With no other models the answer is true.
bool LoginScene::AllOthersIdle(const Game::AnimatedObject& object) const
{
    for (const auto& [classIndex, model] : models_)
        if (model && model.get() != &object && !IsIdle(*model)) return false;
    return true;
}

void LoginScene::ResetIdleAlternate()
{
    // The delay is 5000 to 24999 ms for a draw of zero or more; a draw of 27000 gives 7000 + 5000
    // = 12000 ms.
    nextIdleAlternate_ = clock_.ticks() + static_cast<uint32_t>(clock_.rand() % 20000 + 5000);
}

void LoginScene::Update(float elapsed)
{
    // This loop advances the ship's own components; it does not touch the class models directly.
    for (uint32_t c = 0; c < ship_->ComponentCount(); ++c)
        if (auto* component = dynamic_cast<Game::AnimatedComponent*>(&ship_->GetComponent(c)))
            component->Advance(elapsed);
    for (const auto& [classIndex, model] : models_) {
        if (!model) continue;
        // The name of the animation playing as the frame began, whatever this frame plays.
        const std::string& current = CurrentAnimation(*model);
        if (model == selected_) {
            // The chosen model itself is part of this test. Once it is walking or standing in
            // front it is no longer idle, so the walk is not started again each frame.
            bool allIdle = true;
            for (const auto& [otherClass, other] : models_)
                if (other && !IsIdle(*other)) allIdle = false;
            if (allIdle) {
                PlayAnimation(*model, kIntroWalkIn);
                PlayCompanionWalkIn(*model);
            }
            // The timer is moved on at once, and OnAnimationComplete sets it again when the
            // alternate ends, so the pause is counted from the return to the plain forward idle.
            if (current == kIntroIdleForward && clock_.ticks() > nextIdleAlternate_) {
                PlayAnimation(*model, kIntroIdleForwardAlternate);
                ResetIdleAlternate();
            }
            continue;
        }
        // A model that loses the selection during its walk in is not touched here;
        // OnAnimationComplete turns it back once that walk ends.
        if (current == kIntroIdleForward || current == kIntroIdleForwardAlternate) {
            PlayAnimation(*model, kIntroWalkBack);
        } else if (current == kIntroWalkBack) {
            const Game::AnimationController& controller = ControllerOf(*model);
            const float length = controller.GetLength();
            // The next model sets off before the last is fully back: with a walk back of 4
            // seconds, once 1.4 have passed. The length test avoids dividing by zero.
            // AllOthersIdle includes the selected model, so one already on its way is not
            // restarted.
            if (length > 0.0f && controller.Time() / length > 0.35f && selected_ && AllOthersIdle(*model)) {
                PlayAnimation(*selected_, kIntroWalkIn);
                PlayCompanionWalkIn(*selected_);
            }
        }
    }
}

void LoginScene::PlayCompanionWalkIn(const Game::AnimatedObject& model)
{
    for (const auto& [classIndex, candidate] : models_) {
        // Finds the class by the model's address. A shared model matches its lowest class first,
        // which is the class that loaded it and holds any companion.
        if (candidate.get() != &model) continue;
        if (const auto companion = companions_.find(classIndex); companion != companions_.end())
            PlayAnimation(*companion->second, "Int_intro_walk_in");
        return;
    }
}

void LoginScene::OnAnimationComplete(Game::AnimationController& controller, int32_t index)
{
    // The controller's address tells whose animation ended. The ship's two moves each lead into
    // the resting animation at their far end.
    if (&controller == Game::GetAnimationControllerComponent(*ship_)) {
        const std::vector<Game::AnimationInfo>& animations = AnimationsOf(*ship_);
        if (index < 0 || static_cast<size_t>(index) >= animations.size()) return;
        const std::string& finished = animations[static_cast<size_t>(index)].name;
        if (finished == "ascend") PlayAnimation(*ship_, "ontop");
        if (finished == "descend") PlayAnimation(*ship_, "bottom");
        return;
    }
    for (const auto& [classIndex, model] : models_) {
        if (!model || &controller != Game::GetAnimationControllerComponent(*model)) continue;
        const std::vector<Game::AnimationInfo>& animations = AnimationsOf(*model);
        if (index < 0 || static_cast<size_t>(index) >= animations.size()) return;
        const std::string& finished = animations[static_cast<size_t>(index)].name;
        if (finished == kIntroWalkBack || finished == kIntroIdleAlternate) {
            PlayAnimation(*model, kIntroIdle);
        } else if (finished == kIntroWalkIn || finished == kIntroIdleForwardAlternate) {
            // The selection may have changed during the walk. A model still selected settles into
            // the forward idle and gets a new timer; another turns round straight away.
            if (model == selected_) {
                PlayAnimation(*model, kIntroIdleForward);
                ResetIdleAlternate();
            } else {
                PlayAnimation(*model, kIntroWalkBack);
            }
        }
        return;
    }
}

void LoginScene::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    // The kind is tested before the cast, since only kind 0 is treated as an AnimationEvent with a
    // name.
    if (event.kind != 0) return;
    const std::string& name = static_cast<const Game::AnimationEvent&>(event).name;
    if (name.compare(0, std::char_traits<char>::length(kEnvironmentPrefix), kEnvironmentPrefix) == 0)
        UpdateEnvironment();
}

const std::vector<EnvironmentEvent>* LoginScene::EnvironmentEvents(int32_t shipAnimation) const
{
    const auto found = environmentEvents_.find(shipAnimation);
    return found == environmentEvents_.end() ? nullptr : &found->second;
}

// Keeps the current environment when the ship's animation has no events or already has the right
// one.
void LoginScene::UpdateEnvironment()
{
    const Game::AnimationController& controller = ControllerOf(*ship_);
    const std::vector<EnvironmentEvent>* events = EnvironmentEvents(controller.CurrentIndex());
    if (events == nullptr) return;
    const EnvironmentEvent* chosen = EnvironmentAt(*events, controller.Time());
    if (chosen == nullptr || chosen->path == environmentPath_) return;
    // Makes an empty slot for a path seen for the first time. If reading throws, the slot stays
    // empty and the current path and settings are unchanged, so a later call reads the file again.
    auto& settings = environments_[chosen->path];
    if (!settings) {
        auto read = std::make_unique<Renderer::EnvironmentSettings>();
        Renderer::ReadEnvironmentSettings(chosen->path, *read, Animation::GetEnvironmentLoaders());
        settings = std::move(read);
    }
    environmentPath_ = chosen->path;
    environment_ = settings.get();
    ApplyEnvironment();
}

void LoginScene::ApplyEnvironment()
{
    // Without a scene a switch is only remembered in environment_, and Activate applies it later.
    if (scene_ != nullptr) Renderer::ApplyEnvironmentLighting(*scene_, light_, *environment_);
}

void LoginScene::Activate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree& lights,
                          Renderer::Scene& scene)
{
    geometry_ = &geometry;
    lights_ = &lights;
    // Must be set before ApplyEnvironment, which does nothing while scene_ is null.
    scene_ = &scene;
    ApplyEnvironment();
    if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*ship_)) render->AddToScene(geometry, scene);
}

void LoginScene::Deactivate(Renderer::CullingQuadtree&, Renderer::CullingQuadtree&, Renderer::Scene& scene)
{
    // Clearing the members does not affect the scene parameter, even when the destructor passed
    // *scene_: the reference is to the scene itself.
    geometry_ = nullptr;
    lights_ = nullptr;
    scene_ = nullptr;
    if (light_) {
        // The scene must let go of the light before it is deleted, or it would keep a dangling
        // pointer.
        scene.SetDirectionalLight(nullptr);
        light_.reset();
    }
    scene.SetIrradianceCubes({}, {}, 0.0f, 0.0f);
    if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*ship_)) render->RemoveFromScene();
}

void LoginScene::HighlightClass(uint32_t classIndex)
{
    if (highlighted_)
        if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*highlighted_)) render->ClearOutline();
    // Records the requested class even when no model gets an outline, as for the selected class or
    // one without a model. HighlightedClass and HighlightedModel can therefore differ.
    highlightedClass_ = classIndex;
    highlighted_.reset();
    if (classIndex == kNoClass) return;
    const auto found = models_.find(classIndex);
    if (found == models_.end() || !found->second || found->second == selected_) return;
    highlighted_ = found->second;
    const auto [defined, argb] = UI::GetConstantColour(L"$globalBorderColour");
    const uint32_t linear = UI::ColourToLinear(defined ? argb : 0xFFFFFFFF);
    // The packed colour has alpha in its top byte, while the vector takes red, green, blue, alpha.
    // 0xFF804000 becomes about (0.502, 0.251, 0, 1).
    const Platform::D3DXVECTOR4 colour{static_cast<float>((linear >> 16) & 0xFF) / 255.0f,
                                       static_cast<float>((linear >> 8) & 0xFF) / 255.0f,
                                       static_cast<float>(linear & 0xFF) / 255.0f,
                                       static_cast<float>(linear >> 24) / 255.0f};
    if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*highlighted_)) render->SetOutline(colour);
    for (const auto& [otherClass, model] : models_)
        if (model && model != highlighted_)
            if (Animation::AnimatedRender* render = GetAnimatedRenderComponent(*model)) render->ClearOutline();
    // Only a model in its plain idle reacts, so a highlight never cuts a walk short.
    // OnAnimationComplete returns it to the plain idle afterwards.
    if (CurrentAnimation(*highlighted_) == kIntroIdle) PlayAnimation(*highlighted_, kIntroIdleAlternate);
}

// A class without a model, or kNoClass, leaves nothing selected, and Update then sends a model
// standing in front back. The highlight is dropped so the chosen model carries no outline.
void LoginScene::SetSelectedClass(uint32_t classIndex)
{
    const auto found = models_.find(classIndex);
    selected_ = found == models_.end() ? nullptr : found->second;
    HighlightClass(kNoClass);
}

const std::shared_ptr<Game::AnimatedObject>& LoginScene::ClassModel(uint32_t classIndex) const
{
    static const std::shared_ptr<Game::AnimatedObject> none;
    const auto found = models_.find(classIndex);
    return found == models_.end() ? none : found->second;
}

const std::shared_ptr<Game::AnimatedObject>& LoginScene::Companion(uint32_t classIndex) const
{
    static const std::shared_ptr<Game::AnimatedObject> none;
    const auto found = companions_.find(classIndex);
    return found == companions_.end() ? none : found->second;
}

// Counts distinct models, so classes that share one add only 1.
size_t LoginScene::ModelCount() const { return listenedModels_.size(); }

Platform::D3DXMATRIX LoginSceneBackdrop::ShipPose::BoneTransform(uint32_t bone) const
{
    // Relies on the controller being there; Create makes sure of it, because finding the camera
    // bone needs the skeleton.
    return Animation::GetClientAnimationControllerComponent(&ship_)->GetBoneTransform(bone);
}

Platform::D3DXMATRIX LoginSceneBackdrop::ShipPose::WorldTransform() const
{
    // Relies on the render component, which Create checks before it makes a ShipPose.
    return GetAnimatedRenderComponent(ship_)->GetWorldTransform();
}

void LoginSceneBackdrop::Create(uint32_t screenWidth, uint32_t screenHeight)
{
    // The old scene goes first, and the new parts stay in locals until all are built. An error on
    // the way therefore leaves the backdrop empty, not half made.
    Destroy();
    auto scene = std::make_unique<LoginScene>();
    uint32_t bone = 0;
    if (!HasBone(scene->GetShip(), "camera_bone", bone) || GetAnimatedRenderComponent(scene->GetShip()) == nullptr)
        throw std::runtime_error("Ship doesn't have a bone named camera_bone");
    auto pose = std::make_unique<ShipPose>(scene->GetShip());
    // The one pose serves as both bone source and world source. The sizes are held to at least 1,
    // so a window of zero width or height does not give an empty viewport.
    auto camera = std::make_unique<Renderer::BoneFollowingCamera>(pose.get(), pose.get(), bone,
                                                                  std::max(screenWidth, 1u), std::max(screenHeight, 1u));
    // Moving the owners leaves the objects where they are, so the camera's pointers to the pose
    // and the pose's reference to the ship stay valid.
    scene_ = std::move(scene);
    pose_ = std::move(pose);
    camera_ = std::move(camera);
    Renderer::Scene& world = renderer_.GetScene();
    world.SetWorld(scene_.get());
    world.SetCamera(camera_.get());
    renderer_.ResetEnvironmentTransition();
}

void LoginSceneBackdrop::Update(float seconds)
{
    // The scene goes first so that the camera takes its view from the ship's pose of this frame
    // and not the one before.
    if (scene_) scene_->Update(seconds);
    if (camera_) camera_->UpdateView();
}

void LoginSceneBackdrop::Resize(uint32_t screenWidth, uint32_t screenHeight)
{
    if (camera_) camera_->SetViewport(std::max(screenWidth, 1u), std::max(screenHeight, 1u));
}

void LoginSceneBackdrop::Destroy()
{
    if (!scene_ && !camera_) return;
    Renderer::Scene& world = renderer_.GetScene();
    // World and camera are taken out only if they are still this backdrop's own, so a replacement
    // set by other code is left in place.
    if (scene_ && world.GetWorld() == scene_.get()) world.SetWorld(nullptr);
    if (camera_ && world.GetCamera() == camera_.get()) world.SetCamera(nullptr);
    // Deleted in order of use: the camera points to the pose, and the pose refers to the ship
    // inside the scene.
    camera_.reset();
    pose_.reset();
    scene_.reset();
}

}  // namespace States
