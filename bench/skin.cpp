// Skinning 100,000 format-4 vertices (four bones each, three stored weights) on the
// processor against one matrix times vector per vertex over the same positions: the
// skinning may take at most 5 times as long. Prints the ratio; exit 1 when it misses
// the goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatio.h"
#include "animation/Skinning.h"
#include "platform/Bytes.h"

namespace {

using namespace Platform;

// Builds one mesh in two forms, packed vertex bytes for the skinning and bare positions for the
// baseline, with a palette of 50 bone matrices that both use. The mesh is made once on first use
// and then only read, so its making stays out of the timed loops. main runs both benchmarks before
// it compares their times.
constexpr uint32_t Vertices = 100000;
constexpr uint8_t Format = 4;

struct Mesh4 {
    std::vector<uint8_t> bytes;
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXMATRIX> palette;
    Mesh4()
    {
        for (int b = 0; b < 50; ++b) {
            D3DXMATRIX m;
            D3DXMatrixRotationY(&m, 0.1f * static_cast<float>(b));
            // Row 3 holds the translation in D3DX's row-vector layout, so bone 10 turns by 1
            // radian and moves 10 along x.
            m.m[3][0] = static_cast<float>(b);
            palette.push_back(m);
        }
        ByteWriter w;
        for (uint32_t v = 0; v < Vertices; ++v) {
            const D3DXVECTOR3 p{std::sin(float(v)), std::cos(float(v)), 0.001f * float(v)};
            positions.push_back(p);
            w.F32(p.x), w.F32(p.y), w.F32(p.z);
            w.Zeros(36);
            // Four different bones 7 apart, wrapped to the palette: vertex 48 gets 48, 5, 12 and
            // 19.
            for (uint32_t i = 0; i < 4; ++i) w.U8(static_cast<uint8_t>((v + i * 7) % 50));
            // These sum to 0.9, leaving 0.1 of a full weight unstored. Each vertex takes 12 + 36 +
            // 4 + 12 = 64 bytes.
            w.F32(0.4f), w.F32(0.3f), w.F32(0.2f);
        }
        bytes = w.Take();
    }
};

const Mesh4& TheMesh()
{
    static const Mesh4 mesh;
    return mesh;
}

void SkinVertices(benchmark::State& state)
{
    const Mesh4& mesh = TheMesh();
    for (auto _ : state) {
        auto positions = Animation::SkinPositions(mesh.bytes, Format, mesh.palette);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(SkinVertices);

void TransformVertices(benchmark::State& state)
{
    const Mesh4& mesh = TheMesh();
    for (auto _ : state) {
        // Allocated inside the timed loop, so the baseline pays for fresh output storage on each
        // pass.
        std::vector<D3DXVECTOR3> out(mesh.positions.size());
        for (size_t v = 0; v < out.size(); ++v)
            D3DXVec3TransformCoord(&out[v], &mesh.positions[v], &mesh.palette[v % mesh.palette.size()]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(TransformVertices);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool met = Bench::CompareRuns(reporter, "SkinVertices", "TransformVertices",
                                        "Skinning 100,000 format-4 vertices", 5);
    return met ? 0 : 1;
}
