// The client's world of one area: the object world with the area's row, the client
// tile map whose object filing keeps the active window in step, the object messages
// that fill it, the area's environment (settings, lights, fog, irradiance, water and
// the scene's effect features) and the geometry it gives the scene while active.
//
// The terrain comes from the terrain generation driver (GenerateAreaTerrain). The
// environment's ambient loop, the area music and the dialogue and script sounds play
// through the audio device (a closed device plays nothing); its particle effect runs on
// the camera. Awake objects' Render components are in the scene while it is active.
#pragma once

#include "app/CallbackList.h"
#include "audio/StreamedSound.h"
#include "data/AudioRules.h"
#include "data/NpcTables.h"
#include "network/MessageDispatcher.h"
#include "renderer/EnvironmentSettings.h"
#include "renderer/Frustum.h"
#include "renderer/Light.h"
#include "renderer/Scene.h"
#include "stats/SortedStatList.h"
#include "objects/World.h"
#include "objects/messages/ObjectMessageHandler.h"
#include "objects/pathing/ActiveWindow.h"
#include "terrain/CritterSet.h"
#include "ingame/CameraFollow.h"
#include "ingame/ClientTileMap.h"
#include "ingame/Decoration.h"
#include "terrain/TileMap.h"

#include <functional>
#include <memory>

namespace Animation {
class ParticleEffectInstance;
}
#include <optional>
#include <vector>

namespace InGame {

// The player light's colour factor and cone factor for a smoothed life percent.
struct PlayerLightFactors {
    float colour;
    float radius;
};
PlayerLightFactors PlayerLightFactorsFor(float smoothedLife);
// Where the object's "root" bone stands in its current pose, relative to the object
// (render units); zero without a shown skeleton or such a bone.
Platform::D3DXVECTOR3 RootBoneOffset(const Game::GameObject& object);

// The character value that critters are chosen for: 7 (none) at program start, then
// the value of the local player that the client world last named. An area loads before
// its local player is named, so it takes the previous area's player.
uint32_t CritterVariant();
// One critter of the set for the ground type, for the current critter variant.
const Terrain::CritterChoice& ChooseAreaCritter(const Terrain::CritterSet& set,
                                                const Terrain::GroundTypeHandle& ground);

// The hashes of a generated area's tiles and doodads, which the instance server checks.
struct TerrainHashes {
    uint32_t tile = 0;
    uint32_t doodad = 0;
};

// The terrain generation driver as the world calls it: builds the area's terrain for
// the row and seed into the world (its tile map) and returns the two hashes. Every
// client world uses GenerateAreaTerrain unless it is replaced here, so the program and
// the tools that load areas generate alike; tests of the session put their own in its
// place (or none: LoadArea then generates no terrain and both hashes are 0) and restore
// what they found.
using TerrainGenerator = TerrainHashes (*)(class ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>& area,
                                           uint32_t seed);
void SetTerrainGenerator(TerrainGenerator generator);
TerrainGenerator GetTerrainGenerator();

class ClientWorld : public Game::World, public Renderer::SceneWorld, private Audio::StreamedSoundListener {
public:
    static constexpr uint32_t kNoEnvironment = 0xFFFFFFFF;

    ClientWorld();
    ~ClientWorld() override;

