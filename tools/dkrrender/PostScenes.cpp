// The post-processing fixture scenes: flat quads drawn into the pass's scene (and
// shimmer) texture, then the bright pass, the bloom blur and the composition.
#include "PostScenes.h"
#include "Scenes.h"

#include "platform/gfx/ShaderCompiler.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/PostProcessingPass.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace Scenes {

using namespace Platform;

namespace {

// Pre-transformed, with a colour.
struct ColourVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

constexpr const char* kColourShader = R"(
float4 main(float4 colour : COLOR0) : COLOR0 { return colour; }
)";

class Painter {
public:
    explicit Painter(Device& device) : device_(device)
    {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT result = D3DXCompileShader(kColourShader, uint32_t(std::strlen(kColourShader)), nullptr, nullptr,
                                                 "main", "ps_3_0", 0, &code, &errors, nullptr);
        ComPtr<ID3DXBuffer> codeOwner(code), errorOwner(errors);
        Check(result, "colour shader");
        const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        Check(device.CreatePixelShader(std::vector<uint8_t>(bytes, bytes + code->GetBufferSize()), shader_.Receive()),
              "pixel shader");
    }

    // A rectangle in pixels of the back buffer.
    void Rect(float left, float top, float right, float bottom, uint32_t colour)
    {
        const ColourVertex v[4] = {{left, top, 0.5f, 1, colour},
                                   {right, top, 0.5f, 1, colour},
                                   {left, bottom, 0.5f, 1, colour},
                                   {right, bottom, 0.5f, 1, colour}};
        device_.SetVertexShader(nullptr);
        device_.SetPixelShader(shader_.Get());
        Check(device_.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), "vertex format");
        Check(device_.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), "draw");
    }

private:
    Device& device_;
    ComPtr<IDirect3DPixelShader9> shader_;
};

// On a dark blue ground: a white square, an orange bar and a mid-grey square. Only the
// parts above the bright-pass threshold glow.
void DrawLayers(Painter& paint, float w, float h)
{
    paint.Rect(0.12f * w, 0.2f * h, 0.3f * w, 0.44f * h, 0xFFFFFFFFu);
    paint.Rect(0.45f * w, 0.3f * h, 0.9f * w, 0.36f * h, 0xFFFFA020u);
    paint.Rect(0.12f * w, 0.6f * h, 0.3f * w, 0.84f * h, 0xFF606060u);
    // Thin stripes that the shimmer bends.
    for (int i = 0; i < 8; ++i) {
        const float x = (0.45f + 0.055f * float(i)) * w;
        paint.Rect(x, 0.55f * h, x + 0.02f * w, 0.9f * h, 0xFFC0C0C0u);
    }
}

}  // namespace

bool IsPostScene(const std::string& name) { return name == "bloom" || name == "shimmer"; }

void DrawPostScene(Device& device, const std::string& name, int frames)
{
    Settings::DisplaySettings settings;   // no multisampling: the layers go to the textures
    Renderer::PostProcessingPass pass;
    pass.SetDisplaySettings(&settings);
    pass.clearColour = 0xFF101830u;
    if (Failed(pass.LoadEffect(device)))
        throw std::runtime_error("scene " + name + " needs Shaders/PostProcessing.fx and Shaders/GaussianBlur.fx");
    Check(pass.OnDeviceReset(device, device.BackBuffer()), "post-processing targets");
    Painter paint(device);
    const float w = float(device.BackBuffer().width), h = float(device.BackBuffer().height);
    for (int frame = 0; frame < frames; ++frame) {
        Check(device.BeginScene(), "BeginScene");
        device.SetRenderState(D3DRS_ZENABLE, 0);
        device.SetRenderState(D3DRS_CULLMODE, 1);   // none
        Check(pass.BeginScene(device), "scene texture");
        DrawLayers(paint, w, h);
        Check(pass.EndScene(device), "scene texture end");
        if (name == "shimmer") {
            // Red above one half pushes the picture sideways; alpha sets the strength.
            Check(pass.BeginShimmer(device), "shimmer texture");
            paint.Rect(0.4f * w, 0.72f * h, 0.95f * w, 0.95f * h, 0xFFFF8080u);
            Check(pass.EndShimmer(device), "shimmer texture end");
        }
        Check(pass.Run(device), "post-processing");
        Check(device.EndScene(), "EndScene");
        Check(device.Present(), "Present");
    }
    pass.OnDeviceLost();
    if (device.Executor() && !Gl::LastShaderError(*device.Executor()).empty())
        throw std::runtime_error(Gl::LastShaderError(*device.Executor()));
}

}  // namespace Scenes
