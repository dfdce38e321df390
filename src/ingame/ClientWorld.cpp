// The client world and its tile map.
#include "ingame/ClientWorld.h"

#include "objects/vork/AreaDifficulty.h"

#include "ingame/ClientTerrain.h"
#include "animation/ClientAnimationController.h"
#include "animation/GraphicsResources.h"
#include "animation/ParticleDraw.h"
#include "animation/ParticleEmitter.h"
#include "objects/Animated.h"
#include "app/Log.h"
#include "renderer/CullingQuadtree.h"
#include "shaders/EffectFeature.h"

#include <algorithm>
#include <cmath>
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/components/Portal.h"
#include "objects/Positioned.h"

namespace InGame {

namespace {

// File-wide, so worlds share one generator; LoadArea reads it on each call. Null is allowed and
// means that no terrain is generated.
TerrainGenerator installedGenerator = &GenerateAreaTerrain;
// Set by SetLocalPlayer from the player's component and read by ChooseAreaCritter. It keeps its
// last value when the player is cleared or has no such component.
uint32_t critterVariant = Terrain::UnfilteredCritterVariant;

}  // namespace

uint32_t CritterVariant()
{
    return critterVariant;
}

// Depends on the variant set by the last SetLocalPlayer; before that, the choice is unfiltered.
const Terrain::CritterChoice& ChooseAreaCritter(const Terrain::CritterSet& set,
                                                const Terrain::GroundTypeHandle& ground)
{
    return Terrain::ChooseCritter(set, ground, critterVariant);
}

void SetTerrainGenerator(TerrainGenerator generator)
{
    installedGenerator = generator;
}

TerrainGenerator GetTerrainGenerator()
{
    return installedGenerator;
}

// Both factors grow with s, the smoothed life percentage from FollowWithPlayerLight. At s = 16
// colour is 16 / 64 = 0.25 and radius 16 * 0.02 = 0.32; at s = 50 colour is already 1 while radius
// is (50 + 25) * 0.01 = 0.75.
PlayerLightFactors PlayerLightFactorsFor(float s)
{
    PlayerLightFactors f{};
    // The first two pieces meet at 32: 32 / 64 and (0 + 5) * 0.1 are both 0.5, so the colour does
    // not jump there.
    if (s <= 32.0f)
        f.colour = s / 64.0f;
    else if (s < 38.0f)
        f.colour = (s - 32.0f + 5.0f) * 0.1f;
    else
        f.colour = 1.0f;
    // The pieces meet at 25 (25 * 0.02 = 50 * 0.01 = 0.5) and reach 1 at 75, so the light changes
    // size without a jump.
    if (s < 25.0f)
        f.radius = s * 0.02f;
    else if (s < 75.0f)
        f.radius = std::min(1.0f, (s + 25.0f) * 0.01f);
    else
        f.radius = 1.0f;
    return f;
}

// settings_ starts as an empty object because the code below dereferences it without a test;
// SetEnvironment refuses null to keep that true.
ClientWorld::ClientWorld() : settings_(std::make_unique<Renderer::EnvironmentSettings>())
{
    timedEffectExpired.Add(this, &ClientWorld::OnTimedEffectExpired);
    corruptionChanged.Add(this, &ClientWorld::OnCorruptionChanged);
    environmentEvent.Add(this, &ClientWorld::OnEnvironmentChanged);
    audioRequested.Add(this, &ClientWorld::OnAudioRequested);
    textAudioRequested.Add(this, &ClientWorld::OnTextAudioRequested);
}

ClientWorld::~ClientWorld()
{
    // Takes back the five handlers the constructor added; a handler added there needs its removal
    // here.
    timedEffectExpired.Remove(this, &ClientWorld::OnTimedEffectExpired);
    environmentEvent.Remove(this, &ClientWorld::OnEnvironmentChanged);
    audioRequested.Remove(this, &ClientWorld::OnAudioRequested);
    corruptionChanged.Remove(this, &ClientWorld::OnCorruptionChanged);
    textAudioRequested.Remove(this, &ClientWorld::OnTextAudioRequested);
    // The scene may already show another world, so it is cleared only while it still points at
    // this one.
    if (scene_ != nullptr && scene_->GetWorld() == this) scene_->SetWorld(nullptr);
    // The message handler was built with a reference to this world, so the dispatcher has to
    // forget it before the world goes.
    if (handlers_ != nullptr && objectMessages_) handlers_->RemoveHandler(*objectMessages_);
    ClearEnvironmentParticles();
    // The objects go while their tile map still exists.
    GetObjectManager().Clear();
}

// The world owns the map and hands the base class a bare pointer, so SetTileMap must follow each
// replacement. The new map is not attached to a scene here; Activate does that.
ClientTileMap& ClientWorld::CreateTileMap(int32_t widthTiles, int32_t heightTiles)
{
    tileMap_ = std::make_unique<ClientTileMap>(widthTiles, heightTiles, GetObjectManager());
    SetTileMap(tileMap_.get());
    return *tileMap_;
}

// Sets the area's row, names, seed and stats first and runs the generator last, because the
// generator receives this world and may read them. Clearing the area environment makes the next
// ChooseAreaEnvironment pick by the area's id unless it is given an index.
void ClientWorld::LoadArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed, const Stats::SortedStatList& areaStats)
{
    SetAreaRow(area);
    // What scripts, the HUD and the input ask of the area: its names, its difficulty
    // (the first when the row names none) and whether it is a town.
    if (area) {
        Game::CurrentArea current{std::wstring(area->Id), std::wstring(area->Name), 1, L"", area->IsTown};
        if (const Data::RowRef<Data::Difficulties_Row> difficulty = Game::GetAreaDifficultyRef(*area)) {
            // Row indices start at 0 and difficultyIndex at 1, so the first row gives 1, the same
            // value used when no difficulty is found.
            current.difficultyIndex = difficulty.Index() + 1;
            current.difficultyId = std::wstring(difficulty->Id);
        }
        SetCurrentArea(std::move(current));
    } else {
        SetCurrentArea(std::nullopt);
    }
    seed_ = seed;
    areaStats_ = areaStats;
    decoration_ = {};
    areaEnvironment_ = {};
    hashes_ = installedGenerator != nullptr ? installedGenerator(*this, area, seed) : TerrainHashes{};
}

