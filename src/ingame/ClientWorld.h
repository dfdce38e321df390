// The client's world of one area: the object world with the area's row, the portal
// destinations the server announced, the client tile map whose object filing keeps
// the active window in step, and the object messages that fill it.
//
// Only what the object model, the instance session and terrain generation need so far:
// the terrain comes from the terrain generation driver (GenerateAreaTerrain); the
// map makes the tiles' sound emitter objects; critters are chosen for the local player's
// character. No environments are applied, no decals are laid and no critters scattered.
#pragma once

#include "app/CallbackList.h"
#include "network/MessageDispatcher.h"
#include "stats/SortedStatList.h"
#include "objects/World.h"
#include "objects/messages/ObjectMessageHandler.h"
#include "objects/pathing/ActiveWindow.h"
#include "terrain/CritterSet.h"
#include "terrain/TileMap.h"

#include <memory>
#include <vector>

namespace InGame {

// The object type of the tiles' sound emitters.
inline constexpr wchar_t SoundEmitterTypePath[] = L"Metadata/MiscellaneousObjects/SoundEmitter";

class ClientTileMap : public Terrain::TileMap {
public:
    ClientTileMap(int32_t widthTiles, int32_t heightTiles, Game::WorldObjectManager& objects);

    void AddObject(Terrain::TileObject& object) override;
    void RemoveObject(Terrain::TileObject& object) override;
    void MoveObject(Terrain::TileObject& object) override;
    // Makes a sound emitter object through the map's object factory, placed exactly at
    // the centre of the point, and keeps the tile's settings for it. The emitter
    // component that would play them is not built yet.
    void AddSoundEmitter(Utility::Point at, const Terrain::TileExtra& extra) override;

    struct SoundEmitterSettings {
        Utility::Point at;
        Terrain::TileExtra settings;
    };
    const std::vector<SoundEmitterSettings>& SoundEmitters() const { return soundEmitters_; }

    // Called whenever the area's focus moves to the player's position.
    void UpdateActiveWindow(int32_t playerX, int32_t playerY) { window_.Update(playerX, playerY); }
    const Game::ActiveWindow& Window() const { return window_; }

private:
    Game::ActiveWindow window_;
    std::vector<SoundEmitterSettings> soundEmitters_;
};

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

class ClientWorld : public Game::World {
public:
    static constexpr uint32_t kNoEnvironment = 0xFFFFFFFF;

    ClientWorld() = default;
    ~ClientWorld() override;

    // Makes the area's tile map (objects already placed stay where they are filed).
    ClientTileMap& CreateTileMap(int32_t widthTiles, int32_t heightTiles);
    ClientTileMap* GetClientTileMap() const { return tileMap_.get(); }

    Data::RowRef<Data::WorldAreas_Row> AreaRow() const override { return areaRow_; }
    void SetAreaRow(Data::RowRef<Data::WorldAreas_Row> row) { areaRow_ = std::move(row); }

    const Game::PortalDestination* FindPortalDestination(uint32_t objectId) const override;
    // Keeps the destination and tells the portal object, when there is one.
    void AddPortalDestination(Game::PortalDestination destination);

    // Makes the area current and generates its terrain, keeping both hashes. The
    // area's stats are kept for the objects that read them.
    void LoadArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed, const Stats::SortedStatList& areaStats);
    const TerrainHashes& AreaHashes() const { return hashes_; }
    uint32_t AreaSeed() const { return seed_; }
    const Stats::SortedStatList& AreaStats() const { return areaStats_; }

    // The object the player controls, and the Environments row to apply
    // (kNoEnvironment: the area's own). The environment is recorded, not applied yet.
    // The player's character value (its Player component's state byte) becomes the
    // critter variant; a value beyond 0-6 counts as none.
    void SetLocalPlayer(Game::GameObject* player, uint32_t environmentIndex);
    Game::GameObject* LocalPlayer() const { return localPlayer_; }
    uint32_t EnvironmentIndex() const { return environmentIndex_; }

    // A timed effect of the area, recorded (not drawn yet).
    struct TimedEffect {
        uint32_t kind;
        float duration;
        std::pair<int32_t, int32_t> position;
        float radius;
        uint32_t index;   // all bits set: none
        uint8_t flag;
    };
    virtual void AddTimedEffect(uint32_t kind, float duration, const std::pair<int32_t, int32_t>& position,
                                float radius, uint32_t index, uint8_t flag);
    const std::vector<TimedEffect>& TimedEffects() const { return timedEffects_; }

    // The object ids of the area's active portals, as the server last listed them.
    void SetPortalList(std::vector<uint32_t> objectIds) { portalIds_ = std::move(objectIds); }
    const std::vector<uint32_t>& PortalList() const { return portalIds_; }

    // Speech of the world's characters: speaker, text, delay in milliseconds.
    Utility::CallbackList<std::wstring, std::wstring, uint32_t> speechLineEvent;
    // The server's choice of environment (an Environments row index).
    Utility::CallbackList<uint32_t> environmentEvent;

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

    Data::RowRef<Data::WorldAreas_Row> areaRow_;
    uint32_t seed_ = 0;
    TerrainHashes hashes_;
    Stats::SortedStatList areaStats_;
    Game::GameObject* localPlayer_ = nullptr;
    uint32_t environmentIndex_ = kNoEnvironment;
    std::vector<TimedEffect> timedEffects_;
    std::vector<uint32_t> portalIds_;
    std::vector<Game::PortalDestination> portalDestinations_;
    std::unique_ptr<ClientTileMap> tileMap_;
    std::unique_ptr<ObjectMessages> objectMessages_;
    Network::MessageDispatcher* handlers_ = nullptr;
};

}  // namespace InGame
