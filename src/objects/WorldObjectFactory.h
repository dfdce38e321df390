// The world as the object factory of its tile map: terrain generation creates its
// doodads and tile objects as client-made game objects of the world, asks their types
// for the side they exist on, and clears the world between attempts.
#pragma once

#include "terrain/TileMap.h"

namespace Game {

class World;

class WorldObjectFactory : public Terrain::MapObjectFactory {
public:
    explicit WorldObjectFactory(World& world) : world_(world) {}

    // The side the type's BaseEvents settings give; a type that does not load counts as
    // made on both sides (its creation then fails and is skipped).
    Terrain::ObjectSide SideOf(const std::wstring& typePath) override;
    // A type named without a folder is a miscellaneous object type. An object with an
    // Animated component shows the doodad's file (a ".fmt" mesh through its file-less
    // type; a file that does not load is logged and shows nothing) or the tile entry's
    // animated type. Gives the object's Positioned component, through which the map files it.
    Terrain::TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle& type,
                                      const std::wstring& animated, const Terrain::MapObjectPose& pose,
                                      bool placeExactly) override;
    void ClearObjects() override;

private:
    World& world_;
};

}  // namespace Game
