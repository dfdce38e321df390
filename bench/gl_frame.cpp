// One frame of 1,000 textured quads, each with its own blend preset, texture and
// colour constant, over a moving camera offset: recorded only (the headless device)
// against replayed on OpenGL (Mesa's llvmpipe without a display, glFinish at the end
// of each frame). The benchmark's CPU time is the main thread's: the executor, Mesa's
// front end and llvmpipe's vertex stage, without the rasterizer's threads. The goal,
// the executor's own time at most 2 times the recording, is read from a profile of this
// program. The wall time of the GL frame is reported beside it (p50/p95 over the five
// repetitions).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "platform/Device.h"
#include "platform/gfx/ShaderCompiler.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/DrawCall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace Platform;

constexpr int kQuads = 1000;

std::vector<uint8_t> Compile(const char* source, const char* profile)
{
    ID3DXBuffer* code = nullptr;
    if (Failed(D3DXCompileShader(source, uint32_t(std::strlen(source)), nullptr, nullptr, "main", profile, 0, &code,
                                 nullptr, nullptr)))
        throw std::runtime_error("shader");
    ComPtr<ID3DXBuffer> owner(code);
    const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
    return {bytes, bytes + code->GetBufferSize()};
}

struct Frame {
    explicit Frame(Device& d) : device(d)
    {
        const auto vsCode = Compile(R"(
float4 offset;
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VsOut main(float3 pos : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.pos = float4(pos.xy + offset.xy, pos.z, 1.0);
    o.uv = uv;
    return o;
}
)",
                                    "vs_3_0");
        const auto psCode = Compile(R"(
sampler2D picture : register(s0);
float4 tint;
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(picture, uv) * tint; }
)",
                                    "ps_3_0");
        device.CreateVertexShader(vsCode, vs.Receive());
        device.CreatePixelShader(psCode, ps.Receive());
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        device.CreateVertexDeclaration(elements, declaration.Receive());
        std::vector<float> data;
        for (int q = 0; q < kQuads; ++q) {
            const float x = -1.0f + 0.06f * float(q % 32), y = 1.0f - 0.06f * float(q / 32);
            const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners) data.insert(data.end(), {x + 0.05f * c[0], y - 0.05f * c[1], 0.5f, c[0], c[1]});
        }
        device.CreateVertexBuffer(uint32_t(data.size() * 4), 0, 0, D3DPOOL_MANAGED, vertices.Receive());
        void* bytes = nullptr;
        vertices->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, data.data(), data.size() * 4);
        vertices->Unlock();
        for (int t = 0; t < 8; ++t) {
            ComPtr<IDirect3DTexture9> texture;
            device.CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive());
            for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
                D3DLOCKED_RECT locked;
                texture->LockRect(level, &locked, nullptr, 0);
                std::memset(locked.pBits, 0x40 + 0x20 * t, texture->Level(level).Bytes().size());
                texture->UnlockRect(level);
            }
            textures.push_back(texture);
        }
    }

    void Draw(int frame)
    {
        device.BeginScene();
        device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
        device.SetVertexShader(vs.Get());
        device.SetPixelShader(ps.Get());
        device.SetVertexDeclaration(declaration.Get());
        device.SetStreamSource(0, vertices.Get(), 0, 20);
        // The camera path: a slow circle.
        const float offset[4] = {0.05f * std::cos(float(frame) * 0.1f), 0.05f * std::sin(float(frame) * 0.1f), 0, 0};
        device.SetVertexShaderConstantF(0, offset, 1);
        for (int q = 0; q < kQuads; ++q) {
            Renderer::ApplyBlendPreset(device, 1 + q % 9);
            device.SetTexture(0, textures[size_t(q) % textures.size()].Get());
            const float tint[4] = {float(q % 7) / 7.0f, float(q % 5) / 5.0f, float(q % 3) / 3.0f, 0.8f};
            device.SetPixelShaderConstantF(0, tint, 1);
            device.DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(q) * 6, 2);
        }
        device.EndScene();
        device.Present();
    }

    Device& device;
    ComPtr<IDirect3DVertexShader9> vs;
    ComPtr<IDirect3DPixelShader9> ps;
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ComPtr<IDirect3DVertexBuffer9> vertices;
    std::vector<ComPtr<IDirect3DTexture9>> textures;
};

void Run(benchmark::State& state, bool gl)
{
    if (!Gl::UseBackend(gl ? Gl::Backend::Offscreen : Gl::Backend::Headless).empty()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    auto device = std::make_unique<Device>();
    device->Reset({640, 480, D3DFMT_A8R8G8B8, 0});
    auto frame = std::make_unique<Frame>(*device);
    int n = 0;
    frame->Draw(n++);  // the objects are made on the first frame
    Gl::Finish();
    for (auto _ : state) {
        frame->Draw(n++);
        if (gl) Gl::Finish();
    }
    frame.reset();
    device.reset();
    Gl::UseBackend(Gl::Backend::Headless);
}

double P95(const std::vector<double>& times)
{
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[size_t(0.95 * double(sorted.size() - 1))];
}

void BM_RecordFrame(benchmark::State& state) { Run(state, false); }
void BM_GlFrame(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("p95", P95);
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("p95", P95);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // The main thread's time holds Mesa's front end and llvmpipe's vertex stage as well
    // as the executor: the ratio is reported, the goal (the executor alone) is measured
    // with a profiler (perf report --dso bench_gl_frame).
    Bench::CompareRuns(reporter, "BM_GlFrame/repeats:5/real_time", "BM_RecordFrame/repeats:5",
                       "GL frame (executor and driver front end), main thread's CPU time", 2.0);
    return 0;
}
