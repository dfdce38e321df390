// Shared by the generation fuzz targets: the input written to a graph file of its own
// (the driver loads graphs by path), read from there with the sample content as the
// current folder, and a generation over a fresh map and context from seed 1. Inputs
// whose graph is larger than the bounds return early: larger graphs are no harder,
// only slower.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "OwnFolder.h"
#include "TerrainText.h"
#include "app/Random.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

namespace GraphFuzz {

struct Bounds {
    uint64_t cells;
    size_t nodes;
};

// Graph: the graph class read to check the bounds; Generate(path, context) lays it out.
template <class Graph, class Generate>
void Run(const uint8_t* data, size_t size, const char* fileName, Bounds bounds, Generate&& generate)
{
    static const std::filesystem::path file = [fileName] {
        std::filesystem::current_path(DKR_CONTENT_DIR);
        return Fuzzing::OwnFolder() / fileName;
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::wstring path = file.wstring();
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        {
            Graph graph;
            graph.Load(in, path);
            if (uint64_t(graph.width) * graph.height > bounds.cells || graph.nodes.size() > bounds.nodes) return;
        }
        Terrain::TileMap map;
        Terrain::GenerationParameters parameters;
        Terrain::GenerationContext context(map, parameters);
        context.layouts = &Terrain::Generation::DefaultLayouts();
        Utility::SetRandomState(1);
        generate(path, context);
    });
}

}  // namespace GraphFuzz