// The base call comes first because the environment choice below asks LocalPlayer() whether the
// player is corrupted. A null player only stores the index: window, critter variant and
// environment stay as they were.
void ClientWorld::SetLocalPlayer(Game::GameObject* player, uint32_t environmentIndex)
{
    World::SetLocalPlayer(player);
    environmentIndex_ = environmentIndex;
    if (player == nullptr) return;
    if (const auto* positioned = dynamic_cast<const Game::Positioned*>(&player->GetPositioned()); positioned && tileMap_)
        tileMap_->UpdateActiveWindow(positioned->Position().x, positioned->Position().y);
    if (const auto* component = Game::GetPlayerComponent(*player)) {
        localClass_ = component->Type().characterClass;
        const uint32_t value = component->StateByte();
        // A state byte outside the known variants falls back to unfiltered instead of being passed
        // on to the critter choice.
        critterVariant = value < Terrain::CritterVariantCount ? value : Terrain::UnfilteredCritterVariant;
    }
    ChooseAreaEnvironment(environmentIndex);
    Fade(0.0f, true);
}

// The map updates even without a local player, so ground doodads and a running roof fade go on.
// The focus moves after that update, so a roof fade started by the player's new position first
// advances on the next frame.
void ClientWorld::UpdateAfterObjects(float seconds)
{
    // Summed as a double, since adding short frame times to a large float total would lose
    // precision.
    clock_ += double(seconds);
    // Only a lightning light is recomputed each frame; other directional lights keep the values
    // they got from the environment.
    if (sun_ && settings_->hasDirectionalLight && settings_->directionalLight.lightning) {
        const auto [direction, colour] = Renderer::ComputeLightningLight(clock_, settings_->directionalLight);
        sun_->direction.value = {direction.x, direction.y, direction.z, 0.0f};
        sun_->colour.value = {colour.x, colour.y, colour.z, 1.0f};
    }
    if (tileMap_) tileMap_->Update(seconds);
    if (LocalPlayer() == nullptr || tileMap_ == nullptr) return;
    const auto* positioned = dynamic_cast<const Game::Positioned*>(&LocalPlayer()->GetPositioned());
    if (positioned == nullptr) return;
    const Utility::Point at = positioned->Position();
    tileMap_->UpdateActiveWindow(at.x, at.y);
}

