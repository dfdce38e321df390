// The lit fixture world: a box on a ground quad drawn through the renderer's frame.
#include "LitScene.h"
#include "Scenes.h"

#include "shaders/ShaderFragments.h"
#include "shaders/StaticFragmentSets.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Scenes {

using namespace Platform;
using Renderer::DrawCalls::StaticMeshDrawCall;

namespace {

constexpr Renderer::ShaderParameterId kNormalGlossMap = 6;

// The "fixed" layout: position, normal, tangent, texture coordinates.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float tx, ty, tz, tw;
    float u, v;
};
// The vertices are copied into the buffer as raw bytes, so the struct must hold nothing but its 3
// + 3 + 4 + 2 = 12 floats of 4 bytes.
static_assert(sizeof(MeshVertex) == 48);

// Four corners of a face (in the order a, b, c, d around it) as two triangles, with
// the face's normal; `tiles` repeats the texture across it.
void AddFace(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const D3DXVECTOR3 (&corners)[4],
             const D3DXVECTOR3& normal, float tiles)
{
    // The new corners follow those already in the mesh, so several faces can share one pair of
    // buffers. Indices are 16 bits wide; the box's six faces use 24 vertices.
    const auto first = uint16_t(vertices.size());
    // The tangent is the direction from a to b, along which u grows. It is divided by its length,
    // so a and b must differ.
    const D3DXVECTOR3 edge = corners[1] - corners[0];
    const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
    const float uv[4][2] = {{0, 0}, {tiles, 0}, {tiles, tiles}, {0, tiles}};
    for (int i = 0; i < 4; ++i)
        vertices.push_back({corners[i].x, corners[i].y, corners[i].z, normal.x, normal.y, normal.z, edge.x / length,
                            edge.y / length, edge.z / length, 1, uv[i][0], uv[i][1]});
    // The triangles are a, c, b and a, d, c, against the order the corners are given in. For a
    // second face, first is 4 and the indices are 4, 6, 5, 4, 7, 6.
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) indices.push_back(uint16_t(first + i));
}

}  // namespace

// The pixels must number at least width * height, since the copy reads that many without looking
// at the vector's size. Rows are copied one at a time because the texture's pitch may be wider
// than width * 4 bytes.
ComPtr<IDirect3DTexture9> MakeTexture(Device& device, uint32_t width, uint32_t height,
                                      const std::vector<uint32_t>& pixels)
{
    ComPtr<IDirect3DTexture9> texture;
    Check(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive()), "texture");
    D3DLOCKED_RECT locked;
    Check(texture->LockRect(0, &locked, nullptr, 0), "texture lock");
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch),
                    pixels.data() + size_t(y) * width, width * 4);
    texture->UnlockRect(0);
    return texture;
}