    // The scene's view of the world: the map's extent in render units, its cells of
    // 250, and its drawing while the scene has it active.
    std::pair<float, float> GetMaxExtent() const override;
    std::pair<float, float> GetMinExtent() const override { return {0.0f, 0.0f}; }
    float GetCellSize() const override { return 250.0f; }
    void Prepare(Platform::Device&) override {}
    void Release() override {}
    void Activate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree& lights,
                  Renderer::Scene& scene) override;
    void Deactivate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree& lights,
                    Renderer::Scene& scene) override;
    Renderer::Scene* AttachedScene() const { return scene_; }
    // The device the tile map's decals and ground doodads are made on while attached.
    void SetDevice(Platform::Device* device) { device_ = device; }

    // Screen fades: seconds, towards visible (false: towards black). The in-game state
    // hands the renderer's; none fades nothing.
    void SetFader(std::function<void(float, bool)> fader) { fader_ = std::move(fader); }

    // The area's environment: the row at the index when it names one (kNoEnvironment:
    // none), else the one named after the area Id without its "x_" prefix, else row 0.
    void ChooseAreaEnvironment(uint32_t index);
    // Makes the row the area's environment and reads its settings (the corrupted
    // variants when asked); a missing settings file is reported and leaves defaults.
    void ApplyEnvironment(Data::RowRef<Data::Environments_Row> row, bool corrupted);
    // Puts settings in force as read from `path` (the scene's effect features follow);
    // null changes nothing.
    void SetEnvironment(std::unique_ptr<Renderer::EnvironmentSettings> settings, std::wstring path);
    // Puts the settings into the attached scene: post-processing, sun, player light,
    // irradiance, fog, ground scale and water.
    void ApplyEnvironmentToScene();
    const Data::RowRef<Data::Environments_Row>& AreaEnvironment() const { return areaEnvironment_; }
    // The music of an environment (its corrupt list when corrupted) on the music player.
    void PlayAreaMusic(const Data::RowRef<Data::Environments_Row>& row, bool corrupted) const;
    void SetAreaEnvironment(Data::RowRef<Data::Environments_Row> row) { areaEnvironment_ = std::move(row); }
    const Renderer::EnvironmentSettings& Environment() const { return *settings_; }
    const std::wstring& EnvironmentSettingsPath() const { return settingsPath_; }
    // The ambient loop the environment asks for, and the loop playing it (none while
    // the file cannot be opened).
    const std::wstring& AmbientSoundPath() const { return ambientPath_; }
    Audio::StreamedSound* AmbientSound() const { return ambientSound_.get(); }
    // Quest flag 89 set and 86 clear in the local player's current flags.
    bool IsLocalPlayerCorrupted() const;

    Renderer::DirectionalLight* Sun() const { return sun_.get(); }
    Renderer::SpotLight* PlayerLight() const { return playerLight_.get(); }
    // Every frame with the followed player: the player light follows its drawn
    // position lifted by its root bone, and its life (`lifePercent`: current x 100 /
    // maximum); the environment's ambient effects appear around it.
    void UpdatePlayerSurroundings(float seconds, Game::GameObject& player, float lifePercent);
    float SmoothedLife() const { return smoothedLife_; }
    float SpawnCountdown() const { return spawnCountdown_; }
    double Clock() const { return clock_; }
    // The environment's ambient particle effect on the camera (null without one or out of
    // a scene), and its draw calls, whose boxes follow the player.
    const Animation::ParticleEffectInstance* EnvironmentParticles() const { return environmentParticles_.get(); }
    const std::vector<std::unique_ptr<Renderer::DrawCall>>& EnvironmentParticleDrawCalls() const
    {
        return environmentParticleDrawCalls_;
    }

    // The dialogue and script sounds still playing, oldest first; each goes when it ends.
    const std::vector<std::unique_ptr<Audio::StreamedSound>>& OneShotSounds() const { return oneShots_; }
    // The NPCTextAudio table the lines are looked up in (default: the default manager's).
    void SetTextAudioTable(Data::TableHandle<Data::NPCTextAudio_Row> table) { textAudio_ = std::move(table); }

    // Makes the area's tile map (objects already placed stay where they are filed).
    ClientTileMap& CreateTileMap(int32_t widthTiles, int32_t heightTiles);
    ClientTileMap* GetClientTileMap() const { return tileMap_.get(); }

    Data::RowRef<Data::WorldAreas_Row> AreaRow() const override { return areaRow_; }
    void SetAreaRow(Data::RowRef<Data::WorldAreas_Row> row) { areaRow_ = std::move(row); }

    // Makes the area current and generates its terrain, keeping both hashes. The
    // area's stats are kept for the objects that read them.
    void LoadArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed, const Stats::SortedStatList& areaStats);
    const TerrainHashes& AreaHashes() const { return hashes_; }
    // What the decoration of the last area placed.
    void SetDecoration(DecorationCounts counts) { decoration_ = counts; }
    const DecorationCounts& Decoration() const { return decoration_; }
    uint32_t AreaSeed() const { return seed_; }
    const Stats::SortedStatList& AreaStats() const { return areaStats_; }

    // The object the player controls, and the Environments row to apply
    // (kNoEnvironment: the area's own). The environment is recorded, not applied yet.
    // The player's character value (its Player component's state byte) becomes the
    // critter variant; a value beyond 0-6 counts as none.
    void SetLocalPlayer(Game::GameObject* player, uint32_t environmentIndex);
    uint32_t EnvironmentIndex() const { return environmentIndex_; }
    // Also takes the temporary environment of an effect on the local player (applied
    // when it expires) and fades the screen out over 0.8 x duration when asked.
    void AddTimedEffect(uint32_t objectId, float duration, int32_t targetX, int32_t targetY, float rotation,
                        int32_t environmentIndex, bool fade) override;

    // The object messages of this world, entered in the session's handler list until
    // the world goes.
    void ListenForObjectMessages(Network::MessageDispatcher& handlers, Game::GameObjectRegisterHandle reg);
    // Takes the object messages out of `handlers` (their session is going).
    void StopListeningForObjectMessages(Network::MessageDispatcher& handlers);

