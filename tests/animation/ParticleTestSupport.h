// Builds ".pet" texts and effects for the particle tests.
#pragma once

#include "animation/ParticleEffect.h"
#include "animation/ParticleEmitter.h"

#include <sstream>
#include <string>
#include <vector>

namespace ParticleTest {

// Turns small descriptions into ".pet" text and parsed effects. EmitterText holds one emitter as
// separate text parts with valid defaults, FileText joins emitters under their count, Read parses
// the result, and Effect wraps the parsed templates in a resource handle. A test changes one part
// and leaves the others readable.
inline Animation::D3DXMATRIX Identity()
{
    Animation::D3DXMATRIX m;
    Platform::D3DXMatrixIdentity(&m);
    return m;
}

// One emitter's text; each part can be replaced.
struct EmitterText {
    std::wstring type = L"PointEmitter";
    std::wstring texture = L"\"Art/particle.dds\"";
    // Left empty, this only adds an extra space between the texture line and the cone.
    std::wstring groups;  // optional groups before scatter_cone_size
    std::wstring cone = L"scatter_cone_size 0";
    std::wstring duration = L"particle_duration 2";
    std::wstring rate = L"is_infinite 0 particles_per_second 10 10 10 10 10 10 10";
    std::wstring opacity = L"opacity 1 1 1 1 1 1 1";
    std::wstring along = L"velocity_along 0 0 0 0 0 0 0 velocity_along_variance 0";
    std::wstring up = L"velocity_up 0 0 0 0 0 0 0 velocity_up_variance 0";
    std::wstring scale = L"scale 1 1 1 1 1 1 1 scale_variance 0";
    std::wstring spin = L"rotation_speed 0 0 0 0 0 0 0 rotation_speed_variance 0";
    std::wstring emitterDuration = L"emitter_duration 5";
    std::wstring colour = L"colour ff102030 ff102030 ff102030 ff102030 ff102030 ff102030 ff102030";

    std::wstring Text() const
    {
        // The order of the parts is fixed here because the reader depends on it. A replaced part
        // keeps its place, so a test for wrong order has to swap keys within a single part.
        return L"{\r\n" + type + L" " + texture + L"\r\n" + groups + L" " + cone + L" " + duration + L" " + rate +
               L" " + opacity + L" " + along + L" " + up + L" " + scale + L" " + spin + L" " + emitterDuration + L" " +
               colour + L"\r\n}\r\n";
    }
};

inline std::wstring FileText(const std::vector<EmitterText>& emitters)
{
    // The count is taken from the list and so matches it; a test that needs a false count writes
    // that line itself.
    std::wstring text = std::to_wstring(emitters.size()) + L"\r\n";
    for (const EmitterText& e : emitters) text += e.Text();
    return text;
}

inline std::vector<Animation::ParticleTemplate> Read(const std::wstring& text, const std::wstring& path = L"test.pet")
{
    std::wistringstream in(text);
    // With no texture callback the paths are still read into the templates, but no texture is
    // asked for.
    return Animation::ReadParticleEffect(in, path, nullptr);
}

// An unregistered effect resource over the given emitters (no textures).
inline Resource::Handle<Animation::ParticleEffect> Effect(const std::vector<EmitterText>& emitters,
                                                          const std::wstring& path = L"test.pet")
{
    auto* effect = new Animation::ParticleEffect(path, nullptr, Read(FileText(emitters), path));
    return Resource::Handle<Animation::ParticleEffect>(effect);
}

}  // namespace ParticleTest