// One static mesh: its buffers, its texture and the draw calls that show it.
struct LitScene::Mesh {
    // Copies the geometry into managed buffers, which Direct3D 9 restores itself after a device
    // reset, then fills the parameters that the draw calls point to. No draw call exists until
    // AddDrawCall is called.
    Mesh(Device& device, const std::vector<MeshVertex>& vertexData, const std::vector<uint16_t>& indexData,
         IDirect3DTexture9* picture, IDirect3DTexture9* normalGloss, const Renderer::BoundingBox& bounds)
    {
        Check(device.CreateVertexBuffer(uint32_t(vertexData.size() * sizeof(MeshVertex)), 0, 0, D3DPOOL_MANAGED,
                                        vertexBuffer.Receive()),
              "vertex buffer");
        void* bytes = nullptr;
        Check(vertexBuffer->Lock(0, 0, &bytes, 0), "vertex lock");
        std::memcpy(bytes, vertexData.data(), vertexData.size() * sizeof(MeshVertex));
        vertexBuffer->Unlock();
        Check(device.CreateIndexBuffer(uint32_t(indexData.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                       indexBuffer.Receive()),
              "index buffer");
        Check(indexBuffer->Lock(0, 0, &bytes, 0), "index lock");
        std::memcpy(bytes, indexData.data(), indexData.size() * 2);
        indexBuffer->Unlock();
        // The vertices are already given in world units, so the mesh needs no transform of its
        // own.
        D3DXMatrixIdentity(&world.value);
        range.indexBuffer = indexBuffer.Get();
        range.indexCount = uint32_t(indexData.size());
        range.primitiveCount = uint32_t(indexData.size() / 3);
        vertices.vertexBuffer = vertexBuffer.Get();
        vertices.vertexCount = uint32_t(vertexData.size());
        texture.texture = picture;
        normals.texture = normalGloss;
        // Normals are numbers, not colours: an sRGB conversion on reading would move the middle
        // value away from "flat".
        normals.sampler.srgb = false;
        box = bounds;
    }
    // The draw calls hold pointers to this mesh's parameters and were linked to its slots and
    // features, so they are dropped while all of those still stand.
    ~Mesh() { drawCalls.clear(); }

    // A draw call over the mesh in the blend mode, with the features (owned by the mesh).
    StaticMeshDrawCall& AddDrawCall(int blendMode, std::vector<std::unique_ptr<Renderer::EffectFeature>> with = {})
    {
        // The call is given the addresses of the mesh's own members, so a mesh must stay where it
        // was made; World keeps each behind a unique_ptr. Calling this again shows the same
        // geometry another time with other features.
        auto call = std::make_unique<StaticMeshDrawCall>(Renderer::GetStaticFragmentSets().fixed);
        call->worldTransform.parameter = &world;
        call->indexBuffer.parameter = &range;
        call->vertexBuffer.parameter = &vertices;
        // What a material would bind: the colour texture and the normal-gloss texture.
        for (auto [id, parameter] : {std::pair{Renderer::DrawCalls::BASIC_TEXTURE_MAP, &texture},
                                     std::pair{kNormalGlossMap, &normals}}) {
            // Each slot is allocated on its own, so its address holds while the vector grows.
            textureSlots.push_back(std::make_unique<Renderer::ParameterSlot>(id));
            textureSlots.back()->parameter = parameter;
            call->LinkSlot(*textureSlots.back());
        }
        for (auto& feature : with) {
            // Moving the unique_ptr afterwards passes on the ownership only; the feature the call
            // was given stays at its address.
            call->AddFragmentSet(*feature);
            features.push_back(std::move(feature));
        }
        call->SetBlendMode(blendMode);
        call->box = box;
        drawCalls.push_back(std::move(call));
        return *drawCalls.back();
    }

    ComPtr<IDirect3DVertexBuffer9> vertexBuffer;
    ComPtr<IDirect3DIndexBuffer9> indexBuffer;
    Renderer::MatrixParameter world;
    Renderer::IndexBufferParameter range;
    Renderer::VertexBufferParameter vertices;
    Renderer::DeviceTextureParameter texture;
    Renderer::DeviceTextureParameter normals;
    Renderer::BoundingBox box;
    // Declared before the draw calls, which go first.
    std::vector<std::unique_ptr<Renderer::ParameterSlot>> textureSlots;
    std::vector<std::unique_ptr<Renderer::EffectFeature>> features;
    std::vector<std::unique_ptr<StaticMeshDrawCall>> drawCalls;
};

// A 1000-unit square world holding the ground and the box.
class LitScene::World : public Renderer::SceneWorld {
public:
    World(Device& device, const LitSceneOptions& options)
    {
        boxTexture = MakeTexture(device, 1, 1, {0xFFE0C8A0u});
        std::vector<uint32_t> checker(64);
        // Column and row are halved into blocks of 4 texels, and an odd sum gives the darker grey.
        // Texel 4 (column 4, row 0) sums to 1 and is dark; texel 36 (column 4, row 4) sums to 2
        // and is light.
        for (uint32_t i = 0; i < 64; ++i) checker[i] = ((i % 8) / 4 + (i / 8) / 4) % 2 ? 0xFF909090u : 0xFFB8B8B8u;
        groundTexture = MakeTexture(device, 8, 8, checker);
        // Flat: the normal's x and y (alpha and green) at the middle, a little gloss (blue).
        flatNormal = MakeTexture(device, 1, 1, {0x80008040u});

        // Up is -z; every face winds clockwise seen from outside.
        const float x0 = kCentreX - kBoxEdge / 2, x1 = kCentreX + kBoxEdge / 2;
        // With the centre at 500 and an edge of 160, the box runs from 420 to 580 in x and y, and
        // from 0 at its foot to -160 at its top.
        const float y0 = kCentreY - kBoxEdge / 2, y1 = kCentreY + kBoxEdge / 2, top = -kBoxEdge;
        std::vector<MeshVertex> v;
        std::vector<uint16_t> i;
        AddFace(v, i, {{x0, y0, top}, {x1, y0, top}, {x1, y1, top}, {x0, y1, top}}, {0, 0, -1}, 1);
        AddFace(v, i, {{x0, y0, 0}, {x1, y0, 0}, {x1, y0, top}, {x0, y0, top}}, {0, -1, 0}, 1);
        AddFace(v, i, {{x1, y1, 0}, {x0, y1, 0}, {x0, y1, top}, {x1, y1, top}}, {0, 1, 0}, 1);
        AddFace(v, i, {{x0, y1, 0}, {x0, y0, 0}, {x0, y0, top}, {x0, y1, top}}, {-1, 0, 0}, 1);
        AddFace(v, i, {{x1, y0, 0}, {x1, y1, 0}, {x1, y1, top}, {x1, y0, top}}, {1, 0, 0}, 1);
        AddFace(v, i, {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}}, {0, 0, 1}, 1);
        // The bounds give the low corner first, and as up is negative the low z is the top: {420,
        // 420, -160, 580, 580, 0}.
        box = std::make_unique<Mesh>(device, v, i, boxTexture.Get(), flatNormal.Get(),
                                     Renderer::BoundingBox{{x0, y0, top, x1, y1, 0}});
        if (!options.box) {
            box.reset();  // the caller puts its own objects on the ground
        } else if (options.outlineColour != 0) {
            // An outlined box is drawn by two calls over the same mesh: one with the outlined
            // feature, then one with the outline feature that carries the colour.
            std::vector<std::unique_ptr<Renderer::EffectFeature>> marked;
            marked.push_back(Renderer::MakeOutlinedFeature());
            box->AddDrawCall(1, std::move(marked));
            auto outline = Renderer::MakeOutlineFeature();
            const uint32_t c = options.outlineColour;
            // The colour is unpacked from 0xAARRGGBB to red, green, blue, alpha: 0xFFFF8000
            // becomes 1, 0.502, 0, 1.
            outline->value.value.value = {float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255,
                                          float(c & 0xFF) / 255, float(c >> 24) / 255};
            std::vector<std::unique_ptr<Renderer::EffectFeature>> drawn;
            drawn.push_back(std::move(outline));
            box->AddDrawCall(2, std::move(drawn));
        } else {
            box->AddDrawCall(1);
        }