void ClientWorld::ListenForObjectMessages(Network::MessageDispatcher& handlers, Game::GameObjectRegisterHandle reg)
{
    // The old handler leaves the dispatcher it was added to, which may not be the new one, before
    // the next line destroys it.
    if (handlers_ != nullptr && objectMessages_) handlers_->RemoveHandler(*objectMessages_);
    objectMessages_ = std::make_unique<ObjectMessages>(*this, std::move(reg));
    handlers_ = &handlers;
    handlers.AddHandler(*objectMessages_);
}

}  // namespace InGame

namespace InGame {

void ClientWorld::StopListeningForObjectMessages(Network::MessageDispatcher& handlers)
{
    // A dispatcher other than the current one is ignored. Clearing handlers_ afterwards keeps the
    // destructor and the next ListenForObjectMessages from removing the handler a second time.
    if (handlers_ != &handlers) return;
    if (objectMessages_) handlers.RemoveHandler(*objectMessages_);
    handlers_ = nullptr;
}

}  // namespace InGame

namespace InGame {

namespace {

// The Environments table, or null when it cannot be read (its getter has reported
// why): the world then keeps the environment it has.
Data::TableHandle<Data::Environments_Row> EnvironmentsTable()
{
    try {
        return Data::GetEnvironmentsTable(Resource::GetDefaultResourceManager());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// A tile is 250 units wide, so a map of 40 x 24 tiles gives 10000 x 6000. Without a map the extent
// is zero.
std::pair<float, float> ClientWorld::GetMaxExtent() const
{
    if (!tileMap_) return {0.0f, 0.0f};
    return {float(tileMap_->Width()) * 250.0f, float(tileMap_->Height()) * 250.0f};
}

bool ClientWorld::IsLocalPlayerCorrupted() const
{
    if (LocalPlayer() == nullptr) return false;
    const auto* player = Game::GetPlayerComponent(*LocalPlayer());
    return player != nullptr && Data::IsAlternateEnvironmentState(player->CurrentFlags());
}

// Changes the settings and the ambient sound, and swaps the global effects if a scene is attached.
// The remaining scene values follow through Activate or ApplyEnvironmentToScene.
void ClientWorld::ChooseAreaEnvironment(uint32_t index)
{
    const auto table = EnvironmentsTable();
    if (!table) {
        Utility::LogMessage(L"Failed to load environment for " + (areaRow_ ? std::wstring(areaRow_->Id) : std::wstring()), 406,
                            Utility::LogLevel::Crit);
        return;
    }
    std::optional<uint32_t> wanted;
    if (index != kNoEnvironment) wanted = index;
    Data::ChosenEnvironment chosen;
    // A given index, or a world with no environment yet, goes through the table. Otherwise the
    // current row is applied again, which still matters because the player's corruption may select
    // different settings from it.
    if (wanted || !areaEnvironment_) {
        chosen = Data::ChooseEnvironment(*table, wanted, areaRow_ ? std::wstring_view(areaRow_->Id) : std::wstring_view());
    } else {
        chosen.row = areaEnvironment_;
    }
    ApplyEnvironment(chosen.row, IsLocalPlayerCorrupted());
}

void ClientWorld::ApplyEnvironment(Data::RowRef<Data::Environments_Row> row, bool corrupted)
{
    // Stored before the test, so an empty row clears the area environment while the loaded
    // settings and the ambient loop carry on.
    areaEnvironment_ = std::move(row);
    if (!areaEnvironment_) return;
    const Data::EnvironmentSettings chosen =
        Data::ApplyEnvironment(*areaEnvironment_, areaRow_ ? std::wstring_view(areaRow_->Id) : std::wstring_view(),
                               corrupted);
    // Rows or corruption states that share a settings file do not read it again. The file is read
    // into a new object, so if reading throws, the settings in use are untouched.
    if (!chosen.settingsFile.empty() && chosen.settingsFile != settingsPath_) {
        auto settings = std::make_unique<Renderer::EnvironmentSettings>();
        Renderer::ReadEnvironmentSettings(chosen.settingsFile, *settings, Animation::GetEnvironmentLoaders());
        SetEnvironment(std::move(settings), chosen.settingsFile);
    }
    // An empty ambient path leaves the previous loop playing.
    if (!chosen.ambientSound.empty()) PlayAmbientSound(std::wstring(chosen.ambientSound));
}

// Swaps only the global effects in an attached scene; callers that need lights, water and
// particles to change as well call ApplyEnvironmentToScene afterwards.
void ClientWorld::SetEnvironment(std::unique_ptr<Renderer::EnvironmentSettings> settings, std::wstring path)
{
    if (!settings) return;
    const bool attached = scene_ != nullptr;
    // The scene was given references to features owned by the old settings, so they must leave
    // before the assignment below destroys them.
    if (attached)
        for (auto& feature : settings_->globalEffects) scene_->RemoveEffectFeature(*feature);
    settings_ = std::move(settings);
    settingsPath_ = std::move(path);
    if (attached)
        for (auto& feature : settings_->globalEffects) scene_->AddEffectFeature(*feature);
}

// Does nothing while no scene is attached; Activate hands over the current settings later.
void ClientWorld::ApplyEnvironmentToScene()
{
    if (scene_ == nullptr) return;
    Renderer::ApplyEnvironmentLighting(*scene_, sun_, *settings_);
    UpdatePlayerLight();
    scene_->groundScale.value = settings_->groundScale;
    UpdateEnvironmentParticles();
    ApplyWaterSettings();
}

void ClientWorld::UpdateDirectionalLight()
{
    if (scene_ != nullptr) Renderer::UpdateDirectionalLight(*scene_, sun_, *settings_);
}

// Makes, keeps or drops the light to match the settings. Shadow casting is passed only at
// construction, so a change there needs a new light; colour and cone changes are picked up by
// FollowWithPlayerLight.
void ClientWorld::UpdatePlayerLight()
{
    if (scene_ == nullptr) return;
    const Renderer::PlayerLightSettings& s = settings_->playerLight;
    if (playerLight_ && (!settings_->hasPlayerLight || s.castsShadows != playerLight_->castsShadows)) {
        scene_->RemoveDrawable(*playerLight_);
        playerLight_.reset();
    }
    if (playerLight_ || !settings_->hasPlayerLight) return;
    // The position and the full-strength colour hold until FollowWithPlayerLight sets them from
    // the player. The 0.8975979 equals that method's 0.2991993 + 0.5983986 * radius at radius 1.
    playerLight_ = std::make_unique<Renderer::SpotLight>(
        Platform::D3DXVECTOR3{0, 0, 0}, Platform::D3DXVECTOR3{1, 1, 6},
        Platform::D3DXVECTOR3{s.red * s.intensity, s.green * s.intensity, s.blue * s.intensity}, 1300.0f,
        s.coneAngle, 0.8975979f, s.castsShadows);
    scene_->AddDrawable(*playerLight_);
}

void ClientWorld::ApplyWaterSettings()
{
    if (scene_ == nullptr) return;
    const Renderer::WaterSettings& w = settings_->water;
    scene_->waterColour.value = {w.red, w.green, w.blue, w.alpha};
    // The first layer's coordinates scale by xy, the second's by zw.
    scene_->waterScale.value = {w.scale1, w.scale1, w.scale2, w.scale2};
    // Directions are in radians, with sine for x and cosine for y: direction 0 at speed 2 moves a
    // layer by (0, 2), a quarter turn by (2, 0).
    scene_->waterMovement.value = {std::sin(w.direction1) * w.speed1, std::cos(w.direction1) * w.speed1,
                                   std::sin(w.direction2) * w.speed2, std::cos(w.direction2) * w.speed2};
    scene_->waterSpec.value = {w.specular, w.specular, w.specular, w.specular};
}

// scene_ and worldTree_ are set before the update calls, which return early without them. Global
// effects are added here because SetEnvironment adds them only while a scene is attached.
void ClientWorld::Activate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree&, Renderer::Scene& scene)
{
    scene_ = &scene;
    worldTree_ = &geometry;
    UpdatePlayerLight();
    UpdateDirectionalLight();
    scene.SetIrradianceCubes(settings_->irradiance.diffuseCube, settings_->irradiance.specularCube,
                             settings_->irradiance.diffuseBrightness, settings_->irradiance.specularBrightness);
    if (settings_->hasFog)
        scene.SetFog(settings_->fog.red, settings_->fog.green, settings_->fog.blue, settings_->fog.value1,
                     settings_->fog.value2);
    else
        scene.ClearFog();
    scene.groundScale.value = settings_->groundScale;
    UpdateEnvironmentParticles();
    ApplyWaterSettings();
    for (auto& feature : settings_->globalEffects) scene.AddEffectFeature(*feature);
    scene.postProcessingSettingsChanged.Invoke(settings_->postProcessing, settings_->postTransform);
    if (tileMap_) tileMap_->Activate(geometry, scene, device_);
    WakeObjectsInScene();
}

void ClientWorld::Deactivate(Renderer::CullingQuadtree&, Renderer::CullingQuadtree&, Renderer::Scene& scene)
{
    if (tileMap_) tileMap_->Deactivate();
    SleepObjectsInScene();
    // The scene lets go of the sun, and below of the player light, before the objects are freed.
    if (sun_) {
        scene.SetDirectionalLight(nullptr);
        sun_.reset();
    }
    if (playerLight_) {
        scene.RemoveDrawable(*playerLight_);
        playerLight_.reset();
    }
    scene.SetIrradianceCubes({}, {}, 0.0f, 0.0f);
    for (auto& feature : settings_->globalEffects) scene.RemoveEffectFeature(*feature);
    ClearEnvironmentParticles();
    // Cleared last; from here the environment updates skip their scene work until the next
    // Activate.
    scene_ = nullptr;
    worldTree_ = nullptr;
}

// Gives the root bone's translation, or zero when the object has no animation, no client
// controller or no such bone, so callers can add it without a test.
Platform::D3DXVECTOR3 RootBoneOffset(const Game::GameObject& object)
{
    const Game::Animated* animated = Game::GetAnimatedComponent(object);
    const Game::AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    if (shown == nullptr) return {0, 0, 0};
    const auto* controller = dynamic_cast<const Animation::ClientAnimationController*>(
        shown->GetComponent(Animation::ClientAnimationControllerType::ComponentName));
    if (controller == nullptr) return {0, 0, 0};
    const uint32_t bone = controller->Skeleton().FindBone("root");
    if (bone >= controller->Skeleton().Bones().size()) return {0, 0, 0};
    const Platform::D3DXMATRIX m = controller->GetBoneTransform(bone);
    // D3DX matrices transform row vectors, so the translation is in the fourth row.
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void ClientWorld::UpdatePlayerSurroundings(float seconds, Game::GameObject& player, float lifePercent)
{
    FollowWithPlayerLight(seconds, player, lifePercent);
    // The environment's particle effect follows the player before the spawned effects
    // (which draw random numbers).
    MoveEnvironmentParticles(seconds, player);
    SpawnAmbientEffects(seconds, player);
}

// Life is smoothed before the checks for a light and a map, so a light created later starts from
// the current value instead of an old one.
void ClientWorld::FollowWithPlayerLight(float seconds, const Game::GameObject& player, float lifePercent)
{
    const float target = lifePercent + 0.0001f;
    // A different player takes its life at once. For the same player the value moves 100 points a
    // second, so a drop from 80 to 30 takes half a second; min and max stop it at the target.
    if (&player != smoothedFor_) {
        smoothedLife_ = target;
        smoothedFor_ = &player;
    } else {
        const float step = 100.0f * seconds;
        smoothedLife_ = smoothedLife_ < target ? std::min(target, smoothedLife_ + step)
                                               : std::max(target, smoothedLife_ - step);
    }
    if (!playerLight_ || !tileMap_) return;
    const auto* positioned = dynamic_cast<const Game::Positioned*>(&player.GetPositioned());
    if (positioned == nullptr) return;
    const Utility::PointF at = positioned->Drawn();
    const float ground = tileMap_->GetHeightAt(at.x, at.y);
    const Renderer::PlayerLightSettings& s = settings_->playerLight;
    const PlayerLightFactors f = PlayerLightFactorsFor(smoothedLife_);
    const Platform::D3DXVECTOR3 base{1.0f, 0.3f, 0.2f};
    // Blends from the reddish base at factor 0 to the environment's colour at 1. With a red
    // setting of 0.6 and a factor of 0.5, red is 1 + (0.6 - 1) * 0.5 = 0.8, times the intensity.
    const Platform::D3DXVECTOR3 colour{(base.x + (s.red - base.x) * f.colour) * s.intensity,
                                       (base.y + (s.green - base.y) * f.colour) * s.intensity,
                                       (base.z + (s.blue - base.z) * f.colour) * s.intensity};
    const Platform::D3DXVECTOR3 root = RootBoneOffset(player);
    // Up is negative z, so the ground height is subtracted: ground 100 and a root at 0 put the
    // light at z = -450.
    playerLight_->Set({root.x + at.x - 80.0f, root.y + at.y - 80.0f, root.z - ground - 350.0f}, {1, 1, 6}, colour, 1300.0f,
                      s.coneAngle * f.radius, 0.2991993f + 0.5983986f * f.radius);
}

namespace {

// The view of the scene's camera, if it has one.
void BuildCameraFrustum(const Renderer::Scene& scene, Renderer::Frustum& frustum)
{
    const Renderer::Camera* camera = scene.GetCamera();
    // Without a camera the frustum keeps its previous contents.
    if (camera == nullptr) return;
    Platform::D3DXMATRIX viewProjection;
    Platform::D3DXMatrixMultiply(&viewProjection, &camera->View(), &camera->Projection());
    frustum.Build(viewProjection);
}

}  // namespace

void ClientWorld::ClearEnvironmentParticles()
{
    // The draw calls read the emitters' buffers: they go first.
    environmentParticleDrawCalls_.clear();
    environmentParticles_.reset();
}

// Starts from nothing each time, so settings without a particle effect, or a world without a
// scene, end up with no particles.
void ClientWorld::UpdateEnvironmentParticles()
{
    ClearEnvironmentParticles();
    auto* effect = dynamic_cast<Animation::ParticleEffect*>(settings_->ambientParticleEffect.Get());
    if (effect == nullptr || scene_ == nullptr || worldTree_ == nullptr) return;
    BuildCameraFrustum(*scene_, cameraFrustum_);
    environmentParticles_ = Animation::CreateParticleEffectInstance(Resource::Handle<Animation::ParticleEffect>(effect),
                                                                    {}, &cameraFrustum_);
    // The box is a small one at the origin; MoveEnvironmentParticles moves it to the player.
    Animation::CreateParticleDrawCalls(*environmentParticles_, *worldTree_, {-1, -1, -1, 1, 1, 1},
                                       environmentParticleDrawCalls_);
}

void ClientWorld::MoveEnvironmentParticles(float seconds, const Game::GameObject& player)
{
    if (!environmentParticles_) return;
    const auto* positioned = dynamic_cast<const Game::Positioned*>(&player.GetPositioned());
    if (positioned == nullptr) return;
    const Utility::PointF at = positioned->Drawn();
    const float ground = tileMap_ ? tileMap_->GetHeightAt(at.x, at.y) : 0.0f;
    for (const auto& call : environmentParticleDrawCalls_) {
        // The box reaches one unit each way around the player's drawn position, with the ground
        // height negated for z.
        call->box.values = {at.x - 1, at.y - 1, -ground - 1, at.x + 1, at.y + 1, -ground + 1};
        if (call->tree != nullptr) call->Update();
    }
    // The particle instance was created with the address of cameraFrustum_, so the frustum is
    // rebuilt before the emitters update.
    if (scene_ != nullptr) BuildCameraFrustum(*scene_, cameraFrustum_);
    for (const auto& emitter : environmentParticles_->emitters) emitter->Update(seconds);
}

// The base class records the effect for any object; sound and screen react only when it belongs to
// the local player. Fades take 0.8 of the duration, so a 5 second effect has faded out after 4.
// The environment row waits in temporaryEnvironment_ until the effect expires.
void ClientWorld::AddTimedEffect(uint32_t objectId, float duration, int32_t targetX, int32_t targetY, float rotation,
                                 int32_t environmentIndex, bool fade)
{
    World::AddTimedEffect(objectId, duration, targetX, targetY, rotation, environmentIndex, fade);
    if (LocalPlayer() == nullptr || LocalPlayer()->Id() != objectId) return;
    if (environmentIndex != -1) {
        if (const auto table = EnvironmentsTable()) temporaryEnvironment_ = table->RowAt(static_cast<uint32_t>(environmentIndex));
        if (temporaryEnvironment_ && !temporaryEnvironment_->AmbientSound.empty()) FadeOutAmbientSound(0.8f * duration);
    }
    if (fade) Fade(0.8f * duration, false);
}

void ClientWorld::OnTimedEffectExpired(const Game::TimedEffect& effect)
{
    if (LocalPlayer() == nullptr || LocalPlayer()->Id() != effect.objectId) return;
    if (temporaryEnvironment_) {
        const bool corrupted = IsLocalPlayerCorrupted();
        // Music comes first because the next line moves the row away. The row becomes the area's
        // environment and stays so; emptying the temporary one keeps a later effect without an
        // environment from applying it again.
        PlayAreaMusic(temporaryEnvironment_, corrupted);
        ApplyEnvironment(std::move(temporaryEnvironment_), corrupted);
        temporaryEnvironment_ = {};
        ApplyEnvironmentToScene();
    }
    if (effect.fade) Fade(0.8f * effect.duration, true);
}

// The row stays the same, but the corruption flag can select other settings, ambient sound and
// music from it. The settings must be in place before the scene is updated from them.
void ClientWorld::OnCorruptionChanged(bool corrupted)
{
    ApplyEnvironment(areaEnvironment_, corrupted);
    ApplyEnvironmentToScene();
    PlayAreaMusic(areaEnvironment_, corrupted);
}

void ClientWorld::OnEnvironmentChanged(uint32_t index)
{
    // The index already in use is ignored, so a repeated event does not run the environment and
    // music changes again.
    if (index == kNoEnvironment || (areaEnvironment_ && areaEnvironment_.Index() == index)) return;
    const auto table = EnvironmentsTable();
    if (!table) return;
    auto row = table->RowAt(index);
    if (!row) return;
    const bool corrupted = IsLocalPlayerCorrupted();
    ApplyEnvironment(row, corrupted);
    ApplyEnvironmentToScene();
    PlayAreaMusic(row, corrupted);
}

void ClientWorld::OnTextAudioRequested(const std::wstring& speaker, const std::wstring& id,
                                       const std::optional<Game::AudioPoints>& points, uint32_t delayMs, float volume)
{
    // The table is loaded at the first request and kept. If loading fails this line is dropped,
    // and the next request tries again.
    if (!textAudio_) {
        try {
            textAudio_ = Data::GetNPCTextAudioTable(Resource::GetDefaultResourceManager());
        } catch (const std::exception&) {
            return;
        }
    }
    // The choice takes the class SetLocalPlayer stored for the local player.
    const Data::NpcLineChoice choice = Data::ChooseNpcLine(*textAudio_, id, localClass_);
    if (choice.missing) Utility::LogMessage(L"No such NPCTextAudio found: " + id, 586, Utility::LogLevel::Crit);
    if (!choice.line) return;
    const Data::NPCTextAudio_Row* row = &*choice.line;
    // Text and sound are independent, and a row may have just one. The sound goes out as an
    // ordinary audio request, which reaches OnAudioRequested with the same points, delay and
    // volume.
    if (!row->Text.empty()) speechLineEvent.Invoke(speaker, std::wstring(row->Text), 0u);
    if (!row->Audio.empty()) audioRequested.Invoke(std::wstring(row->Audio), points, delayMs, volume);
}

}  // namespace InGame
