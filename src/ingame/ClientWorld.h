// The client's world of one area: the object world with the area's row, the portal
// destinations the server announced, the client tile map whose object filing keeps
// the active window in step, and the object messages that fill it.
//
// Only what the object model needs so far: no terrain generation, environments,
// decorations or sound emitters.
#pragma once

#include "network/MessageDispatcher.h"
#include "objects/World.h"
#include "objects/messages/ObjectMessageHandler.h"
#include "objects/pathing/ActiveWindow.h"
#include "terrain/TileMap.h"

#include <memory>
#include <vector>

namespace InGame {

class ClientTileMap : public Terrain::TileMap {
public:
    ClientTileMap(int32_t widthTiles, int32_t heightTiles, Game::WorldObjectManager& objects);

    void AddObject(Terrain::TileObject& object) override;
    void RemoveObject(Terrain::TileObject& object) override;
    void MoveObject(Terrain::TileObject& object) override;

    // Called whenever the area's focus moves to the player's position.
    void UpdateActiveWindow(int32_t playerX, int32_t playerY) { window_.Update(playerX, playerY); }
    const Game::ActiveWindow& Window() const { return window_; }

private:
    Game::ActiveWindow window_;
};

class ClientWorld : public Game::World {
public:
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

    // The object messages of this world, entered in the session's handler list until
    // the world goes.
    void ListenForObjectMessages(Network::MessageDispatcher& handlers, Game::GameObjectRegisterHandle reg);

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

    Data::RowRef<Data::WorldAreas_Row> areaRow_;
    std::vector<Game::PortalDestination> portalDestinations_;
    std::unique_ptr<ClientTileMap> tileMap_;
    std::unique_ptr<ObjectMessages> objectMessages_;
    Network::MessageDispatcher* handlers_ = nullptr;
};

}  // namespace InGame
