// Spawning child actions: copies of a running action that the actor keeps in its list of
// running children, each applying the server's hits of its own part of the effect.
#pragma once

#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"

#include <cstdint>
#include <utility>

namespace Actions {

// Makes a child of the parent's `Clone` with the given child index, flagged as a child
// and owned by the actor's child list; the parent itself is left as it is.
template <class Parent> auto& SpawnChildWithIndex(Parent& parent, uint32_t index)
{
    auto child = parent.Clone();
    child->childIndex = static_cast<uint8_t>(index);
    child->isChild = 1;
    auto& made = *child;
    parent.actor->AddBackgroundAction(std::move(child));
    return made;
}

// Makes the parent's next child from its `Clone`: the parent's child index goes up by one
// (wrapping), the child takes it and is flagged as a child, and the actor's child list
// owns it from then on.
template <class Parent> auto& SpawnChild(Parent& parent)
{
    parent.childIndex = static_cast<uint8_t>(parent.childIndex + 1);
    return SpawnChildWithIndex(parent, parent.childIndex);
}

// The Life component of the actor's object; null for an object without one.
inline Game::Life* OwnerLifeOf(const Game::Actor& actor)
{
    Game::GameObject* object = actor.Components().object;
    return object != nullptr ? Game::GetLifeComponent(*object) : nullptr;
}

// A child watching its owner's Life: registers the listener and gives true, or false for
// an owner without Life.
inline bool WatchOwnerLife(const Game::Actor& actor, Game::LifeListener& listener)
{
    Game::Life* life = OwnerLifeOf(actor);
    if (life == nullptr) return false;
    life->AddListener(&listener);
    return true;
}

inline void StopWatchingOwnerLife(const Game::Actor& actor, Game::LifeListener& listener)
{
    if (Game::Life* life = OwnerLifeOf(actor)) life->RemoveListener(&listener);
}

}  // namespace Actions
