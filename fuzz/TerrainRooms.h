// A folder of room content for the room fuzz targets: the default exit edge, a ground
// and an edge type that room dictionaries name, and two rooms that lists and sets can
// refer to ("a.arm", 2 x 1 with exits, and "b.arm", a plain filler). Made once per
// process in its own folder, made the current folder, where content paths outside a pack are found.
#pragma once

#include <filesystem>

#include "OwnFolder.h"
#include "TextFiles.h"

namespace TerrainFuzz {

inline void MakeRoomFolder()
{
    static const bool made = [] {
        const auto& folder = Fuzzing::OwnFolder();
        WriteText(folder / "Metadata" / "floor.gt", L"Floor 0 0");
        WriteText(folder / "Metadata" / "Terrain" / "Dungeon" / "rooms.et",
                  L"Rooms Metadata/floor.gt Metadata/floor.gt 0 1 0");
        WriteText(folder / "Metadata" / "hall.et", L"Hall Metadata/floor.gt Metadata/floor.gt 1 1 0");
        WriteText(folder / "a.arm", L"version 22 3 \"Metadata/Terrain/Dungeon/rooms.et\" \"Metadata/floor.gt\" "
                                    L"\"Metadata/hall.et\" 10 10 1 2 1 \"hall\" 0 1 s 3 0 1 1 0 0 0 0 1 0 0 0 "
                                    L"0 0 0 0 0 0 0 0 2 0 0 0 \"default\" 0 s 0 0 0");
        WriteText(folder / "b.arm", L"version 22 1 \"Metadata/floor.gt\" 10 10 1 1 1 \"\" 0 1 "
                                    L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 "
                                    L"0 0 0 0 0 0 0 0 0 0 s 0 0 0");
        std::filesystem::current_path(folder);
        return true;
    }();
    (void)made;
}

}  // namespace TerrainFuzz
