// Feeds arbitrary UTF-16LE text to the .arm reader, with a folder of room content for
// the files it names: it must load or fail with its own error, never crash, hang or
// read out of bounds.
#include "terrain/Room.h"

#include "TerrainRooms.h"
#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::MakeRoomFolder();
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::Room::Read(in, L"Metadata/Fuzz/r.arm"); });
    return 0;
}