        v.clear();
        i.clear();
        const float g0x = kCentreX - kGroundEdge / 2, g1x = kCentreX + kGroundEdge / 2;
        const float g0y = kCentreY - kGroundEdge / 2, g1y = kCentreY + kGroundEdge / 2;
        // The ground runs from 50 to 950, inside the world's 0 to 1000. With 8 repeats one checker
        // texture covers 900 / 8 = 112.5 units.
        AddFace(v, i, {{g0x, g0y, 0}, {g1x, g0y, 0}, {g1x, g1y, 0}, {g0x, g1y, 0}}, {0, 0, -1}, 8);
        // The quad is flat at z 0, so its bounds are given one unit on either side to have some
        // thickness.
        ground = std::make_unique<Mesh>(device, v, i, groundTexture.Get(), flatNormal.Get(),
                                        Renderer::BoundingBox{{g0x, g0y, -1, g1x, g1y, 1}});
        ground->AddDrawCall(1);
    }

    std::pair<float, float> GetMaxExtent() const override { return {1000, 1000}; }
    std::pair<float, float> GetMinExtent() const override { return {0, 0}; }
    float GetCellSize() const override { return 250; }
    void Prepare(Device&) override {}
    void Release() override {}
    // Attaches the draw calls that exist at this moment; one added to a mesh later is not attached
    // by itself. The box may be absent, hence the null test.
    void Activate(Renderer::CullingQuadtree& geometry, Renderer::CullingQuadtree&, Renderer::Scene&) override
    {
        for (Mesh* mesh : {ground.get(), box.get()})
            if (mesh != nullptr)
                for (auto& call : mesh->drawCalls) call->Attach(geometry);
    }
    // Takes out what Activate put in. It walks the same lists, so the meshes and their draw calls
    // must still be there when it runs.
    void Deactivate(Renderer::CullingQuadtree&, Renderer::CullingQuadtree&, Renderer::Scene&) override
    {
        for (Mesh* mesh : {ground.get(), box.get()})
            if (mesh != nullptr)
                for (auto& call : mesh->drawCalls) call->Detach();
    }

