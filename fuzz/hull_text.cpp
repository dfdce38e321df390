// Feeds arbitrary UTF-16LE text to a hull's triangle keys (the first byte picks
// "walk_tri" or "proj_tri" and how the hull stands), writes the hull back as text and
// stamps it into a small map; the only outcome besides triangles is the hull's own
// error.
#include "Resource/Exception.h"
#include "objects/types/ObjectType.h"
#include "objects/components/Hull.h"
#include "platform/Text.h"
#include "terrain/TileMap.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const std::wstring text = Platform::WideFromUtf16Le(std::span(data + 1, size - 1));
    Game::ObjectType owner(L"Metadata/Fuzz");
    Game::HullType hull(owner);
    // Each line is one value, as a type file's keys give them.
    std::wistringstream lines(text);
    std::wstring line;
    while (std::getline(lines, line)) {
        try {
            hull.SetString((choice & 1) ? "proj_tri" : "walk_tri", line);
        } catch (const Resource::Exception&) {
        }
    }
    std::wostringstream out;
    hull.WriteSettings(out, "Hull");
    Terrain::TileMap map(2, 2);
    Terrain::HullStamp stamp;
    stamp.walk = &hull.WalkTriangles();
    stamp.projectile = &hull.ProjectileTriangles();
    stamp.position = {int32_t(choice % 50) - 2, int32_t(choice / 5)};
    stamp.angle = float(choice) * 0.1f;
    stamp.scale = (choice & 2) ? 2.5f : 1.0f;
    stamp.mirrored = (choice & 4) != 0;
    map.StampObjectHull(stamp);
    return 0;
}
