// A ribbon behind a moving bone group: every tenth of a second the group's world points
// become a new row of a short ring of rows, drawn as a strip of quads whose texture
// fades with the rows' age; once recording stops the ribbon stays for its linger time.
#pragma once

#include "animation/ClientComponentTypes.h"
#include "renderer/DrawCalls.h"
#include "renderer/Scene.h"

#include <memory>
#include <vector>

namespace Animation {

class BoneGroupTrailType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::BoneGroupTrail;

    explicit BoneGroupTrailType(Game::ObjectType& owner) : owner_(&owner) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;
    // Nothing: the trail has no settings.
    void WriteSettings(std::wostream&, std::string_view) const override {}

    int32_t BoneGroupsIndex() const { return boneGroupsIndex_; }
    int32_t RenderIndex() const { return renderIndex_; }

private:
    Game::ObjectType* owner_;
    int32_t boneGroupsIndex_ = -1;
    int32_t renderIndex_ = -1;
};

class BoneGroupTrail : public Game::AnimatedComponent {
public:
    static constexpr float RowSeconds = 0.1f;
    static constexpr wchar_t TexturePath[] = L"Art/2DArt/Trails/trailtest.png";

    // One history vertex: world position, u along the group, 0, the scene time written.
    struct Vertex {
        float x, y, z, u, v, time;
    };

    BoneGroupTrail(Game::ObjectInstance& owner, BoneGroupTrailType& type);
    ~BoneGroupTrail() override;

    // Records the newest row from the scene's clock (the elapsed time is not used) and
    // uploads; ends a stopped trail once its linger time has passed since the last row.
    void Advance(float elapsed) override;

    // Called by the object's AnimatedRender.
    void AddToScene(Renderer::Scene& scene, Renderer::CullingQuadtree& tree);
    void RemoveFromScene();

    // Clears the trail and records `group` from now on, the rows lingering `seconds`;
    // the trail is built when the object is in a scene.
    void Start(int32_t group, float lingerSeconds);
    // Records nothing more; the ribbon goes a linger time after its last row.
    void Stop() { recordingGroup_ = -1; }

    // Rows = linger × 10 (truncated) + 4.
    static int32_t RowsFor(float lingerSeconds);

    bool HasTrail() const { return drawCall_ != nullptr; }
    int32_t RecordingGroup() const { return recordingGroup_; }
    int32_t Rows() const { return rows_; }
    int32_t CurrentRow() const { return currentRow_; }
    bool Wrapped() const { return wrapped_; }
    float LastRowTime() const { return lastRowTime_; }
    const std::vector<float>& UList() const { return u_; }
    const std::vector<Vertex>& History() const { return history_; }
    const Renderer::IndexBufferParameter& Indices() const { return indices_; }
    const Renderer::VertexBufferParameter& Vertices() const { return vertices_; }
    const Renderer::FloatParameter& FadeTime() const { return fadeTime_; }
    const Renderer::DrawCalls::TrailDrawCall* DrawCall() const { return drawCall_.get(); }

private:
    // Builds the buffers and the draw call from the group's points now; nothing for a
    // group of fewer than 2 points, of zero length, or of more than 65,536 vertices.
    void Build();
    void Clear();
    void WriteRow(int32_t row, const std::vector<Platform::D3DXVECTOR3>& points, float time);
    void Upload();
    std::vector<Platform::D3DXVECTOR3> WorldPoints() const;
    float SceneTime() const { return scene_ != nullptr ? scene_->time.value : 0.0f; }

    BoneGroupTrailType* type_;
    Renderer::Scene* scene_ = nullptr;
    Renderer::CullingQuadtree* tree_ = nullptr;
    int32_t recordingGroup_ = -1;
    int32_t rows_ = 0;
    int32_t currentRow_ = 0;
    bool wrapped_ = false;
    float lastRowTime_ = 0.0f;
    uint32_t points_ = 0;
    std::vector<float> u_;
    std::vector<Vertex> history_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indexBuffer_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer_;
    Renderer::IdentityIndexBufferParameter indices_;
    Renderer::VertexBufferParameter vertices_;
    Renderer::FloatParameter fadeTime_;
    Renderer::ColourParameter colour_;
    Renderer::TextureParameter texture_;
    std::unique_ptr<Renderer::DrawCalls::TrailDrawCall> drawCall_;
};

}  // namespace Animation
