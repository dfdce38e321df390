// Feeds arbitrary UTF-16LE text to the .arl reader, with a folder of room content for
// the files it names: it must load or fail with its own error, never crash, hang or
// read out of bounds.
#include "terrain/RoomList.h"

#include "TerrainRooms.h"
#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::MakeRoomFolder();
    TerrainFuzz::Run(data, size, [](std::wistream& in) { Terrain::RoomList::Read(in, L"Metadata/Fuzz/l.arl"); });
    return 0;
}
