// Generates a dungeon from arbitrary graph text over the sample content: every input
// must end in a finished map or in an error of the terrain reader or of generation,
// never in a crash, a hang or a failure of another kind.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Resource/ResourceManager.h"
#include "TerrainText.h"
#include "app/Random.h"
#include "terrain/Generation.h"
#include "terrain/Topology.h"
#include "terrain/generation/Layouts.h"

namespace {

// Graphs larger than this are refused by the generation itself; the limit keeps each run short.
constexpr uint64_t MaxFuzzCells = 64;

const std::filesystem::path& GraphFile()
{
    static const std::filesystem::path file = [] {
        std::filesystem::current_path(DKR_CONTENT_DIR);
        const auto folder = std::filesystem::temp_directory_path() / "dkr_fuzz_dungeon_generation";
        std::filesystem::create_directories(folder);
        return folder / "fuzz.dgr";
    }();
    return file;
}

void Generate(std::wistream& in, const std::wstring& path)
{
    {
        Terrain::DungeonGraph graph;
        graph.Load(in, path);
        if (uint64_t(graph.width) * graph.height > MaxFuzzCells) return;
    }
    Terrain::TileMap map;
    Terrain::GenerationParameters parameters;
    Terrain::GenerationContext context(map, parameters);
    context.layouts = &Terrain::Generation::DefaultLayouts();
    Utility::SetRandomState(1);
    Terrain::Generation::GenerateFromDungeonGraph(path, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& file = GraphFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::wstring path = file.wstring();
    TerrainFuzz::Run(data, size, [&](std::wistream& in) { Generate(in, path); });
    return 0;
}
