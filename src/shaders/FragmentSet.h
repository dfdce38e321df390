// Fragment sets: named bundles of staged fragments, removals, macros, parameters and
// render states from which shader programs are put together, and their hashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {
struct D3DVERTEXELEMENT9;
}

namespace Renderer {

class ShaderParameter;
class RenderStateParameter;

// Seed of every fragment-set hash.
inline constexpr uint32_t kFragmentSetHashSeed = 213794;

// MurmurHash2 (seed 213794) of the eight bytes a then b, each 32-bit little-endian.
uint32_t CombineFragmentSetHashes(uint32_t a, uint32_t b);

// Set flags.
inline constexpr uint8_t kFragmentSetNoLighting = 1;
inline constexpr uint8_t kFragmentSetNoNormals = 2;
inline constexpr uint8_t kFragmentSetTakesEnvironmentEffects = 4;
inline constexpr uint8_t kFragmentSetRefusesEnvironmentEffects = 8;

// "Not set": combining a set with this draw order leaves the other's alone.
inline constexpr int32_t kDefaultDrawOrder = 4;

class FragmentSet {
public:
    struct StagedFragment {
        int32_t stage;
        const char* name;
    };
    struct ParameterEntry {
        int32_t id;
        const ShaderParameter* parameter;
    };

    // Hash: MurmurHash2 of the name's bytes with seed 213794; every list empty.
    explicit FragmentSet(std::string name, const Platform::D3DVERTEXELEMENT9* layout = nullptr);

    // Member-wise copy; the pointees stay shared.
    FragmentSet Copy() const { return *this; }

    // Merges `other` into this one: names joined by "_", hashes combined, lists
    // appended, other's removals strike this set's fragments of those names (as they
    // are now), flags or'ed, a forced blend and a draw order other than 4 taken over.
    // The vertex layout never changes.
    void Combine(const FragmentSet& other);

    // The fixed set "ERROR" (hash 0xFFFFFFFF) that ends blend-mode ranges in render lists.
    static const FragmentSet& Error();

    const Platform::D3DVERTEXELEMENT9* vertexLayout = nullptr;
    std::string name;
    uint32_t hash = 0;
    std::vector<StagedFragment> fragments;
    std::vector<const char*> removals;
    std::vector<ParameterEntry> enterParameters;
    std::vector<ParameterEntry> leaveParameters;
    std::vector<const RenderStateParameter*> renderStates;
    std::vector<const char*> macros;
    std::vector<int32_t> suppressedIds;
    uint8_t flags = 0;
    bool hasForcedBlend = false;
    int32_t forcedBlendMode = 0;
    int32_t drawOrder = kDefaultDrawOrder;
};

}  // namespace Renderer
