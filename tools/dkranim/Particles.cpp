// dkranim particles: runs a particle effect on fixed points and prints every living
// particle, as the game's simulation leaves it.
#include "Particles.h"

#include "Resource/Exception.h"
#include "file/NamedFile.h"
#include "animation/ParticleEmitter.h"
#include "app/Random.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>

namespace Tools {

// The text is checked by hand before conversion, and a false return can still leave `out` changed,
// so callers must use it only on true.
bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t& out)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
    // even when it is padded with zeros.
    if (text.empty() || text.size() > 20) return false;
    // std::stoull skips leading spaces and takes a sign, so without this test "-1" would wrap to a
    // huge count.
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    try {
        out = std::stoull(text);
    } catch (const std::exception&) {
        // Twenty digits can still overflow: 99999999999999999999 passes the tests above and throws
        // here.
        return false;
    }
    return out <= limit;
}

namespace {

bool ParseFloat(const std::string& text, float& out)
{
    size_t used = 0;
    try {
        const double value = std::stod(text, &used);
        // std::stod stops at the first character it can't use, so "1.5x" gives 1.5 with `used` 3
        // of 4 and is refused.
        if (used != text.size() || !std::isfinite(value)) return false;
        out = float(value);
        // Tested again after narrowing, since 1e39 is finite as a double but beyond a float's
        // range.
        return std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// "X,Y,Z;X,Y,Z;...": at least one point; every number finite.
bool ParsePoints(const std::string& text, std::vector<Platform::D3DXVECTOR3>& out)
{
    std::stringstream all(text);
    std::string point;
    while (std::getline(all, point, ';')) {
        std::stringstream parts(point);
        std::string part;
        float xyz[3] = {};
        int n = 0;
        while (std::getline(parts, part, ',')) {
            // The count is tested first, so a fourth number is refused before it could be written
            // past the end of `xyz`.
            if (n == 3 || !ParseFloat(part, xyz[n])) return false;
            ++n;
        }
        if (n != 3) return false;
        out.push_back({xyz[0], xyz[1], xyz[2]});
    }
    // std::getline yields no empty piece after a final ';', so that case is caught here; the
    // emptiness test comes first because back() needs a non-empty string.
    return !out.empty() && text.back() != ';';
}

// Rounding noise around zero prints as 0, never as -0.
float Shown(float v)
{
    // The limit is half of the fifth decimal, the last one printed: -0.000004 would otherwise come
    // out as -0.00000.
    return std::fabs(v) < 5e-6f ? 0.0f : v;
}

}  // namespace

int RunParticles(const std::vector<std::string>& args, int (*usage)())
{
    // particles FILE --points P --seed S --dt T --frames N
    if (args.size() != 10) return usage();
    std::string points, seed, dt, frames;
    for (size_t i = 2; i < args.size(); i += 2) {
        std::string* slot = args[i] == "--points" ? &points
                          : args[i] == "--seed"   ? &seed
                          : args[i] == "--dt"     ? &dt
                          : args[i] == "--frames" ? &frames
                                                  : nullptr;
        // A filled slot means a repeated option. Ten arguments hold exactly four pairs, so
        // refusing repeats means all four options were given.
        if (!slot || !slot->empty()) return usage();
        *slot = args[i + 1];
    }
    std::vector<Platform::D3DXVECTOR3> at;
    uint64_t state = 0, count = 0;
    float step = 0;
    if (!ParsePoints(points, at) || !ParseUnsigned(seed, 0xffffffffu, state) || !ParseFloat(dt, step) || step < 0 ||
        !ParseUnsigned(frames, 1000000, count))
        return usage();

    try {
        const std::wstring path = Platform::WideFromUtf8(args[1]);
        Resource::Handle<Animation::ParticleEffect> effect(
            Animation::LoadParticleEffect(*File::OpenNamedFileStream(path), path, nullptr).release());
        // Seeded after loading and before the instance is made, so random draws from creation
        // onwards depend on the seed alone.
        Utility::SetRandomState(uint32_t(state));
        auto instance = Animation::CreateParticleEffectInstance(effect, at, nullptr);
        Platform::D3DXMATRIX identity;
        Platform::D3DXMatrixIdentity(&identity);
        for (uint64_t f = 0; f < count; ++f) Animation::UpdateParticleEffect(*instance, at, identity, step);
        // Printed once, after the last step; with --frames 0 this is the instance as created.
        for (size_t i = 0; i < instance->emitters.size(); ++i) {
            const auto& e = *instance->emitters[i];
            std::printf("emitter %zu type %s capacity %u live %u\n", i,
                        Animation::EmitterTypeName(e.Template().emitterType), e.Capacity(), e.LiveCount());
            for (size_t s = 0; s < e.Particles().size(); ++s) {
                const Animation::Particle& p = e.Particles()[s];
                // `s` still counts dead slots, so the printed particle numbers can have gaps.
                if (p.dead) continue;
                std::printf("particle %zu %.5f %.5f %.5f age %.5f size %.5f rotation %.5f colour %08X\n", s,
                            Shown(p.position.x), Shown(p.position.y), Shown(p.position.z), Shown(p.age),
                            Shown(p.size), Shown(p.rotation), p.colour);
            }
        }
        std::printf("random %u\n", Utility::GetRandomState());
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace Tools
