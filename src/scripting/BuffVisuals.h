// The looks of the buffs on an object: the effect pack a buff puts on the shown
// animated object while it lasts, and the small orbs that circle the object, one per
// charge, each playing its finishing animation when its charge (or the whole buff)
// goes.
#pragma once

#include "objects/Life.h"
#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Game {

class AnimatedObject;

// What the definition of a buff gives its look, with the buff's alternate flag.
struct BuffLook {
    std::wstring_view effectPack;
    // The animated object of one orb; empty for a buff without orbs.
    std::wstring_view orbFile;
    // Definition kind 4: orbs circle wide and bob high.
    bool wide = false;
};

// The flag byte of a buff selects its alternate look.
bool BuffIsAlternate(const Buff& buff);
// A buff whose definition another buff of it stands in for, and that has no alternate
// look, shows nothing.
bool BuffShowsNothing(const BuffEntry& entry);
BuffLook LookOfBuff(const Buff& buff);

struct Orb {
    float t = 0.0f;
    float h = 0.0f;
    float w = 1.0f;
    float fade = 0.0f;
    bool wide = false;
    // The attachment refers to this transform: an orb keeps its place in memory.
    Platform::D3DXMATRIX transform;
    std::shared_ptr<AnimatedObject> object;
};

class BuffVisuals {
public:
    // Orbs circle at these radii and bob this high.
    static constexpr float WideRadius = 50.0f, WideBob = 30.0f, WideSpread = 50.0f;
    static constexpr float TightRadius = 26.0f, TightBob = 2.0f, TightSpread = 10.0f;
    // A removed buff's orbs finish this long after it goes, each the step after the
    // one before.
    static constexpr float FirstFade = 0.05f, FadeStep = 0.15f;
    // Charge counts come from the server: a buff shows at most this many orbs.
    static constexpr size_t MaxOrbs = 100;

    struct Entry {
        // The buff's id in Life; none once it has gone.
        std::optional<uint32_t> buff;
        Data::RowRef<Data::BuffDefinitions_Row> definition;
        std::wstring orbFile;
        bool wide = false;
        std::vector<std::unique_ptr<Orb>> orbs;
    };

    // The Life listener's calls, for the animated object shown now (may be null).
    void OnAdded(const BuffEntry& entry, AnimatedObject* shown);
    void OnRemoved(const BuffEntry& entry, AnimatedObject* shown);
    void OnReplaced(const BuffEntry& entry, AnimatedObject* shown);
    // Adds and finishes orbs to match the charges of the buffs on `life`, moves them
    // round the object (facing in radians, selection height for the tight layout) and
    // forgets buffs whose orbs have all finished.
    void Update(float elapsed, const Life* life, AnimatedObject* shown, float facing, float selectionHeight);
    // Forgets every entry; orbs still attached to `shown` are detached.
    void Clear(AnimatedObject* shown);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    void AddOrb(Entry& entry, AnimatedObject& shown, float selectionHeight);

    std::vector<Entry> entries_;
};

}  // namespace Game
