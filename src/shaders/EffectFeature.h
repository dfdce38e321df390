// An effect feature: a fragment set with parameter slots of its own that draw calls
// attach. Not built yet: the registry of names, the feature classes, their parameter
// text and forwarding Hide/Show to the draw calls that use them.
#pragma once

#include "shaders/FragmentSet.h"

#include <utility>

namespace Renderer {

class ParameterSlot;

class EffectFeature {
public:
    explicit EffectFeature(FragmentSet set) : set_(std::move(set)) {}
    virtual ~EffectFeature() = default;
    EffectFeature(const EffectFeature&) = delete;
    EffectFeature& operator=(const EffectFeature&) = delete;

    const FragmentSet& GetFragmentSet() const { return set_; }
    FragmentSet& GetFragmentSet() { return set_; }
    // Head of the feature's own slot list (null when it has none), walked after the
    // draw call's own slots.
    ParameterSlot* slots = nullptr;

private:
    FragmentSet set_;
};

}  // namespace Renderer
