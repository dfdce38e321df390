// Spawning child actions: copies of a running action that the actor keeps in its list of
// running children, each applying the server's hits of its own part of the effect.
#pragma once

#include "objects/Actor.h"

#include <cstdint>
#include <utility>

namespace Actions {

// Makes the parent's next child from its `Clone`: the parent's child index goes up by one
// (wrapping), the child takes it and is flagged as a child, and the actor's child list
// owns it from then on.
template <class Parent> auto& SpawnChild(Parent& parent)
{
    parent.childIndex = static_cast<uint8_t>(parent.childIndex + 1);
    auto child = parent.Clone();
    child->childIndex = parent.childIndex;
    child->isChild = 1;
    auto& made = *child;
    parent.actor->AddBackgroundAction(std::move(child));
    return made;
}

}  // namespace Actions
