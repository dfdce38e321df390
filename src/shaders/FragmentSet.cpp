// Fragment sets: construction, combination and the "ERROR" set.
#include "shaders/FragmentSet.h"

#include "app/Hashes.h"

#include <algorithm>
#include <cstring>

namespace Renderer {

uint32_t CombineFragmentSetHashes(uint32_t a, uint32_t b)
{
    // Shifting out each byte fixes the order whatever the machine: 0x11223344 gives 44 33 22 11.
    // `a` fills the first four bytes and `b` the last four, so swapping the arguments changes the
    // input of the hash.
    uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(a >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    return Utility::MurmurHash2(bytes, sizeof bytes, kFragmentSetHashSeed);
}

// Members are initialized in the order the class declares them, so `name` is filled before `hash`
// reads it. The hash must use the member, since `setName` has been moved from.
FragmentSet::FragmentSet(std::string setName, const Platform::D3DVERTEXELEMENT9* layout)
    : vertexLayout(layout),
      name(std::move(setName)),
      hash(Utility::MurmurHash2(name.data(), static_cast<uint32_t>(name.size()), kFragmentSetHashSeed))
{
}

void FragmentSet::Combine(const FragmentSet& other)
{
    name += "_" + other.name;
    // "A" combined with "B" is named "A_B", but its hash comes from the two hashes, not from that
    // text.
    hash = CombineFragmentSetHashes(hash, other.hash);
    fragments.insert(fragments.end(), other.fragments.begin(), other.fragments.end());
    enterParameters.insert(enterParameters.end(), other.enterParameters.begin(), other.enterParameters.end());
    leaveParameters.insert(leaveParameters.end(), other.leaveParameters.begin(), other.leaveParameters.end());
    macros.insert(macros.end(), other.macros.begin(), other.macros.end());
    renderStates.insert(renderStates.end(), other.renderStates.begin(), other.renderStates.end());
    suppressedIds.insert(suppressedIds.end(), other.suppressedIds.begin(), other.suppressedIds.end());
    // Runs after the append, so the other set's own fragments of these names go too. The removals
    // are not copied into this set.
    for (const char* removed : other.removals) {
        std::erase_if(fragments, [removed](const StagedFragment& f) { return std::strcmp(f.name, removed) == 0; });
    }
    flags |= other.flags;
    if (other.hasForcedBlend) {
        hasForcedBlend = true;
        forcedBlendMode = other.forcedBlendMode;
    }
    if (other.drawOrder != kDefaultDrawOrder) drawOrder = other.drawOrder;
}

const FragmentSet& FragmentSet::Error()
{
    static const FragmentSet error = [] {
        FragmentSet set("ERROR");
        // Replaces the hash that the constructor took from the name.
        set.hash = 0xFFFFFFFFu;
        return set;
    }();
    return error;
}

}  // namespace Renderer
