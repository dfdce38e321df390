// The draw-call types and the grass disturbance feature.
#include "renderer/DrawCalls.h"

namespace Renderer::DrawCalls {

namespace {

const StaticFragmentSets& Sets() { return GetStaticFragmentSets(); }

}  // namespace

TrailDrawCall::TrailDrawCall() : DrawCall(Sets().trail)
{
    for (ParameterSlot* slot : {&indexBuffer, &vertexBuffer, &fadeTime, &colour, &texture}) LinkSlot(*slot);
}

MeshDrawCall::MeshDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &material, &renderState, &flipTangent})
        LinkSlot(*slot);
}

SkinnedMeshDrawCall::SkinnedMeshDrawCall() : MeshDrawCall(Sets().animated) { LinkSlot(palette); }

SkinnedUvAlphaMeshDrawCall::SkinnedUvAlphaMeshDrawCall() : MeshDrawCall(Sets().animatedUvAlpha)
{
    LinkSlot(palette);
    LinkSlot(uvAlphaPalette);
}

StaticMeshDrawCall::StaticMeshDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    renderState.parameter = &CounterClockwiseCullMode();
    for (ParameterSlot* slot : {&renderState, &flipTangent, &worldTransform, &indexBuffer, &vertexBuffer, &material})
        LinkSlot(*slot);
}

GroundDrawCall::GroundDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    for (ParameterSlot* slot : {static_cast<ParameterSlot*>(&declaration), &worldTransform, &indexBuffer,
                                &vertexBuffer, &renderState})
        LinkSlot(*slot);
}

WaterDrawCall::WaterDrawCall(Kind kind)
    : DrawCall(kind == Kind::Ocean ? Sets().waterOcean : Sets().waterDeepOcean)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &renderState, &material})
        LinkSlot(*slot);
}

TerrainMeshDrawCall::TerrainMeshDrawCall() : DrawCall(Sets().terrain)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &renderState, &flipTangent, &material})
        LinkSlot(*slot);
}

EmitterDrawCall::EmitterDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &material, &offset}) LinkSlot(*slot);
}

DecalDrawCall::DecalDrawCall() : DrawCall(Sets().decal)
{
    for (ParameterSlot* slot : {&indexBuffer, &vertexBuffer, &material}) LinkSlot(*slot);
}

GrassDisturbanceFeature::GrassDisturbanceFeature() : EffectFeature(Sets().grass)
{
    for (ParameterSlot* slot : {static_cast<ParameterSlot*>(&locationA), static_cast<ParameterSlot*>(&locationB),
                                static_cast<ParameterSlot*>(&force), static_cast<ParameterSlot*>(&times)})
        LinkSlot(*slot);
}

}  // namespace Renderer::DrawCalls