private:
    // The object messages act as they are read, so this handler builds no message
    // objects and has nothing to pass on (its target hears only the closed notice).
    class ObjectMessages : private Network::MessageCallback, public Network::MessageHandler {
    public:
        ObjectMessages(Game::World& world, Game::GameObjectRegisterHandle reg)
            : Network::MessageHandler(static_cast<Network::MessageCallback&>(*this)), handler_(world, std::move(reg))
        {
        }
        bool Handle(uint8_t id, Network::SocketStream& stream) override
        {
            return id != 0 && handler_.HandleMessage(id, stream);
        }
        std::unique_ptr<Network::Message> Create(uint8_t, Network::SocketStream&) override { return nullptr; }

    private:
        void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message>) override {}
        Game::ObjectMessageHandler handler_;
    };

    void UpdateAfterObjects(float seconds) override;
    void OnTimedEffectExpired(const Game::TimedEffect& effect);
    void OnCorruptionChanged(bool corrupted);
    void OnEnvironmentChanged(uint32_t index);
    void OnAudioRequested(const std::wstring& path, const std::optional<Game::AudioPoints>& points, uint32_t delayMs,
                          float volume);
    void OnTextAudioRequested(const std::wstring& speaker, const std::wstring& id,
                              const std::optional<Game::AudioPoints>& points, uint32_t delayMs, float volume);
    void UpdateDirectionalLight();
    void UpdatePlayerLight();
    void ApplyWaterSettings();
    // Sounds (ClientWorldSounds.cpp).
    void PlayAmbientSound(const std::wstring& path);
    void FadeOutAmbientSound(float seconds);
    void OnStreamFinished(Audio::StreamedSound& stream) override;
    void OnStreamStarted(Audio::StreamedSound&) override {}
    // The smoothed life, and the player light's colour, cone and place.
    void FollowWithPlayerLight(float seconds, const Game::GameObject& player, float lifePercent);
    // Ambient effects of the environment's spawner list around the player
    // (ClientWorldEffects.cpp).
    void SpawnAmbientEffects(float seconds, const Game::GameObject& player);
    // The environment particles start anew on the camera when a scene is attached and the
    // settings name an effect; the draw calls' boxes and the emitters follow the player.
    void UpdateEnvironmentParticles();
    void MoveEnvironmentParticles(float seconds, const Game::GameObject& player);
    void ClearEnvironmentParticles();
    // Awake objects' Render components are in the attached scene (ClientWorldObjects.cpp).
    class ObjectScene : public Game::WorldObjectListener {
    public:
        explicit ObjectScene(ClientWorld& world);
        ~ObjectScene() override;
        void OnObjectAdded(Game::GameObject&) override {}
        void OnObjectRemoved(Game::GameObject&) override {}
        void OnObjectWake(Game::GameObject& object) override;
        void OnObjectSleep(Game::GameObject& object) override;

    private:
        ClientWorld& world_;
    };
    // Every awake object not flagged for removal, into or out of the scene.
    void WakeObjectsInScene();
    void SleepObjectsInScene();
    void Fade(float seconds, bool towardsVisible) const
    {
        if (fader_) fader_(seconds, towardsVisible);
    }

    Data::RowRef<Data::WorldAreas_Row> areaRow_;
    uint32_t seed_ = 0;
    TerrainHashes hashes_;
    DecorationCounts decoration_;
    Stats::SortedStatList areaStats_;
    uint32_t environmentIndex_ = kNoEnvironment;
    Data::RowRef<Data::Environments_Row> areaEnvironment_;
    Data::RowRef<Data::Environments_Row> temporaryEnvironment_;
    std::unique_ptr<Renderer::EnvironmentSettings> settings_;
    std::wstring settingsPath_;
    std::wstring ambientPath_;
    Renderer::Scene* scene_ = nullptr;
    Renderer::CullingQuadtree* worldTree_ = nullptr;
    Platform::Device* device_ = nullptr;
    std::unique_ptr<Renderer::DirectionalLight> sun_;
    std::unique_ptr<Renderer::SpotLight> playerLight_;
    // The camera's view, rebuilt every frame, whose corners the camera-bound emitters read.
    Renderer::Frustum cameraFrustum_;
    std::unique_ptr<Animation::ParticleEffectInstance> environmentParticles_;
    std::vector<std::unique_ptr<Renderer::DrawCall>> environmentParticleDrawCalls_;
    float smoothedLife_ = 100.0f;
    const Game::GameObject* smoothedFor_ = nullptr;
    double clock_ = 0.0;
    float spawnCountdown_ = 0.0f;
    std::function<void(float, bool)> fader_;
    Data::TableHandle<Data::NPCTextAudio_Row> textAudio_;
    // The local player's class number, which picks the class lines of NPC speech; -1
    // before a player is named.
    int32_t localClass_ = -1;
    std::unique_ptr<ClientTileMap> tileMap_;
    std::unique_ptr<Audio::StreamedSound> ambientSound_;
    std::vector<std::unique_ptr<Audio::StreamedSound>> oneShots_;
    std::unique_ptr<ObjectMessages> objectMessages_;
    Network::MessageDispatcher* handlers_ = nullptr;
    ObjectScene objectScene_{*this};
};

}  // namespace InGame