    // Declared before the meshes so that the textures are released after the meshes that show
    // them.
    ComPtr<IDirect3DTexture9> boxTexture, groundTexture, flatNormal;
    std::unique_ptr<Mesh> box, ground;
};

LitScene::LitScene(Device& device, const LitSceneOptions& options)
    : options_(options), camera_({-420, -620, -520}),
      lamp_({kCentreX + 170, kCentreY - 150, -50}, {1.0f, 0.55f, 0.2f}, 260, false)
{
    Settings::DisplaySettings settings;
    settings.shadowType = options.shadowType;
    settings.postProcessing = options.postProcessing;
    // The frame comes first, since GetScene reaches the scene through it. The scene is then handed
    // plain pointers to the world, the camera and the sun, which this object owns.
    frame_ = std::make_unique<FrameRenderer>(device, settings, 0xFF203040u);
    const SurfaceDescription back = device.BackBuffer();

    // The sun shines from the low x side, a little from the low y side, and from above.
    sun_ = std::make_unique<Renderer::DirectionalLight>(options.shadowType != Renderer::kNoShadows,
                                                         D3DXVECTOR3{0.85f, 0.8f, 0.7f},
                                                         D3DXVECTOR3{1.0f, 0.25f, 0.7f}, 0, 1, 200);
    world_ = std::make_unique<World>(device, options);
    Renderer::Scene& scene = GetScene();
    camera_.SetViewport(back.width, back.height);
    scene.SetWorld(world_.get());
    scene.SetCamera(&camera_);
    scene.SetDirectionalLight(sun_.get());
    scene.AddDrawable(lamp_);
    // fogFull alone turns the fog on: at 0 a fogStart is ignored. The colour's alpha is not used;
    // 0xFF8090A0 gives 0.502, 0.565, 0.627.
    if (options.fogFull > 0) {
        const uint32_t c = options.fogColour;
        scene.SetFog(float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255, float(c & 0xFF) / 255,
                     options.fogStart, options.fogFull);
    }
    LookAt({kCentreX, kCentreY, -kBoxEdge / 3}, camera_.initialEyeOffset);
}

// First unhooks from the scene everything this object owns, then takes the renderer down while the
// world's buffers and the sun still exist. Left to the members' own order, the world would go
// first and the frame last.
LitScene::~LitScene()
{
    Renderer::Scene& scene = GetScene();
    scene.RemoveDrawable(lamp_);
    scene.SetDirectionalLight(nullptr);
    scene.SetCamera(nullptr);
    scene.SetWorld(nullptr);
    frame_.reset();
    world_.reset();
    sun_.reset();
}

void LitScene::LookAt(const D3DXVECTOR3& target, const D3DXVECTOR3& eyeOffset)
{
    camera_.Update(target, eyeOffset, 0);
}

// An empty queue does not mean success, as a program that failed is no longer pending either. So
// after settling, each description in the library is checked for its lit program and, when the
// scene has shadows, its shadow program. The first one not ready ends the wait with its set's
// name.
void LitScene::WaitForPrograms(std::chrono::seconds limit)
{
    frame_->SettlePrograms(limit);
    for (const auto& [key, description] : Renderer().programLibrary.Descriptions()) {
        for (auto program : {Renderer::ShaderProgramDescription::Lit, Renderer::ShaderProgramDescription::Shadow}) {
            if (program == Renderer::ShaderProgramDescription::Shadow && options_.shadowType == Renderer::kNoShadows)
                continue;
            const auto& handle = description.programs[program];
            if (!handle || !handle->Ready())
                throw std::runtime_error("the shader programs of " + description.set.name + " did not become ready");
        }
    }
}

void LitScene::DrawFrame(float elapsedSeconds)
{
    frame_->DrawFrame(elapsedSeconds);
}

}  // namespace Scenes

